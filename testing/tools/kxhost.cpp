// kxhost <folder> [class key]: loads every module of an installation folder
// as a host does and prints what each one answers.
#include <cstdio>
#include <exception>
#include <iostream>

#include "kx/testing/stage_report.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: kxhost <folder> [class key]\n");
    return 2;
  }
  try {
    return kx::testing::reportModules(argv[1], argc == 3 ? argv[2] : "", std::cout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kxhost: %s\n", e.what());
    return 2;
  }
}
