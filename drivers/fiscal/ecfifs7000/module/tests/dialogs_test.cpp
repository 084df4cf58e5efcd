// The driver's dialogs as a technician drives them, through the
// configuration entry of DriverProc, against the simulated printer.
#include <string>

#include "kx/platform/dialog.h"
#include "kx/testing/dialog_script.h"
#include "sweda_fixture.h"

namespace swedadrv {
namespace {

using kx::platform::kIdCancel;
using kx::platform::kIdOk;
using kx::testing::DialogScript;
using kx::testing::ScriptedDialog;

// Runs scripted steps inside the real configuration call. Dialog 1 is the main one; a test that
// opens a further dialog registers its steps under that dialog's number before calling
// configure(), since everything runs within that call. Results are then read from the settings
// file, the simulator or the recorded message boxes.
class DialogsTest : public SwedaTest {
 protected:
  std::int32_t configure(kx::testing::DialogSteps steps) {
    script.on(1, std::move(steps));
    return host->configure();
  }
  std::string ini() const { return checkout->readFile("korvanix.ini"); }
  // A plain substring search: "TipoVinculado=2" would also match a value of 20, so choose test
  // values with that in mind.
  bool iniHas(const std::string& line) const { return ini().find(line) != std::string::npos; }
  bool boxShown(const std::string& text) const {
    for (const auto& b : script.messageBoxes()) {
      if (b.text.find(text) != std::string::npos && b.caption == "Resposta Sweda") return true;
    }
    return false;
  }
  DialogScript script;
};

// The box shows seconds while the file holds milliseconds: 30 stands for 30000, and 45 is stored
// as 45000. Gaveta=1 is checked too because an option nobody clicked must survive the save.
TEST_F(DialogsTest, OkStoresTheOptionsAndTheTimeOutInSeconds) {
  ASSERT_EQ(configure([](ScriptedDialog& d) {
              EXPECT_EQ(d.title(), "Configuração da Impressora Fiscal IFS-7000/9000 V 1.00");
              EXPECT_TRUE(d.checked(110));
              EXPECT_TRUE(d.checked(105));
              EXPECT_TRUE(d.checked(103));
              EXPECT_EQ(d.text(111), "30");
              d.click(112);
              d.click(107);
              d.click(114);
              d.click(117);
              d.type(111, "45");
              d.click(kIdOk);
            }),
            1);
  for (const char* line : {"Invertida=1", "VendeEAN=1", "SemDesconto=1", "GerarTrace=1",
                           "TimeOutRX=45000", "Gaveta=1"}) {
    EXPECT_TRUE(iniHas(line)) << line << "\n" << ini();
  }
}

// Clicking one model clears the one chosen before, so after three clicks only the last is stored
// as 1 and the other two are written as 0.
TEST_F(DialogsTest, TheThreeModelsExcludeEachOther) {
  configure([](ScriptedDialog& d) {
    d.click(108);
    d.click(115);
    EXPECT_FALSE(d.checked(108));
    d.click(116);
    EXPECT_FALSE(d.checked(115));
    EXPECT_TRUE(d.checked(116));
    d.type(111, "0");  // no time-out given: the old one stays
    d.click(kIdOk);
  });
  EXPECT_TRUE(iniHas("ModeloV1A=1"));
  EXPECT_TRUE(iniHas("Modelo9000=0"));
  EXPECT_TRUE(iniHas("Modelo9002=0"));
  EXPECT_TRUE(iniHas("TimeOutRX=30000"));
}

// The click changes only the dialog; without OK nothing of it may reach the file.
TEST_F(DialogsTest, CancelKeepsTheSettings) {
  configure([](ScriptedDialog& d) {
    d.click(112);
    d.click(kIdCancel);
  });
  EXPECT_FALSE(iniHas("Invertida=1"));
}

// The search only moves the port box to the port that answered: no message.
TEST_F(DialogsTest, TheSearchFindsThePrinter) {
  // A second printer on COM3 answers while COM1 refuses to open, so the search has to move on to
  // find it.
  kx::testing::FakeSerialPort com3{3};
  sim::Simulator other(com3);
  com1.setOpenError(2);
  configure([](ScriptedDialog& d) {
    d.click(109);
    EXPECT_EQ(d.text(101), "COM3");
    d.click(kIdOk);
  });
  EXPECT_TRUE(script.messageBoxes().empty());
  // The search must release the port it probed. The stored line takes the new port name and keeps
  // the old speed and format.
  EXPECT_FALSE(com3.isOpen());
  EXPECT_TRUE(iniHas("PortaDeComunicacao=COM3:9600,N,8,1"));
}

// No port answers here, so the result box appears once and the OK that follows must store the
// original port, not the last one tried.
TEST_F(DialogsTest, ASearchThatFindsNothingRestoresThePort) {
  com1.setOpenError(2);
  configure([](ScriptedDialog& d) {
    d.click(109);
    d.click(kIdOk);
  });
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  EXPECT_EQ(script.messageBoxes()[0].caption, "Resposta Sweda");
  EXPECT_TRUE(iniHas("PortaDeComunicacao=COM1:9600,N,8,1"));
}

// Kind 1 is preselected, and clicking 103 makes it 2. The typed "05" and "09" are stored as
// numbers, without the leading zero.
TEST_F(DialogsTest, ReceiptsDialogStoresKindTitleAndModality) {
  script.on(11, [](ScriptedDialog& d) {
    EXPECT_TRUE(d.checked(102));
    d.click(103);
    d.type(203, "05");
    d.type(205, "09");
    d.click(kIdOk);
  });
  configure([](ScriptedDialog& d) {
    d.click(208);
    d.click(kIdOk);
  });
  EXPECT_TRUE(iniHas("TipoVinculado=2")) << ini();
  EXPECT_TRUE(iniHas("TituloVinculado=5")) << ini();
  EXPECT_TRUE(iniHas("ModalidadeVinculado=9")) << ini();
}

TEST_F(DialogsTest, InformationListsThePrinter) {
  std::vector<std::string> lines;
  script.on(5, [&lines](ScriptedDialog& d) {
    // Copied out while the dialog is open, because the list is checked only after configure() has
    // returned.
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
  EXPECT_TRUE(has("Modelo:\tA"));
  // Day, month and two-digit year: 17 December 2026.
  EXPECT_TRUE(has("Data:\t171226"));
  EXPECT_TRUE(has("Hora:\t1000"));
  EXPECT_TRUE(has("Caixa:\t001"));
  EXPECT_TRUE(has("H.Verão:\tNão"));
  EXPECT_TRUE(has("Estado:\tRedução Efetuada"));
  EXPECT_TRUE(has("T01\t18,00"));
  EXPECT_TRUE(has("T03\t07,00"));
  // Only three rates are programmed, and a free slot must not be listed.
  EXPECT_FALSE(has("T04"));
  // The host had not opened the printer, so the port opened for this query has to be closed again.
  EXPECT_FALSE(com1.isOpen());
}

TEST_F(DialogsTest, InformationFailsWithTheResultBoxWhenThePrinterIsSilent) {
  bool shown = false;
  script.on(5, [&shown](ScriptedDialog&) { shown = true; });
  configure([this](ScriptedDialog& d) {
    // Command 23, the short status, goes unanswered up to 100 times, enough to outlast the
    // driver's retries. The information dialog must then not open at all.
    simulator.inject({sim::FaultKind::kSilent, 23, 1, 100});
    d.click(106);
    d.click(kIdOk);
  });
  EXPECT_FALSE(shown);
  EXPECT_FALSE(script.messageBoxes().empty());
}

// The button's caption names the next action, so it flips once the printer has accepted the
// change. Command 36 with "S" turns daylight saving on.
TEST_F(DialogsTest, ClockTurnsDaylightSavingOnAndOff) {
  script.on(10, [](ScriptedDialog& d) {
    EXPECT_EQ(d.text(104), "10:00");
    EXPECT_EQ(d.text(105), "Ativar &Horário de Verão");
    d.click(105);
    EXPECT_EQ(d.text(105), "Desativar &Horário de Verão");
    d.click(1);
  });
  configure([](ScriptedDialog& d) {
    d.click(104);
    d.click(kIdOk);
  });
  EXPECT_TRUE(simulator.daylight());
  EXPECT_EQ(requestsOf("36").back(), "S");
}

TEST_F(DialogsTest, MemoryReadingWithTheDatesTypedAndKept) {
  script.on(8, [](ScriptedDialog& d) {
    d.type(102, "20261101");
    d.type(104, "20261130");
    d.click(kIdOk);
  });
  // A second script for the same dialog number serves its second opening, where the start date
  // typed the first time must still be there.
  script.on(8, [](ScriptedDialog& d) {
    EXPECT_EQ(d.text(102), "20261101");
    d.type(104, "");
    d.click(kIdOk);
  });
  configure([](ScriptedDialog& d) {
    d.click(102);
    d.click(102);
    d.click(kIdOk);
  });
  const auto readings = requestsOf("16");
  ASSERT_EQ(readings.size(), 2u);
  EXPECT_EQ(readings[0], "011126301126");
  // Dates are typed year first but sent as day, month and two-digit year. An empty end date
  // becomes 31/12/99, so the reading runs on without an upper limit in practice.
  EXPECT_EQ(readings[1], "011126311299");
}

// Fields come in threes per row: modality, subtype, printer code. Row one, 3/2 to 5, is stored as
// 3 * 256 + 2 = 770 in one list and 5 in the other. Row two has an invalid code, so neither list
// may take its 4/0.
TEST_F(DialogsTest, PaymentMappingIsStoredAndKeepsTheLastRows) {
  checkout->writeFile("korvanix.ini",
                      "[SwedaIF7000v1.00]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\n"
                      "BMapeamento=0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 2 3\r\n"
                      "BMapeamentoSweda=0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 4 "
                      "5 6\r\n");
  script.on(12, [](ScriptedDialog& d) {
    // The row fields stay disabled until box 1119 switches the mapping on.
    EXPECT_FALSE(d.enabled(101));
    d.click(1119);
    EXPECT_TRUE(d.enabled(181));
    d.type(101, "3");
    d.type(102, "2");
    d.type(103, "5");
    d.type(104, "4");
    d.type(105, "0");
    d.type(106, "100");  // not a printer code: the row keeps its entry
    d.click(kIdOk);
  });
  configure([](ScriptedDialog& d) {
    d.click(113);
    d.click(kIdOk);
  });
  EXPECT_TRUE(iniHas("BMapeiaModalidade=1")) << ini();
  // The last three entries were not touched in the dialog and must be written back, not dropped or
  // zeroed.
  EXPECT_TRUE(iniHas("BMapeamento=770 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 2 3"))
      << ini();
  EXPECT_TRUE(
      iniHas("BMapeamentoSweda=5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 4 5 6"))
      << ini();
}

// Saving the settings with a coupon open must leave the port open and the sale's state intact: the
// second item joins the first, 2.00 + 2.00 closes at 4.00, and a single sales document results.
TEST_F(DialogsTest, ConfiguringMidDayKeepsTheCouponGoing) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  HostItem item("X", "1", 1, 2.00, 'F');
  ASSERT_EQ(sell(item), 0);
  ASSERT_EQ(configure([](ScriptedDialog& d) { d.click(kIdOk); }), 1);
  EXPECT_TRUE(com1.isOpen());
  ASSERT_EQ(sell(item), 0) << errorText();
  ASSERT_EQ(close(HostSale(4.00, 0, {{0, 0, "", 4.00}})), 0) << errorText();
  EXPECT_EQ(simulator.count(Kind::kItem), 2u);
  EXPECT_EQ(simulator.count(Kind::kDocument, " VENDAS "), 1u);
}

}  // namespace
}  // namespace swedadrv
