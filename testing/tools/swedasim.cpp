// swedasim [COM number] [--day-open]: the Sweda IF ST100 simulator on a
// pseudo-terminal, on the real clock, so a driver in another process can be
// tried against it as against a printer on a serial port. It prints the
// device and the variable to set, then every line the printer prints.
// Ctrl-C (or SIGTERM) ends it, after the last lines printed.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "kx/platform/clock.h"
#include "kx/testing/pty_link.h"
#include "kx/testing/sweda_simulator.h"
#include "kx/testing/virtual_clock.h"

namespace {

volatile std::sig_atomic_t stopAsked = 0;

extern "C" void askStop(int) { stopAsked = 1; }

}  // namespace

int main(int argc, char** argv) {
  unsigned com = 1;
  kx::testing::sweda::Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--day-open") == 0) {
      options.dayOpen = true;
    } else if (const long n = std::strtol(argv[i], nullptr, 10); n >= 1 && n <= 255) {
      com = static_cast<unsigned>(n);
    } else {
      std::fprintf(stderr, "usage: swedasim [COM number] [--day-open]\n");
      return 2;
    }
  }

  // The printer's clock is the machine's: virtual time follows real time.
  kx::testing::VirtualClock clock(kx::platform::realTickCount(), kx::platform::realLocalTime());
  clock.setStepPerRead(0);
  std::unique_ptr<kx::testing::SerialLink> link = kx::testing::openPtyLink(com, clock);
  if (!link) {
    std::fprintf(stderr, "swedasim: no pseudo-terminal on this machine\n");
    return 1;
  }
  kx::testing::sweda::Simulator printer(*link, options);
  const std::string variable = "KX_COM" + std::to_string(com);
  const char* device = std::getenv(variable.c_str());
  std::cout << "Sweda IF ST100 simulator on " << (device != nullptr ? device : "?") << " (COM"
            << com << ")\n"
            << "In the driver's shell:  export " << variable << "="
            << (device != nullptr ? device : "?") << "\n"
            << "and in its korvanix.ini, section [SwedaST100]:  PortaDeComunicacao=COM" << com
            << ":9600,N,8,1\n"
            << "Ctrl-C ends the simulator.\n"
            << std::flush;
  std::signal(SIGINT, askStop);
  std::signal(SIGTERM, askStop);
  std::size_t shown = 0;
  auto showPrinted = [&] {
    const auto& lines = printer.printed();
    for (; shown < lines.size(); ++shown) std::cout << "| " << lines[shown] << "\n";
    std::cout.flush();
  };
  while (stopAsked == 0) {
    const std::int32_t behind = kx::platform::tickDiff(kx::platform::realTickCount(), clock.now());
    if (behind > 0) clock.advance(static_cast<std::uint32_t>(behind));
    clock.read();
    showPrinted();
  }
  showPrinted();
  return 0;
}
