# SPDX-License-Identifier: MIT
# 64-bit Windows, built on Linux with MinGW-w64's g++ in its POSIX threads
# flavour (Debian: g++-mingw-w64-x86-64-posix; the win32 flavour lacks
# std::thread) and run under wine (Debian: wine, wine64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
# Also for the C that GoogleTest's project enables.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)

# Linked with the C++ and threads runtimes inside, so that wine needs no
# libstdc++-6.dll or libwinpthread-1.dll beside the programs.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# A wine prefix of the build's own. Debian's wine script picks its 64-bit
# loader, which is not on PATH, and says nothing about the missing 32-bit
# one while WINEDEBUG starts with -all; Mono and Gecko are never offered.
set(linked_wine_environment WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all
  WINEDLLOVERRIDES=mscoree,mshtml=)
set(CMAKE_CROSSCOMPILING_EMULATOR env ${linked_wine_environment} wine)

# What tests/CMakeLists.txt runs around the tests. At configure time, unless
# the prefix is made: wineboot makes it, which takes seconds and prints to
# stderr. Before the first test and after the last: wine's server and the
# prefix's services stay up while any program uses them, lent the stdout and
# stderr of the program that started them, which ctest then waits on for
# seconds after every test. Started on their own, with neither, and kept for
# a minute between programs, they serve every test.
set(LINKED_EMULATOR_SETUP wineboot --init)
set(LINKED_EMULATOR_READY ${CMAKE_BINARY_DIR}/wine/system.reg)
set(LINKED_EMULATOR_START env ${linked_wine_environment} sh -c
  "((wineserver --kill || true) && wineserver --wait && wineserver --persistent=60 && wine cmd /c exit) </dev/null >/dev/null 2>&1")
set(LINKED_EMULATOR_STOP env ${linked_wine_environment} wineserver --kill)
