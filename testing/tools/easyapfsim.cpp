// easyapfsim [COM number] [--day-open]: the "ESC ." simulator as a Quattro
// Easy APF on a pseudo-terminal (kx/testing/pty_printer_tool.h).
#include "kx/testing/ifs_simulator.h"
#include "kx/testing/pty_printer_tool.h"

int main(int argc, char** argv) {
  namespace sim = kx::testing::ifs;
  sim::Options options;
  // Personality and serial are fixed before the callbacks are set up, since no flag changes them.
  options.personality = sim::Personality::kQuattro;
  options.serial = "QT0012345";
  kx::testing::PtyPrinterTool tool;
  tool.program = "easyapfsim";
  tool.title = "Quattro Easy APF simulator";
  tool.flags = "[--day-open]";
  tool.settings = [](unsigned com) {
    return "section [Quattro V01.02]:  PortaDeComunicacao=COM" + std::to_string(com) +
           ":9600,N,8,1 (the driver does not look at DSR)";
  };
  tool.takeFlag = [&](const std::string& flag) {
    if (flag == "--day-open") return options.dayOpen = true;
    return false;
  };
  // Options are captured by reference, so a printer made after the flags were taken starts with
  // the day state they asked for.
  tool.makePrinter = [&](kx::testing::SerialLink& link, const std::vector<std::string>** printed) {
    auto printer = std::make_shared<sim::Simulator>(link, options);
    *printed = &printer->printed();
    // The list behind *printed comes from this simulator, so the caller must hold the returned
    // pointer for as long as it reads the list.
    return printer;
  };
  return kx::testing::RunPtyPrinterTool(argc, argv, tool);
}
