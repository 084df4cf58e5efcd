// tmfbsim [COM number] [--day-open]: the Epson FB simulator on a
// pseudo-terminal (kx/testing/pty_printer_tool.h).
#include "kx/testing/epson_fb_simulator.h"
#include "kx/testing/pty_printer_tool.h"

int main(int argc, char** argv) {
  namespace sim = kx::testing::epson;
  sim::Options options;
  kx::testing::PtyPrinterTool tool;
  tool.program = "tmfbsim";
  tool.title = "Epson FB simulator";
  tool.flags = "[--day-open]";
  tool.settings = [](unsigned com) {
    return "section [ecftmfb]:  PortaDeComunicacao=COM" + std::to_string(com) + ":38400,N,8,1";
  };
  tool.takeFlag = [&](const std::string& flag) {
    if (flag == "--day-open") return options.dayOpen = true;
    return false;
  };
  tool.makePrinter = kx::testing::PrinterOf<sim::Simulator>(options);
  return kx::testing::RunPtyPrinterTool(argc, argv, tool);
}
