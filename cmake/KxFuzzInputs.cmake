# kx_add_fuzz_inputs(name SOURCES ... LIBS ... CORPUS folder): the program
# <name>_fuzz, a fuzz target (LLVMFuzzerTestOneInput) run by the test kit's
# mutation loop, and the test <name>_fuzz_replay that replays its corpus.
# scripts/fuzz-inputs (its list of targets) runs each for a bounded time.
function(kx_add_fuzz_inputs name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name}_fuzz ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/testing/fuzz/mutation_main.cpp)
  target_link_libraries(${name}_fuzz PRIVATE kx_options kx_testkit ${ARG_LIBS})
  set_target_properties(${name}_fuzz PROPERTIES ENABLE_EXPORTS ON)
  add_test(NAME ${name}_fuzz_replay COMMAND ${name}_fuzz ${ARG_CORPUS})
  set_tests_properties(${name}_fuzz_replay PROPERTIES ENVIRONMENT "KX_STAGE_DIR=${KX_STAGE_DIR}")
endfunction()
