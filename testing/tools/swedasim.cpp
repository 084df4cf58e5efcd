// swedasim [COM number] [--day-open]: the Sweda IF ST100 simulator on a
// pseudo-terminal (kx/testing/pty_printer_tool.h).
#include "kx/testing/pty_printer_tool.h"
#include "kx/testing/sweda_simulator.h"

int main(int argc, char** argv) {
  namespace sim = kx::testing::sweda;
  sim::Options options;
  kx::testing::PtyPrinterTool tool;
  tool.program = "swedasim";
  tool.title = "Sweda IF ST100 simulator";
  tool.flags = "[--day-open]";
  tool.settings = [](unsigned com) {
    return "section [SwedaST100]:  PortaDeComunicacao=COM" + std::to_string(com) + ":9600,N,8,1";
  };
  tool.takeFlag = [&](const std::string& flag) {
    if (flag == "--day-open") return options.dayOpen = true;
    return false;
  };
  tool.makePrinter = kx::testing::PrinterOf<sim::Simulator>(options);
  return kx::testing::RunPtyPrinterTool(argc, argv, tool);
}
