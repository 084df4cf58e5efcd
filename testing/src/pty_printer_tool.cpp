/*
 * Runs a simulated printer as a console program on a pseudo-terminal: it reads the arguments,
 * opens the link, lets the tool build its printer, tells the user how to connect, then keeps the
 * virtual clock level with real time and shows new printed lines until a signal stops it. It
 * returns 2 for bad arguments, 1 without a pseudo-terminal and 0 after a stop.
 */
#include "kx/testing/pty_printer_tool.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "kx/platform/clock.h"
#include "kx/testing/pty_link.h"
#include "kx/testing/virtual_clock.h"

namespace kx::testing {

namespace {

// Whoever stops the simulator (a script, at the end of its day) gets every
// line the printer printed before: the loop ends, the rest is shown.
volatile std::sig_atomic_t stopAsked = 0;

// Sets a flag and leaves the output to the loop, since streams may not be used inside a signal
// handler.
extern "C" void stopPtyPrinterTool(int) { stopAsked = 1; }

}  // namespace

int RunPtyPrinterTool(int argc, char** argv, const PtyPrinterTool& tool) {
  unsigned com = 1;
  for (int i = 1; i < argc; ++i) {
    char* end = nullptr;
    const long n = std::strtol(argv[i], &end, 10);
    // The whole argument must be a number: "12x", "" and "300" all fall through to takeFlag.
    if (end != argv[i] && *end == '\0' && n >= 1 && n <= 255) {
      com = static_cast<unsigned>(n);
    } else if (!tool.takeFlag || !tool.takeFlag(argv[i])) {
      std::fprintf(stderr, "usage: %s [COM number] %s\n", tool.program.c_str(), tool.flags.c_str());
      return 2;
    }
  }

  // The printer's clock is the machine's: virtual time follows real time.
  VirtualClock clock(kx::platform::realTickCount(), kx::platform::realLocalTime());
  clock.setStepPerRead(0);
  std::unique_ptr<SerialLink> link = openPtyLink(com, clock);
  if (!link) {
    std::fprintf(stderr, "%s: no pseudo-terminal on this machine\n", tool.program.c_str());
    return 1;
  }
  const std::vector<std::string>* printed = nullptr;
  // Declared after the link, so the printer is destroyed first, while the link it was given still
  // exists.
  const std::shared_ptr<void> printer = tool.makePrinter(*link, &printed);
  const std::string variable = "KX_COM" + std::to_string(com);
  const char* device = std::getenv(variable.c_str());
  const std::string shown = device != nullptr ? device : "?";
  std::cout << tool.title << " on " << shown << " (COM" << com << ")\n"
            << "In the driver's shell:  export " << variable << "=" << shown << "\n"
            << "and in its korvanix.ini, " << tool.settings(com) << "\n"
            << "Ctrl-C ends the simulator.\n"
            << std::flush;
  std::signal(SIGINT, stopPtyPrinterTool);
  std::signal(SIGTERM, stopPtyPrinterTool);
  std::size_t lines = 0;
  auto showPrinted = [&] {
    if (printed == nullptr) return;
    // The count outlives the call, so a line is shown once; this relies on the list growing at its
    // end.
    for (; lines < printed->size(); ++lines) std::cout << "| " << (*printed)[lines] << "\n";
    std::cout.flush();
  };
  while (stopAsked == 0) {
    const std::int32_t behind = kx::platform::tickDiff(kx::platform::realTickCount(), clock.now());
    // A negative difference cast to unsigned would throw the clock far ahead.
    if (behind > 0) clock.advance(static_cast<std::uint32_t>(behind));
    clock.read();
    showPrinted();
  }
  showPrinted();
  return 0;
}

}  // namespace kx::testing
