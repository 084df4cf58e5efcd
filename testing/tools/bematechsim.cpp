// bematechsim [COM number] [--day-open] [--mp20]: the Bematech MP-25/50 FI
// simulator (--mp20: the MP-20 FI II) on a pseudo-terminal (kx/testing/pty_printer_tool.h).
#include "kx/testing/bematech_simulator.h"
#include "kx/testing/pty_printer_tool.h"

// Describes the simulator through the fields and callbacks of a PtyPrinterTool, then leaves the
// run and the exit code to RunPtyPrinterTool.
int main(int argc, char** argv) {
  namespace sim = kx::testing::bematech;
  sim::Options options;
  kx::testing::PtyPrinterTool tool;
  tool.program = "bematechsim";
  tool.title = "Bematech MP-25/50 FI simulator";
  tool.flags = "[--day-open] [--mp20]";
  tool.settings = [&](unsigned com) {
    // The dialect is read when the callback runs, not when it is set, so the section named here
    // follows --mp20 only once takeFlag has seen that flag.
    const bool mp20 = options.dialect.olderSet;
    return std::string(mp20 ? "section [BematechFiscal]:  " : "section [BematechFiscal3]:  ") +
           "PortaDeComunicacao=COM" + std::to_string(com) +
           ":9600,N,8,1 and TestaDSR=0 (a pseudo-terminal has no DSR)";
  };
  tool.takeFlag = [&](const std::string& flag) {
    // The assignment yields true, so one statement sets the option and reports the flag as known.
    if (flag == "--day-open") return options.dayOpen = true;
    if (flag == "--mp20") {
      options.dialect = sim::Mp20();
      return true;
    }
    return false;
  };
  tool.makePrinter = kx::testing::PrinterOf<sim::Simulator>(options);
  return kx::testing::RunPtyPrinterTool(argc, argv, tool);
}
