// kxhost <folder> [class key]: loads every module of an installation folder
// as a host does and prints what each one answers.
// kxhost --fiscal <module.d32> <step>...: opens one fiscal driver and runs
// everyday steps through it (see kx/testing/fiscal_steps.h).
// kxhost --balanca|--leitora <module.d32> [seconds]: opens one scale or
// reader driver and polls it (see kx/testing/peripheral_steps.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "kx/testing/fiscal_steps.h"
#include "kx/testing/peripheral_steps.h"
#include "kx/testing/stage_report.h"

int main(int argc, char** argv) {
  const bool scale = argc >= 3 && std::strcmp(argv[1], "--balanca") == 0;
  const bool reader = argc >= 3 && std::strcmp(argv[1], "--leitora") == 0;
  if (scale || reader) {
    const unsigned long seconds = argc >= 4 ? std::strtoul(argv[3], nullptr, 10) : 20;
    const auto limit = static_cast<std::uint32_t>(seconds > 0 && seconds < 3600 ? seconds : 20);
    return scale ? kx::testing::runScaleModule(argv[2], limit, std::cout)
                 : kx::testing::runReaderModule(argv[2], limit, std::cout);
  }
  const bool fiscal = argc >= 2 && std::strcmp(argv[1], "--fiscal") == 0;
  if (fiscal ? argc < 4 : (argc < 2 || argc > 3)) {
    std::fprintf(stderr,
                 "usage: kxhost <folder> [class key]\n"
                 "       kxhost --fiscal <module.d32> <step>...\n"
                 "       kxhost --balanca|--leitora <module.d32> [seconds]\n"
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
