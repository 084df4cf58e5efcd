// The body of the printer simulators' programs (darumasim, mecafsim, ...):
// a simulator on a pseudo-terminal, on the real clock, so a driver in another
// process can be tried against it as against a printer on a serial port.
// The program prints the device and the variable to set, then every line the
// printer prints; Ctrl-C (or SIGTERM) ends it, after the last lines printed.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kx/testing/serial_link.h"

namespace kx::testing {

struct PtyPrinterTool {
  std::string program;  // "darumasim", in its messages
  std::string title;    // "Daruma FS-345 simulator"
  std::string flags;    // the usage's flags, "[--day-open] [--mfd]"
  // The korvanix.ini settings the driver needs for `com`.
  std::function<std::string(unsigned com)> settings;
  // Takes one flag; false when it is not one of the program's.
  std::function<bool(const std::string& flag)> takeFlag;
  // Makes the printer on the link (after every flag was taken) and says
  // where the lines it prints are kept; it lives as long as the program.
  std::function<std::shared_ptr<void>(SerialLink& link, const std::vector<std::string>** printed)>
      makePrinter;
};

// Runs the program: its result for main().
int RunPtyPrinterTool(int argc, char** argv, const PtyPrinterTool& tool);

// makePrinter for a simulator made from its link and options, showing the
// lines it prints. `options` is read when the printer is made, after the
// flags were taken, so it must outlive the run.
template <class Simulator, class Options>
auto PrinterOf(const Options& options) {
  return [&options](SerialLink& link,
                    const std::vector<std::string>** printed) -> std::shared_ptr<void> {
    auto printer = std::make_shared<Simulator>(link, options);
    *printed = &printer->printed();
    return printer;
  };
}

}  // namespace kx::testing
