// checkoutday <checkout folder>: a whole day at the checkout through the
// modules of the folder, each against its device (the printer's port named
// in the folder's korvanix.ini, e.g. a simulator's pty through KX_COM1), its
// data (the folder "dados") and its log (the folder itself). Prints every
// step and its answer; ends with 1 at the first step that fails.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "kx/testing/day/checkout_day.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: checkoutday <checkout folder>\n");
    return 2;
  }
  std::string folder = argv[1];
  if (folder.empty() || folder.back() != '/') folder += '/';
  try {
    return kx::testing::day::runCheckoutDay(folder, std::cout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "checkoutday: %s\n", e.what());
    return 2;
  }
}
