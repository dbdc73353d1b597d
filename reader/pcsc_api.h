#pragma once

// The PC/SC calls the system port makes, on pcsc-lite (Linux) and on Windows' winscard: one API,
// with a few differences kept here. Windows has each call that takes a text twice, and Qt builds
// with UNICODE, which picks the wide one: reader names are narrow strings here, so the narrow ("A")
// calls are named. pcsc-lite's DWORD and LONG are unsigned long and long, Windows' 32 bits; the
// calls take the types their header declares. pcsc-lite says what an error code means with
// pcsc_stringify_error, Windows with FormatMessage (in the system's language).
#ifdef _WIN32
#include <windows.h>
#include <winscard.h>
#else
#include <winscard.h>
#endif

#include <cstdint>
#include <cstdio>
#include <string>

namespace cardrw::pcsc {

#ifdef _WIN32
using ReaderState = SCARD_READERSTATEA;

inline LONG ListReaders(SCARDCONTEXT context, LPSTR names, DWORD* size) {
    return SCardListReadersA(context, nullptr, names, size);
}
inline LONG GetStatusChange(SCARDCONTEXT context, DWORD waitMs, ReaderState* states, DWORD count) {
    return SCardGetStatusChangeA(context, waitMs, states, count);
}
inline LONG Connect(SCARDCONTEXT context, const char* reader, DWORD share, DWORD protocols, SCARDHANDLE* card,
                    DWORD* protocol) {
    return SCardConnectA(context, reader, share, protocols, card, protocol);
}
inline LONG Status(SCARDHANDLE card, DWORD* state, DWORD* protocol) {
    DWORD nameSize = 0;
    DWORD atrSize = 0;
    return SCardStatusA(card, nullptr, &nameSize, state, protocol, nullptr, &atrSize);
}

inline std::string SystemText(LONG code) {
    char text[512] = {};
    const DWORD size = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
    std::string said(text, size);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' '))
        said.pop_back();
    return said;
}
#else
using ReaderState = SCARD_READERSTATE;

inline LONG ListReaders(SCARDCONTEXT context, LPSTR names, DWORD* size) {
    return SCardListReaders(context, nullptr, names, size);
}
inline LONG GetStatusChange(SCARDCONTEXT context, DWORD waitMs, ReaderState* states, DWORD count) {
    return SCardGetStatusChange(context, waitMs, states, count);
}
inline LONG Connect(SCARDCONTEXT context, const char* reader, DWORD share, DWORD protocols, SCARDHANDLE* card,
                    DWORD* protocol) {
    return SCardConnect(context, reader, share, protocols, card, protocol);
}
inline LONG Status(SCARDHANDLE card, DWORD* state, DWORD* protocol) {
    DWORD nameSize = 0;
    DWORD atrSize = 0;
    return SCardStatus(card, nullptr, &nameSize, state, protocol, nullptr, &atrSize);
}

inline std::string SystemText(LONG code) {
    return pcsc_stringify_error(code);
}
#endif

// The protocol header of a command on the protocol the connection has (T=0 or T=1), made here
// rather than taken from the library's SCARD_PCI_T0/T1 data, which a DLL exports as data.
inline SCARD_IO_REQUEST SendHeader(DWORD protocol) {
    SCARD_IO_REQUEST header{};
    header.dwProtocol = protocol;
    header.cbPciLength = sizeof(SCARD_IO_REQUEST);
    return header;
}

// What the error code means, with the code itself for whoever looks it up.
inline std::string ErrorText(LONG code) {
    char number[16];
    std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(static_cast<uint32_t>(code)));
    const std::string text = SystemText(code);
    return text.empty() ? number : text + " (" + number + ")";
}

} // namespace cardrw::pcsc
