# The product: 32-bit Windows DLLs and programs, cross-built with mingw-w64.
# Its tests (preset win32-tests) are built the same way and run under the
# 32-bit wine: CTest starts every test program through the emulator below.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KX_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)

# Doubles are worked in SSE2 registers, as on every other build: with the x87
# unit's 80-bit registers a sum like 15.015 + 0.005 stays just below 15.02,
# and a weighed item's total rounds a cent down at 32 bits only.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# The product ships at -O2: at -O3 GCC 12 inlines libstdc++'s string code far
# enough to report overlaps that cannot happen (GCC bug 105329), and -Werror
# turns that into a failed build.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of the product build")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of the product build")

# Debian's wine32 package installs the 32-bit loader here.
find_program(KX_WINE32 NAMES wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(KX_WINE32 NAMES wine)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KX_WINE32})
