# The fallback test build, for a machine that cannot run 32-bit programs (so
# no 32-bit wine): the whole suite cross-built for 64-bit Windows with
# mingw-w64 and run under wine64, so the Win32 backend is exercised, not just
# compiled. CTest starts every test program through the emulator below.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KX_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)

# Debian's wine64 package installs the 64-bit loader here.
find_program(KX_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(KX_WINE64 NAMES wine64 wine)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KX_WINE64})
