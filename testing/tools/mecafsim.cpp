// mecafsim [COM number] [--day-open] [--ack]: the Mecaf ECF-300x simulator on
// a pseudo-terminal (kx/testing/pty_printer_tool.h).
#include "kx/testing/mecaf_simulator.h"
#include "kx/testing/pty_printer_tool.h"

int main(int argc, char** argv) {
  namespace sim = kx::testing::mecaf;
  sim::Options options;
  kx::testing::PtyPrinterTool tool;
  tool.program = "mecafsim";
  tool.title = "Mecaf ECF-300x simulator";
  tool.flags = "[--day-open] [--ack]";
  tool.settings = [](unsigned com) {
    // The DSR check has to be off in the driver's settings, because the line it would look at does
    // not exist here.
    return "section [Procomp ECF-300x]:  PortaDeComunicacao=COM" + std::to_string(com) +
           ":9600,N,8,1 and VerificaDSR=0 (a pseudo-terminal has no DSR)";
  };
  tool.takeFlag = [&](const std::string& flag) {
    if (flag == "--day-open") return options.dayOpen = true;
    // Independent of --day-open: both flags may be given, in either order, as each sets its own
    // field and returns true.
    if (flag == "--ack") return options.ackFrame = true;
    return false;
  };
  tool.makePrinter = kx::testing::PrinterOf<sim::Simulator>(options);
  return kx::testing::RunPtyPrinterTool(argc, argv, tool);
}
