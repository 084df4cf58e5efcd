# There is no mingw build of GoogleTest in Debian, so a cross build compiles
# it from the googletest source package, in a binary folder of its own.
set(KX_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
if(NOT EXISTS ${KX_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${KX_GTEST_SOURCE_DIR} (Debian package googletest)")
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_build_tests OFF CACHE BOOL "" FORCE)
set(gtest_build_samples OFF CACHE BOOL "" FORCE)
add_subdirectory(${KX_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
# Optimised in every build: unoptimised, its one large object costs every test
# program's link two seconds more, and a test program is linked per test.
foreach(kx_gtest_target gtest gtest_main gmock gmock_main)
  if(TARGET ${kx_gtest_target})
    target_compile_options(${kx_gtest_target} PRIVATE -O2)
  endif()
endforeach()
