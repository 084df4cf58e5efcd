# Helpers shared by every component: warnings, charset, modules, tests.

set(KX_STAGE_DIR ${CMAKE_BINARY_DIR}/stage CACHE PATH "Installation folder laid out as on a checkout PC")
file(MAKE_DIRECTORY ${KX_STAGE_DIR})
# Modules built only for tests: beside the stage, never in it.
set(KX_TESTMODS_DIR ${CMAKE_BINARY_DIR}/testmods)
file(MAKE_DIRECTORY ${KX_TESTMODS_DIR})
# Every staged deliverable joins this target (what scripts/run-main builds).
if(NOT TARGET kx_stage)
  add_custom_target(kx_stage)
endif()
# Every test module joins this target; test programs that load them depend on it.
if(NOT TARGET kx_test_modules)
  add_custom_target(kx_test_modules)
endif()

# Writes a generated file only when its text changes, so a configure run does
# not relink what depends on it (file(CONFIGURE) would expand "@name@").
function(kx_write_if_changed path content)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${path} "${content}")
endfunction()

add_library(kx_options INTERFACE)
target_compile_options(kx_options INTERFACE
  -Wall -Wextra -Werror
  $<$<COMPILE_LANGUAGE:CXX>:-finput-charset=UTF-8 -fexec-charset=CP1252>
  $<$<COMPILE_LANGUAGE:C>:-finput-charset=UTF-8 -fexec-charset=CP1252>
  # A unique symbol pins a library in memory: unloading a module must
  # discard its state, so the next load starts from the defaults.
  $<$<AND:$<COMPILE_LANG_AND_ID:CXX,GNU>,$<NOT:$<PLATFORM_ID:Windows>>>:-fno-gnu-unique>)
if(KX_SANITIZE)
  target_compile_options(kx_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(kx_options INTERFACE -fsanitize=address,undefined)
endif()
if(WIN32)
  # Everything static (libgcc, libstdc++, winpthread): a checkout PC gets our
  # DLLs and nothing of the compiler's.
  target_link_options(kx_options INTERFACE -static-libgcc -static-libstdc++ -static)
endif()

if(WIN32)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
endif()

# A deliverable shared library, named as on the checkout PC (e.g. kxaux32.dll).
# VERSION_SCRIPT: what the library exports on Linux. DEF_FILE: the same on
# Windows, where the .def file alone names the exports (exact, often
# decorated names that dllexport cannot produce). EXPECTED_EXPORTS: a list of
# the names (and "@ordinal" where it matters) the built Windows DLL must
# export, no more and no less; CTest checks its export table against it.
# OUTPUT_DIRECTORY: where it is built (default: the stage).
function(kx_add_shared_library target)
  cmake_parse_arguments(ARG "" "FILE_NAME;VERSION_SCRIPT;DEF_FILE;EXPECTED_EXPORTS;OUTPUT_DIRECTORY"
                        "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${ARG_SOURCES})
  set(staged OFF)
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY ${KX_STAGE_DIR})
    add_dependencies(kx_stage ${target})
    set(staged ON)
  endif()
  get_filename_component(base ${ARG_FILE_NAME} NAME_WE)
  get_filename_component(ext ${ARG_FILE_NAME} LAST_EXT)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${base} PREFIX "" SUFFIX ${ext}
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY}
    RUNTIME_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY}
    BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
  if(staged)
    # A staged file is found where it is copied: its run path is its own
    # folder only, never the build tree the libraries it links were in.
    set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
  endif()
  target_link_libraries(${target} PRIVATE kx_options ${ARG_LIBS})
  if(NOT WIN32)
    if(ARG_VERSION_SCRIPT)
      target_link_options(${target} PRIVATE -Wl,--version-script=${ARG_VERSION_SCRIPT} -Wl,--no-undefined)
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ARG_VERSION_SCRIPT})
    endif()
    set_target_properties(${target} PROPERTIES NO_SONAME OFF)
    target_link_options(${target} PRIVATE -Wl,-soname,${ARG_FILE_NAME})
  else()
    # The import library is named after the target: two copies of one DLL
    # (tests build such pairs) must not write the same one.
    set_target_properties(${target} PROPERTIES ARCHIVE_OUTPUT_NAME ${target})
    if(ARG_DEF_FILE)
      target_sources(${target} PRIVATE ${ARG_DEF_FILE})
      # The linker leaves the export names in the order of the symbols they
      # are made from and writes ordinals as import hints; a Windows loader
      # needs byte order and indexes (cmake/pe_exports.py says why).
      add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/pe_exports.py fix
                $<TARGET_FILE:${target}> $<TARGET_LINKER_FILE:${target}>
        VERBATIM)
    endif()
    if(ARG_EXPECTED_EXPORTS)
      kx_check_exports(${target} ${ARG_EXPECTED_EXPORTS})
    endif()
  endif()
endfunction()

