// DM_INSTALL of each scale and reader writes its whole section: the
// defaults when nothing is stored, and the stored values as they were read.
#include "driver_fixture.h"

namespace peripherals_test {
namespace {

struct Installed {
  const char* module;
  const char* classKey;
  const char* section;
  std::vector<std::string> defaults;  // "key=value" as written
  std::vector<std::string> stored;    // other values, written back unchanged
};

// The line end is part of the match, so a value must be complete: "CharCR=1" is not found in
// "CharCR=13".
bool holdsLine(const std::string& ini, const std::string& line) {
  return ini.find(line + "\r\n") != std::string::npos;
}

class InstallTest : public DriverTest {};

TEST_F(InstallTest, EachDriverWritesItsSection) {
  // The stored values differ from the defaults, so a driver that wrote its defaults over them
  // would fail. UsaSTX is the exception and stays 0, beside an IgnoraProtocolo of 1: the Toledo
  // dialog does not allow both at once.
  const Installed drivers[] = {
      {"scalefz",
       "BalancaDeCaixa",
       "FilizolaCaixa",
       {"PortaDeComunicacao=COM4:2400,N,8,1", "Modelo=1"},
       {"PortaDeComunicacao=COM7:9600,E,7,2", "Modelo=3"}},
      {"scaleudc",
       "BalancaDeCaixa",
       "UranoCaixa",
       {"PortaDeComunicacao=COM1:4800,N,7,2", "Versao30000=0"},
       {"PortaDeComunicacao=COM6:19200,N,8,1", "Versao30000=1"}},
      {"scale9094",
       "BalancaDeCaixa",
       "ToledoCaixa",
       {"PortaDeComunicacao=COM1:4800,E,7,2", "IgnoraProtocolo=0", "UsaSTX=0"},
       {"PortaDeComunicacao=COM5:2400,N,8,1", "IgnoraProtocolo=1", "UsaSTX=0"}},
      {"cmc7",
       "CMC7",
       "CMC7",
       {"PortaDeComunicacao=COM2:2400,N,7,2", "Protocolo=2"},
       {"PortaDeComunicacao=COM8:1200,O,7,1", "Protocolo=1"}},
      {"laser",
       "LeitoraDeBarras",
       "LeitoraLaser",
       {"PortaDeComunicacao=COM2:9600,E,7,2", "SoNumero=1", "CharCR=13"},
       {"PortaDeComunicacao=COM3:4800,N,8,1", "SoNumero=0", "CharCR=10"}},
  };
  for (const Installed& d : drivers) {
    SCOPED_TRACE(d.module);
    const std::string header = std::string("[") + d.section + "]\r\n";
    // The first round starts from an empty ini and expects the defaults; the second starts from
    // the stored lines and expects them back.
    for (const bool fresh : {true, false}) {
      const std::vector<std::string>& expected = fresh ? d.defaults : d.stored;
      std::string ini;
      if (!fresh) {
        ini = header;
        for (const std::string& line : d.stored) ini += line + "\r\n";
      }
      start(d.module, ini, d.classKey);
      EXPECT_EQ(send(DM_INSTALL), 1);
      const std::string written = checkout->readFile("korvanix.ini");
      EXPECT_NE(written.find(header), std::string::npos) << written;
      for (const std::string& line : expected) {
        EXPECT_TRUE(holdsLine(written, line)) << line << " in\n" << written;
      }
      // Called by hand to unload the driver before the next start replaces its checkout folder.
      // The fixture calls it once more at the end, when host is already null, and it then does
      // nothing.
      TearDown();
    }
  }
}

}  // namespace
}  // namespace peripherals_test
