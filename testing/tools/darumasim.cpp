// darumasim [COM number] [--day-open] [--mfd]: the Daruma FS-345 simulator on
// a pseudo-terminal (kx/testing/pty_printer_tool.h).
#include <cstring>

#include "kx/testing/daruma_simulator.h"
#include "kx/testing/pty_printer_tool.h"

int main(int argc, char** argv) {
  namespace sim = kx::testing::daruma;
  // These options stay in main's frame because takeFlag writes to them by reference for as long as
  // the tool runs.
  sim::Options options;
  kx::testing::PtyPrinterTool tool;
  tool.program = "darumasim";
  tool.title = "Daruma FS-345 simulator";
  tool.flags = "[--day-open] [--mfd]";
  tool.settings = [](unsigned com) {
    return "section [Daruma FS-345]:  PortaDeComunicacao=COM" + std::to_string(com) + ":9600,N,8,1";
  };
  tool.takeFlag = [&](const std::string& flag) {
    // Either assignment evaluates to true, which marks the flag as taken; an unknown flag falls
    // through to false and changes nothing.
    if (flag == "--day-open") return options.dayOpen = true;
    if (flag == "--mfd") return options.mfd = true;
    return false;
  };
  tool.makePrinter = kx::testing::PrinterOf<sim::Simulator>(options);
  return kx::testing::RunPtyPrinterTool(argc, argv, tool);
}
