// kxhost <folder> [class key]: loads every module of an installation folder
// as a host does and prints what each one answers.
// kxhost --fiscal <module.d32> <step>...: opens one fiscal driver and runs
// everyday steps through it (see kx/testing/fiscal_steps.h).
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "kx/testing/fiscal_steps.h"
#include "kx/testing/stage_report.h"

int main(int argc, char** argv) {
  const bool fiscal = argc >= 2 && std::strcmp(argv[1], "--fiscal") == 0;
  if (fiscal ? argc < 4 : (argc < 2 || argc > 3)) {
    std::fprintf(stderr,
                 "usage: kxhost <folder> [class key]\n"
                 "       kxhost --fiscal <module.d32> <step>...\n"
                 "steps: %s\n",
                 kx::testing::fiscalStepNames());
    return 2;
  }
  try {
    if (fiscal) {
      return kx::testing::runFiscalModule(argv[2], std::vector<std::string>(argv + 3, argv + argc),
                                          std::cout);
    }
    return kx::testing::reportModules(argv[1], argc == 3 ? argv[2] : "", std::cout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kxhost: %s\n", e.what());
    return 2;
  }
}