# A library's export table, from its list (one row per export: the name, then
# the argument bytes of a stdcall function or "cdecl"; '#' rows are comments):
# - the Linux version script, so nothing else leaks out;
# - on Windows, the .def file and the list the built DLL is checked against.
#   On 32-bit Windows a stdcall export is named as the front-end links it:
#   "_Name@bytes"; the import library keeps the compiler's own symbol
#   ("Name@bytes", the part before "==") so our modules link against it too.
#   C-convention functions are plain. 64-bit Windows has no decoration.
# Sets <dll>_EXPORT_MAP, _DEF and _EXPECTED (paths in the binary folder) and
# <dll>_EXPORT_NAMES (the names as the DLL must export them).
function(kx_export_table dll exports_file)
  file(STRINGS ${exports_file} rows REGEX "^[A-Za-z]")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${exports_file})
  set(map "{\n  global:\n")
  set(def "LIBRARY ${dll}.dll\nEXPORTS\n")
  set(expected "")
  set(names "")
  foreach(row IN LISTS rows)
    if(NOT row MATCHES "^([A-Za-z0-9_]+)[ \t]+([0-9]+|cdecl)")
      message(FATAL_ERROR "${exports_file}: cannot read \"${row}\"")
    endif()
    set(name ${CMAKE_MATCH_1})
    set(bytes ${CMAKE_MATCH_2})
    string(APPEND map "    ${name};\n")
    if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4 AND NOT bytes STREQUAL "cdecl")
      string(APPEND def "  ${name}@${bytes} == _${name}@${bytes}\n")
      set(exported "_${name}@${bytes}")
    else()
      string(APPEND def "  ${name}\n")
      set(exported "${name}")
    endif()
    string(APPEND expected "${exported}\n")
    list(APPEND names "${exported}")
  endforeach()
  string(APPEND map "  local: *;\n};\n")
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${dll})
  kx_write_if_changed(${base}.map "${map}")
  kx_write_if_changed(${base}.def "${def}")
  kx_write_if_changed(${base}.expected "${expected}")
  set(${dll}_EXPORT_MAP ${base}.map PARENT_SCOPE)
  set(${dll}_EXPORT_DEF ${base}.def PARENT_SCOPE)
  set(${dll}_EXPORT_EXPECTED ${base}.expected PARENT_SCOPE)
  set(${dll}_EXPORT_NAMES "${names}" PARENT_SCOPE)
endfunction()

# Registers a CTest test (run on the build host) that reads the built DLL's
# export table and compares it with `expected`.
function(kx_check_exports target expected)
  if(NOT CMAKE_OBJDUMP)
    message(FATAL_ERROR "kx_check_exports needs the target's objdump (CMAKE_OBJDUMP)")
  endif()
  add_test(NAME exports_${target}
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DBINARY=$<TARGET_FILE:${target}>
            -DEXPECTED=${expected} -P ${PROJECT_SOURCE_DIR}/cmake/CheckExports.cmake)
  set_tests_properties(exports_${target} PROPERTIES LABELS exports)
endfunction()

# A host-loaded module: exports DriverProc and nothing else, file "<name>.d32".
# TEST_ONLY: a module for tests, built into KX_TESTMODS_DIR instead of the stage.
# On 32-bit Windows the stdcall DriverProc is DriverProc@16 inside; module.def
# exports it under the plain name. 64-bit Windows (the fallback test build,
# for machines that cannot run 32-bit programs) has no decoration.
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(KX_MODULE_DEF ${PROJECT_SOURCE_DIR}/cmake/module.def)
else()
  set(KX_MODULE_DEF ${PROJECT_SOURCE_DIR}/cmake/module-win64.def)
endif()
function(kx_add_module name)
  cmake_parse_arguments(ARG "TEST_ONLY" "" "SOURCES;LIBS" ${ARGN})
  set(where)
  if(ARG_TEST_ONLY)
    set(where OUTPUT_DIRECTORY ${KX_TESTMODS_DIR})
  endif()
  kx_add_shared_library(${name} FILE_NAME ${name}.d32 ${where}
    VERSION_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/module.map
    DEF_FILE ${KX_MODULE_DEF}
    EXPECTED_EXPORTS ${PROJECT_SOURCE_DIR}/cmake/module.exports
    SOURCES ${ARG_SOURCES} LIBS kx_include ${ARG_LIBS})
  if(ARG_TEST_ONLY)
    kx_test_library(${name})
  endif()
endfunction()

# Marks a library built into KX_TESTMODS_DIR: it finds the staged libraries
# (kxaux32.dll) while it runs from there, and tests are built after it.
function(kx_test_library target)
  set_target_properties(${target} PROPERTIES BUILD_RPATH "$ORIGIN;${KX_STAGE_DIR}")
  add_dependencies(kx_test_modules ${target})
endfunction()

