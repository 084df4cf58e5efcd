// elginsim [COM number]: the Urano Logger II simulator on a pseudo-terminal
// (kx/testing/pty_printer_tool.h); it shows the printer's journal.
#include "kx/testing/elgin_simulator.h"
#include "kx/testing/pty_printer_tool.h"

int main(int argc, char** argv) {
  kx::testing::PtyPrinterTool tool;
  tool.program = "elginsim";
  tool.title = "Urano Logger II simulator";
  tool.settings = [](unsigned com) {
    return "section [ecfelgin2]:  PortaDeComunicacao=COM" + std::to_string(com) + ":115200,N,8,1";
  };
  tool.makePrinter = [](kx::testing::SerialLink& link, const std::vector<std::string>** printed) {
    auto printer = std::make_shared<kx::testing::elgin::Simulator>(link);
    *printed = &printer->journal();
    return printer;
  };
  return kx::testing::RunPtyPrinterTool(argc, argv, tool);
}
