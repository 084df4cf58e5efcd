# Helpers shared by every component: warnings, charset, modules, tests.

set(KX_STAGE_DIR ${CMAKE_BINARY_DIR}/stage CACHE PATH "Installation folder laid out as on a checkout PC")
file(MAKE_DIRECTORY ${KX_STAGE_DIR})
# Modules built only for tests: beside the stage, never in it.
set(KX_TESTMODS_DIR ${CMAKE_BINARY_DIR}/testmods)
file(MAKE_DIRECTORY ${KX_TESTMODS_DIR})
# Every test module joins this target; test programs that load them depend on it.
if(NOT TARGET kx_test_modules)
  add_custom_target(kx_test_modules)
endif()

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
  target_link_options(kx_options INTERFACE -static-libgcc -static-libstdc++)
endif()

# A deliverable shared library, named as on the checkout PC (e.g. kxaux32.dll).
# VERSION_SCRIPT (Linux) / DEF_FILE (Windows): what the library exports.
# OUTPUT_DIRECTORY: where it is built (default: the stage).
function(kx_add_shared_library target)
  cmake_parse_arguments(ARG "" "FILE_NAME;VERSION_SCRIPT;DEF_FILE;OUTPUT_DIRECTORY"
                        "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY ${KX_STAGE_DIR})
  endif()
  add_library(${target} SHARED ${ARG_SOURCES})
  get_filename_component(base ${ARG_FILE_NAME} NAME_WE)
  get_filename_component(ext ${ARG_FILE_NAME} LAST_EXT)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${base} PREFIX "" SUFFIX ${ext}
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY}
    RUNTIME_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY}
    BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
  target_link_libraries(${target} PRIVATE kx_options ${ARG_LIBS})
  if(NOT WIN32)
    if(ARG_VERSION_SCRIPT)
      target_link_options(${target} PRIVATE -Wl,--version-script=${ARG_VERSION_SCRIPT} -Wl,--no-undefined)
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ARG_VERSION_SCRIPT})
    endif()
    set_target_properties(${target} PROPERTIES NO_SONAME OFF)
    target_link_options(${target} PRIVATE -Wl,-soname,${ARG_FILE_NAME})
  elseif(ARG_DEF_FILE)
    target_sources(${target} PRIVATE ${ARG_DEF_FILE})
  endif()
endfunction()

# A host-loaded module: exports DriverProc and nothing else, file "<name>.d32".
# TEST_ONLY: a module for tests, built into KX_TESTMODS_DIR instead of the stage.
function(kx_add_module name)
  cmake_parse_arguments(ARG "TEST_ONLY" "" "SOURCES;LIBS" ${ARGN})
  set(where)
  if(ARG_TEST_ONLY)
    set(where OUTPUT_DIRECTORY ${KX_TESTMODS_DIR})
  endif()
  kx_add_shared_library(${name} FILE_NAME ${name}.d32 ${where}
    VERSION_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/module.map
    DEF_FILE ${PROJECT_SOURCE_DIR}/cmake/module.def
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

# A GoogleTest program. On Linux each test case is its own CTest test; under an
# emulator (wine) one CTest test per program keeps process starts few.
function(kx_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kx_options kx_testkit ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "KX_STAGE_DIR=${KX_STAGE_DIR}")
  else()
    include(GoogleTest)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30
      PROPERTIES ENVIRONMENT "KX_STAGE_DIR=${KX_STAGE_DIR}")
  endif()
endfunction()
