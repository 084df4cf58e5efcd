// pos4000sim [COM number] [--day-open]: the POS-4000 simulator on a
// pseudo-terminal, on the real clock, so a driver in another process (kxhost
// --fiscal) can be tried against it as against a printer on a serial port.
// It prints the device and the variable to set, then every line the printer
// prints. Ctrl-C (or SIGTERM) ends it, after the last lines printed.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "kx/platform/clock.h"
#include "kx/testing/pos4000_pty.h"
#include "kx/testing/virtual_clock.h"

namespace {

// Whoever stops the simulator (a script, at the end of its day) gets every
// line the printer printed before: the loop ends, the rest is shown.
volatile std::sig_atomic_t stopAsked = 0;

extern "C" void askStop(int) { stopAsked = 1; }

}  // namespace

int main(int argc, char** argv) {
  unsigned com = 1;
  kx::testing::pos4000::Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--day-open") == 0) {
      options.dayOpen = true;
    } else if (const long n = std::strtol(argv[i], nullptr, 10); n >= 1 && n <= 255) {
      com = static_cast<unsigned>(n);
    } else {
      std::fprintf(stderr, "usage: pos4000sim [COM number] [--day-open]\n");
      return 2;
    }
  }

  // The printer's clock is the machine's: virtual time follows real time.
  kx::testing::VirtualClock clock(kx::platform::realTickCount(), kx::platform::realLocalTime());
  clock.setStepPerRead(0);
  auto printer = kx::testing::Pos4000OnPty::open(com, clock, options);
  if (!printer) {
    std::fprintf(stderr, "pos4000sim: no pseudo-terminal on this machine\n");
    return 1;
  }
  std::cout << "POS-4000 simulator on " << printer->device() << " (COM" << com << ")\n"
            << "In the driver's shell:  export " << printer->variable() << "=" << printer->device()
            << "\n"
            << "and in its korvanix.ini, section [ItautecPOS4000 V1.00] (a pty keeps no\n"
            << "parity and has no DSR):  PortaDeComunicacao=COM" << com
            << ":9600,N,8,1  VerificaDSR=0\n"
            << "Ctrl-C ends the simulator.\n"
            << std::flush;
  std::signal(SIGINT, askStop);
  std::signal(SIGTERM, askStop);
  while (stopAsked == 0) {
    printer->followRealTime(kx::platform::realTickCount());
    printer->showPrinted(std::cout);
  }
  printer->showPrinted(std::cout);
  return 0;
}
