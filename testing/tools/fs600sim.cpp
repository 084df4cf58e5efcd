// fs600sim [COM number] [--day-open]: the Daruma simulator speaking the
// FS-600 protocol on a pseudo-terminal (kx/testing/pty_printer_tool.h).
#include "kx/testing/daruma_fs600.h"
#include "kx/testing/pty_printer_tool.h"

int main(int argc, char** argv) {
  namespace sim = kx::testing::daruma;
  // The FS-600 shares the Options type of the Daruma namespace; it is the Fs600Simulator type
  // given to PrinterOf that picks the protocol.
  sim::Options options;
  kx::testing::PtyPrinterTool tool;
  tool.program = "fs600sim";
  tool.title = "Daruma FS-600 simulator";
  tool.flags = "[--day-open]";
  tool.settings = [](unsigned com) {
    return "section [Daruma FS-600]:  PortaDeComunicacao=COM" + std::to_string(com) + ":9600,N,8,1";
  };
  tool.takeFlag = [&](const std::string& flag) {
    // Sets the option and returns true in one go, which tells the tool that the flag was
    // recognized.
    if (flag == "--day-open") return options.dayOpen = true;
    return false;
  };
  tool.makePrinter = kx::testing::PrinterOf<sim::Fs600Simulator>(options);
  return kx::testing::RunPtyPrinterTool(argc, argv, tool);
}
