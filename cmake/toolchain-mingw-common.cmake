# What both mingw-w64 toolchains share, for the triple the including file
# sets in KX_MINGW_TRIPLE: the posix thread model (so std::thread and
# std::mutex are available), the binutils that go with it, and libraries and
# headers found only below the target's own root.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${KX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KX_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${KX_MINGW_TRIPLE}-objdump CACHE FILEPATH "objdump that reads PE export tables")

set(CMAKE_FIND_ROOT_PATH /usr/${KX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libzip has no mingw-w64 package: scripts/build-mingw-libzip builds it
# outside the clone, one folder per version and target, found as a further
# root.
if(DEFINED ENV{KX_DEPS_CACHE})
  set(kx_deps_cache $ENV{KX_DEPS_CACHE})
else()
  set(kx_deps_cache $ENV{HOME}/.cache/korvanix)
endif()
set(KX_MINGW_LIBZIP_ROOT ${kx_deps_cache}/libzip-1.7.3-${KX_MINGW_TRIPLE}
    CACHE PATH "libzip for this target (scripts/build-mingw-libzip)")
list(APPEND CMAKE_FIND_ROOT_PATH ${KX_MINGW_LIBZIP_ROOT})
