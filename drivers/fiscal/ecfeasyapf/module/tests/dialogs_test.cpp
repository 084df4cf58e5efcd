// The configuration dialog as a technician drives it, through the
// configuration entry of DriverProc, against the simulated printer.
#include <string>
#include <vector>

#include "kx/platform/dialog.h"
#include "kx/testing/dialog_script.h"
#include "quattro_fixture.h"

namespace quattrodrv {
namespace {

using kx::platform::kIdOk;
using kx::testing::DialogScript;
using kx::testing::ScriptedDialog;

class QuattroDialogs : public QuattroTest {
 protected:
  std::int32_t configure(kx::testing::DialogSteps steps) {
    script.on(1, std::move(steps));
    return host->configure();
  }
  std::string ini() const { return checkout->readFile("korvanix.ini"); }
  bool iniHas(const std::string& line) const { return ini().find(line) != std::string::npos; }
  DialogScript script;
};

TEST_F(QuattroDialogs, OkStoresTheOptionsAndTheTimeOutInSeconds) {
  ASSERT_EQ(configure([](ScriptedDialog& d) {
              EXPECT_EQ(d.title(),
                        "Configuração da Impressora Fiscal Quattro Easy APF V. 1.03/2.00");
              EXPECT_TRUE(d.checked(110));
              EXPECT_TRUE(d.checked(105));
              EXPECT_TRUE(d.checked(108));
              EXPECT_FALSE(d.checked(113));
              EXPECT_EQ(d.text(111), "30");
              d.click(112);
              d.click(108);
              d.click(113);
              d.type(111, "45");
              d.click(kIdOk);
            }),
            1);
  for (const char* line : {"Invertida=1", "DescricaoDetalhada=0", "UsaPesoDescricao=1",
                           "TimeOutRX=45000", "Gaveta=1"}) {
    EXPECT_TRUE(iniHas(line)) << line << "\n" << ini();
  }
  EXPECT_FALSE(iniHas("GerarTrace")) << ini();
}

// The dialog reopens the printer: the open coupon, its count of items and
// the sequence check go on.
TEST_F(QuattroDialogs, ConfiguringMidDayKeepsTheCouponGoing) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  HostItem item("X", "1", 1, 2.00, 'F');
  ASSERT_EQ(sell(item), 0);
  ASSERT_EQ(configure([](ScriptedDialog& d) { d.click(kIdOk); }), 1);
  EXPECT_TRUE(com1.isOpen());
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_VENDAEMANDAMENTO);
  simulator.inject({sim::FaultKind::kAnswerLost, 1, 2, 1});
  ASSERT_EQ(sell(item), 0) << errorText();
  ASSERT_EQ(close(HostSale(4.00, 0, {{0, 0, "", 4.00}})), 0) << errorText();
  EXPECT_EQ(simulator.count(Kind::kItem), 2u);
  EXPECT_EQ(simulator.count(Kind::kDocument, " VENDAS "), 1u);
}

// The information list reads this printer's own field positions and the
// texts of command 56.
TEST_F(QuattroDialogs, InformationListsThePrinter) {
  std::vector<std::string> lines;
  script.on(5, [&lines](ScriptedDialog& d) {
    EXPECT_EQ(d.title(), "Informações da IFS7000");
    lines = d.items(106);
    d.click(2);
  });
  configure([](ScriptedDialog& d) {
    d.click(106);
    d.click(kIdOk);
  });
  auto has = [&lines](const std::string& text) {
    for (const auto& l : lines) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  };
  for (const char* text : {"Data:\t171226", "Hora:\t1000", "Caixa:\t001", "H.Verão:\tNão",
                           "Estado:\tRedução Efetuada", "Modo:\tREDUCAO ", "N.Série:\tQT0012345",
                           "Versão:\t0201", "Comprovante:\tNNN", "T01\t18,00", "T03\t07,00"}) {
    EXPECT_TRUE(has(text)) << text;
  }
  EXPECT_FALSE(has("T04"));
  EXPECT_FALSE(com1.isOpen());
}

TEST_F(QuattroDialogs, ClockShowsTheTimeAndTurnsDaylightSavingOn) {
  script.on(10, [](ScriptedDialog& d) {
    EXPECT_EQ(d.text(104), "10:00");
    d.click(105);
    d.click(1);
  });
  configure([](ScriptedDialog& d) {
    d.click(104);
    d.click(kIdOk);
  });
  EXPECT_TRUE(simulator.daylight());
  EXPECT_EQ(requestsOf("36").back(), "S");
}

TEST_F(QuattroDialogs, MemoryReadingSendsTheDatesTyped) {
  script.on(8, [](ScriptedDialog& d) {
    d.type(102, "20261101");
    d.type(104, "20261130");
    d.click(kIdOk);
  });
  configure([](ScriptedDialog& d) {
    d.click(102);
    d.click(kIdOk);
  });
  EXPECT_EQ(requestsOf("16"), std::vector<std::string>{"011126301126"});
}

// A fresh installation writes this printer's section with its own keys
// only, in this order: there is no trace setting.
class QuattroInstall : public QuattroDialogs {
 protected:
  std::string setupIni() const override { return ""; }
  // The lines of the driver's section, without line ends.
  std::vector<std::string> section() const {
    const std::string text = ini();
    std::vector<std::string> lines;
    std::size_t at = text.find("[Quattro V01.02]");
    if (at == std::string::npos) return lines;
    at = text.find('\n', at);
    while (at != std::string::npos && at + 1 < text.size() && text[at + 1] != '[') {
      const std::size_t end = text.find('\n', at + 1);
      std::string line = text.substr(at + 1, end == std::string::npos ? end : end - at - 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(line);
      at = end;
    }
    return lines;
  }
};

TEST_F(QuattroInstall, SectionHoldsTheDriversKeysInOrder) {
  ASSERT_EQ(host->install(), 1);
  const std::vector<std::string> expected = {
      "PortaDeComunicacao=COM1:9600,N,8,1",
      "Gaveta=0",
      "Invertida=0",
      "Cheque=1",
      "TestarPapel=1",
      "VendeEAN=0",
      "DescricaoDetalhada=1",
      "UsaPesoDescricao=0",
      "TimeOutRX=30000",
  };
  EXPECT_EQ(section(), expected) << ini();
}

}  // namespace
}  // namespace quattrodrv
