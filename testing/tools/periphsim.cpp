// periphsim <device> [COM number] [reading]...: a checkout scale or reader
// simulator on a pseudo-terminal, on the real clock, so a driver in another
// process (kxhost --balanca or --leitora) can be tried against it as against
// a device on a serial port. Scales answer with the readings given, one per
// request, the last one staying; readers send each text given, one every
// two seconds, over and over. Ctrl-C ends it.
//
// Devices: filizola-bp15, filizola-mf30, filizola-cs, urano-udc30000,
// toledo, toledo-stx, toledo-digits, cmc7, cmc7-line, scanner.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "kx/platform/clock.h"
#include "kx/testing/pty_link.h"
#include "kx/testing/reader_devices.h"
#include "kx/testing/scale_devices.h"
#include "kx/testing/virtual_clock.h"

namespace {

using namespace kx::testing;

// One row per device name: the settings to show the user and the reading used when the command
// line gives none. Apart from the name, the simulator classes are not chosen from these fields.
struct Device {
  const char* name;
  const char* settings;  // what the driver's PortaDeComunicacao must say
  const char* section;
  const char* extra;  // further keys of the driver's section
  const char* reading;
};

// A new row also needs its branch in main, because a name that no branch there matches ends up as
// a BarcodeScanner.
const Device kDevices[] = {
    {"filizola-bp15", "9600,N,8,1", "FilizolaCaixa", "Modelo=1", "01500"},
    {"filizola-mf30", "9600,N,8,1", "FilizolaCaixa", "Modelo=2", " 1.500"},
    {"filizola-cs", "9600,N,8,1", "FilizolaCaixa", "Modelo=3", " 1.500"},
    {"urano-udc30000", "9600,N,8,1", "UranoCaixa", "Versao30000=1", "01.500"},
    {"toledo", "9600,N,8,1", "ToledoCaixa", "", "  1,500"},
    {"toledo-stx", "9600,N,8,1", "ToledoCaixa", "UsaSTX=1", "01500"},
    {"toledo-digits", "9600,N,8,1", "ToledoCaixa", "IgnoraProtocolo=1", "P 001500 kg"},
    {"cmc7", "9600,N,8,1", "CMC7", "Protocolo=2", "<00100123<0180000015>812345678901:"},
    {"cmc7-line", "9600,N,8,1", "CMC7", "Protocolo=1", "<00100123<0180000015>812345678901:"},
    {"scanner", "9600,N,8,1", "LeitoraLaser", "SoNumero=1", "7891000100103"},
};

// Lists the names straight from the table, so the help follows it, and returns 2 for main to pass
// on as the exit code.
int usage() {
  std::fprintf(stderr, "usage: periphsim <device> [COM number] [reading]...\ndevices:");
  for (const Device& d : kDevices) std::fprintf(stderr, " %s", d.name);
  std::fprintf(stderr, "\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const Device* device = nullptr;
  for (const Device& d : kDevices) {
    if (std::strcmp(argv[1], d.name) == 0) device = &d;
  }
  if (device == nullptr) return usage();
  unsigned com = 1;
  int next = 2;
  if (argc > 2) {
    // A second argument that parses to 1 to 255 is the port, and anything else is already the
    // first reading: "7" selects COM7, while "01500" parses to 1500 and stays a reading on COM1.
    const long n = std::strtol(argv[2], nullptr, 10);
    if (n >= 1 && n <= 255) {
      com = static_cast<unsigned>(n);
      next = 3;
    }
  }
  std::vector<std::string> readings(argv + next, argv + argc);
  // Keeps the list from being empty, which the modulo in the loop below relies on.
  if (readings.empty()) readings.push_back(device->reading);

  VirtualClock clock(kx::platform::realTickCount(), kx::platform::realLocalTime());
  // Reading the clock must not move it by itself; time advances only by the real time added in the
  // loop.
  clock.setStepPerRead(0);
  std::unique_ptr<SerialLink> link = openPtyLink(com, clock);
  if (!link) {
    std::fprintf(stderr, "periphsim: no pseudo-terminal on this machine\n");
    return 1;
  }
  const std::string name = device->name;
  // Exactly one of these three gets filled, and the loop tells the kinds of device apart by which
  // one it is.
  std::unique_ptr<ScaleDevice> scale;
  std::unique_ptr<Cmc7Reader> cmc7;
  std::unique_ptr<BarcodeScanner> scanner;
  // rfind with position 0 matches only at the start, so it is a prefix test.
  if (name.rfind("filizola", 0) == 0) {
    const auto model = name == "filizola-bp15"   ? FilizolaScale::Model::kBp15
                       : name == "filizola-mf30" ? FilizolaScale::Model::kMf30
                                                 : FilizolaScale::Model::kCsLine;
    scale = std::make_unique<FilizolaScale>(*link, model);
  } else if (name == "urano-udc30000") {
    scale = std::make_unique<UranoScale>(*link, true);
  } else if (name == "toledo-stx") {
    // Must come before the "toledo" prefix test, which would also match this name and give it the
    // plain mode.
    scale = std::make_unique<ToledoScale>(*link, ToledoScale::Mode::kStx);
  } else if (name.rfind("toledo", 0) == 0) {
    scale = std::make_unique<ToledoScale>(
        *link, name == "toledo" ? ToledoScale::Mode::kContinuous : ToledoScale::Mode::kPlain);
  } else if (name.rfind("cmc7", 0) == 0) {
    cmc7 = std::make_unique<Cmc7Reader>(
        *link, name == "cmc7" ? Cmc7Reader::Protocol::kBlock : Cmc7Reader::Protocol::kLine);
  } else {
    scanner = std::make_unique<BarcodeScanner>(*link);
  }
  if (scale) scale->setReadings(readings);

  const char* variable = "KX_COM";
  // Looked up after the link is open; if the variable is not set, a question mark is shown in
  // place of the device.
  const char* slave = std::getenv(("KX_COM" + std::to_string(com)).c_str());
  std::cout << device->name << " simulator on " << (slave ? slave : "?") << " (COM" << com
            << ")\nIn the driver's shell:  export " << variable << com << "="
            << (slave ? slave : "?") << "\nand in its korvanix.ini (a pty keeps no parity):  ["
            << device->section << "]  PortaDeComunicacao=COM" << com << ":" << device->settings
            << "  " << device->extra << "\nCtrl-C ends the simulator.\n"
            << std::flush;

  // These two send weights without being asked; the other scales have nothing to do on a timer.
  const bool streams = name == "toledo" || name == "toledo-digits";
  std::uint32_t due = clock.now();
  std::size_t nextText = 0;
  for (;;) {
    // Virtual time is pulled up to real time and never pushed back: at real tick 5030 and virtual
    // tick 5000 the clock advances by 30.
    const std::int32_t behind = kx::platform::tickDiff(kx::platform::realTickCount(), clock.now());
    if (behind > 0) clock.advance(static_cast<std::uint32_t>(behind));
    clock.read();
    // Compares by signed difference rather than by value, so the test still works when the tick
    // counter wraps around.
    if (kx::platform::tickDiff(clock.now(), due) < 0) continue;
    if (streams) {
      scale->answer();
      due = clock.now() + 200;
    } else if (cmc7 || scanner) {
      // The counter grows with every text sent and wraps over the list: three readings go out as
      // 0, 1, 2, 0 and so on.
      const std::string& text = readings[nextText++ % readings.size()];
      if (cmc7) cmc7->read(text);
      if (scanner) scanner->scan(text);
      std::cout << "> " << text << "\n" << std::flush;
      due = clock.now() + 2000;
    } else {
      // No timed output for scales that wait for a request, so the deadline is just moved far
      // ahead.
      due = clock.now() + 1000000;
    }
  }
}
