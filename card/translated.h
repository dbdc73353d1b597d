#pragma once

#include <QCoreApplication>
#include <QString>

#include <concepts>
#include <string>

namespace cardrw::card {

// What card work says to a person (a file's fault, a plan's problem, why work stopped) goes through
// Qt's translator in the "cardrw" context, so that a window that installed a translation shows it in
// its language; cardrw-cli installs none and says it in English, word for word.
//
// Each text is marked where it is written, for lupdate:
//     Translated(QT_TRANSLATE_NOOP("cardrw", "sector %1 appears twice"), sector)
// The arguments fill %1, %2... in one pass, so an argument that holds "%2" (a quoted line of a file)
// stays as it is.
inline QString ArgumentText(const QString& text) {
    return text;
}
inline QString ArgumentText(const std::string& text) {
    return QString::fromStdString(text);
}
inline QString ArgumentText(const std::u16string& text) {
    return QString::fromStdU16String(text);
}
inline QString ArgumentText(const char* text) {
    return QString::fromUtf8(text);
}
inline QString ArgumentText(std::integral auto number) {
    return QString::number(number);
}

template <typename... Arguments> QString TranslatedText(const char* english, const Arguments&... arguments) {
    const QString text = QCoreApplication::translate("cardrw", english);
    if constexpr (sizeof...(Arguments) == 0)
        return text;
    else
        return text.arg(ArgumentText(arguments)...);
}

template <typename... Arguments> std::string Translated(const char* english, const Arguments&... arguments) {
    return TranslatedText(english, arguments...).toStdString();
}

// A text said two ways: in English, as the journal and exports keep it whatever the window's
// language (scripts read them, and the CLI and the station share a journal), and in the window's
// language for the person at the desk. A Said argument fills each with its own.
struct Said {
    std::string english;
    std::string shown;
};

inline QString EnglishArgument(const Said& said) {
    return QString::fromStdString(said.english);
}
template <typename Argument> QString EnglishArgument(const Argument& argument) {
    return ArgumentText(argument);
}
inline QString ShownArgument(const Said& said) {
    return QString::fromStdString(said.shown);
}
template <typename Argument> QString ShownArgument(const Argument& argument) {
    return ArgumentText(argument);
}

template <typename... Arguments> Said Say(const char* english, const Arguments&... arguments) {
    QString text = QString::fromUtf8(english);
    if constexpr (sizeof...(Arguments) > 0)
        text = text.arg(EnglishArgument(arguments)...);
    return {text.toStdString(), Translated(english, ShownArgument(arguments)...)};
}

// Words that are the same in every language (a record's name, a card's number).
inline Said Unsaid(const std::string& text) {
    return {text, text};
}
inline Said Unsaid(const QString& text) {
    return Unsaid(text.toStdString());
}

} // namespace cardrw::card