# The test sources of the current component: tests/*_test.cpp, and on POSIX
# hosts also tests/posix/*_test.cpp (cases that need fork, a pty or file
# modes, which the Windows build of the tests cannot compile).
function(kx_test_sources out)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  if(NOT WIN32)
    file(GLOB posix_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/posix/*_test.cpp)
    list(APPEND sources ${posix_sources})
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

option(KX_CTEST_PER_CASE "On Linux, one CTest test per GoogleTest case" OFF)

# Every test program reuses one precompiled GoogleTest header: parsing it is
# over half of what a test source costs to compile. Made with the test
# programs' own flags (position-independent as an executable is), so each of
# them can take it. Not in the optimised builds: there GCC 12 then reports
# overruns inside libstdc++'s string code that cannot happen.
set(KX_GTEST_PCH ON)
if(CMAKE_BUILD_TYPE MATCHES "Rel")
  set(KX_GTEST_PCH OFF)
endif()
function(kx_gtest_pch)
  if(TARGET kx_gtest_pch OR NOT KX_GTEST_PCH)
    return()
  endif()
  add_library(kx_gtest_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/gtest_pch.cpp)
  target_link_libraries(kx_gtest_pch PRIVATE kx_options GTest::gtest)
  target_precompile_headers(kx_gtest_pch PRIVATE <gtest/gtest.h>)
  if(NOT WIN32)
    set_target_properties(kx_gtest_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(kx_gtest_pch PRIVATE -fPIE)
  endif()
endfunction()

# A GoogleTest program: one CTest test per program, as process starts are what
# a test run costs most (a sanitizer start, a wine start); with
# KX_CTEST_PER_CASE on Linux, one CTest test per test case instead.
# DISPLAY: the program shows real windows and looks at them; under wine it
# runs with the X11 driver on an Xvfb display, in a prefix of its own
# (scripts/wine-x11-run), not on the shared prefix's null driver.
set(KX_DISPLAY_TEST_TIMEOUT 300 CACHE STRING
  "Seconds a test program that shows windows may take (more in an emulated machine)")
function(kx_add_test name)
  cmake_parse_arguments(ARG "DISPLAY" "" "SOURCES;LIBS" ${ARGN})
  kx_gtest_pch()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kx_options kx_testkit ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  if(KX_GTEST_PCH)
    target_precompile_headers(${name} REUSE_FROM kx_gtest_pch)
  endif()
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  if(CMAKE_CROSSCOMPILING AND ARG_DISPLAY AND KX_WINE_ENVIRONMENT)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-x11-run $<TARGET_FILE:${name}>)
    # One at a time: they share the "-x11" prefix, and each start makes that
    # prefix when missing and stops its wineserver (which a second program
    # running beside it would be using).
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${KX_WINE_ENVIRONMENT}" LABELS display
                         TIMEOUT ${KX_DISPLAY_TEST_TIMEOUT} RESOURCE_LOCK wine_x11_prefix)
  elseif(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    kx_emulated_test_properties(${name})
  elseif(KX_CTEST_PER_CASE)
    include(GoogleTest)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30
      PROPERTIES ENVIRONMENT "KX_STAGE_DIR=${KX_STAGE_DIR}")
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "KX_STAGE_DIR=${KX_STAGE_DIR}")
  endif()
endfunction()

# Under wine every test program shares one prefix and one persistent
# wineserver, both made by the `wine` fixture before the first test program
# starts (a prefix made by several programs at once would race). Windows finds
# the staged DLLs (kxaux32.dll) through WINEPATH; tests find the stage folder
# through KX_STAGE_DIR, in Windows form.
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR AND KX_BUILD_TESTS)
  set(KX_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix of the emulated test run")
  # The virtual machine's run adds "winedbg.exe=": there wine's crash debugger
  # hangs, and the crashed program waits for it without end.
  set(KX_WINEDLLOVERRIDES "mscoree,mshtml=" CACHE STRING "WINEDLLOVERRIDES of the emulated test run")
  string(REPLACE "/" "\\" KX_STAGE_DIR_WINDOWS "Z:${KX_STAGE_DIR}")
  set(KX_WINE_ENVIRONMENT
    "WINEPREFIX=${KX_WINEPREFIX}" "KX_WINE=${CMAKE_CROSSCOMPILING_EMULATOR}"
    "WINEDEBUG=-all" "WINEDLLOVERRIDES=${KX_WINEDLLOVERRIDES}"
    "WINEPATH=${KX_STAGE_DIR_WINDOWS}" "KX_STAGE_DIR=${KX_STAGE_DIR_WINDOWS}")
  add_test(NAME wine_start COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-env start)
  add_test(NAME wine_stop COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-env stop)
  set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${KX_WINE_ENVIRONMENT}")
  set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT "${KX_WINE_ENVIRONMENT}")
endif()

function(kx_emulated_test_properties name)
  if(KX_WINE_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${KX_WINE_ENVIRONMENT}")
  endif()
endfunction()
