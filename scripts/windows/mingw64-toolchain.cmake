# Cross-compiling for 64-bit Windows with Debian's mingw-w64, in its posix thread model: the win32
# model of GCC 12 has no std::mutex or std::thread, which the programs use.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CARDRW_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${CARDRW_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CARDRW_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${CARDRW_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${CARDRW_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${CARDRW_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# Libraries, headers and CMake packages come from the mingw sysroot and from the prefixes of the
# Windows libraries built here (Qt, GoogleTest), listed in CARDRW_WINDOWS_PREFIXES; programs (moc,
# uic, lrelease) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${CARDRW_MINGW_TRIPLE} ${CARDRW_WINDOWS_PREFIXES})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CARDRW_WINDOWS_PREFIXES)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
