// The driver's dialogs as a technician drives them, through the
// configuration entry of DriverProc, against the simulated printer.
#include <string>

#include "elgin_fixture.h"
#include "kx/platform/dialog.h"
#include "kx/testing/config_dialog_test.h"
#include "kx/testing/dialog_script.h"

namespace elgindrv {
namespace {

using kx::platform::kIdCancel;
using kx::platform::kIdOk;
using kx::testing::ScriptedDialog;

// configure() runs the settings dialog with the given steps. Dialogs opened from it take their
// steps from script.on(), which must be called first because they open and close while configure()
// is still running.
class DialogsTest : public kx::testing::ConfigDialogTest<ElginTest> {};

TEST_F(DialogsTest, OkStoresTheCheckBoxes) {
  ASSERT_EQ(configure([](ScriptedDialog& d) {
              // These boxes are already ticked before any click, with no key for them in the setup
              // text.
              EXPECT_TRUE(d.checked(110));
              EXPECT_TRUE(d.checked(105));
              EXPECT_TRUE(d.checked(114));
              d.click(112);
              d.click(107);
              d.click(115);
              d.click(103);
              d.click(kIdOk);
            }),
            1);
  // Four boxes are clicked but five keys are checked: OK also writes a setting nobody touched.
  EXPECT_NE(ini().find("Invertida=1"), std::string::npos);
  EXPECT_NE(ini().find("VendeEAN=1"), std::string::npos);
  EXPECT_NE(ini().find("SemDesconto=1"), std::string::npos);
  EXPECT_NE(ini().find("GerarTrace=1"), std::string::npos);
  EXPECT_NE(ini().find("VerificaDSR=1"), std::string::npos);
}

TEST_F(DialogsTest, SearchAsksFirstThenFindsThePrinter) {
  configure([](ScriptedDialog& d) {
    d.click(109);
    d.click(kIdOk);
  });
  EXPECT_TRUE(boxShown("Antes de Iniciar a Procura", "Atenção"));
  // The second box names the port on which the simulator answered.
  EXPECT_TRUE(boxShown("Impressora Encontrada em COM1: !", "Impressora Ok"));
}

TEST_F(DialogsTest, ReceiptsDialogStoresTheChoice) {
  script.on(11, [](ScriptedDialog& d) {
    // Choice 102 is the one set at first. Picking 101 must change the stored value, so the test
    // cannot pass on the default.
    EXPECT_TRUE(d.checked(102));
    d.click(101);
    d.click(kIdOk);
  });
  configure([](ScriptedDialog& d) {
    d.click(208);
    d.click(kIdOk);
  });
  EXPECT_NE(ini().find("TipoVinculado=0"), std::string::npos);
}

TEST_F(DialogsTest, InformationListsThePrinter) {
  std::vector<std::string> lines;
  script.on(5, [&lines](ScriptedDialog& d) {
    // The list is copied out while the dialog is open, and the checks run after it has closed.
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
  EXPECT_TRUE(has("Modelo:\tECF3002"));
  EXPECT_TRUE(has("N.Serie:\tMC3002000417"));
  EXPECT_TRUE(has("H.Verão:\tDesativado"));
  EXPECT_TRUE(has("Status:\t00h 00h 00h 04h 00h"));
  // The dialog shows the rate the printer holds in slot 0, unlike DrvFISCAL_LeAliquota, which
  // answers 0 for that slot.
  EXPECT_TRUE(has(" T00:\t18.00% (ISS)"));
  EXPECT_TRUE(has(" T01:\t12.00%"));
  // The test never calls abre(), so the dialog opened the port for itself and has to close it
  // again.
  EXPECT_FALSE(com1.isOpen());
}

TEST_F(DialogsTest, ClockTurnsDaylightSavingOn) {
  script.on(10, [](ScriptedDialog& d) {
    // The caption names what the next click will do, so it changes once the switch has worked. A
    // second click would turn daylight saving off again.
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
}

TEST_F(DialogsTest, MemoryReadingWithTheDatesTyped) {
  script.on(8, [](ScriptedDialog& d) {
    d.type(102, "20261101");
    d.type(104, "20261130");
    d.click(kIdOk);
  });
  configure([](ScriptedDialog& d) {
    d.click(102);
    d.click(kIdOk);
  });
  ASSERT_EQ(requestsOf(17).size(), 1u);
  // Typed as year, month, day and sent as day, month, two-digit year: 20261101 becomes 011126.
  EXPECT_EQ(requestsOf(17).back(), "011126301126");
}

// A mapped modality and subtype goes to its register; the mapping is kept
// by dialog 1's OK.
TEST_F(DialogsTest, PaymentMappingSendsToTheMappedRegister) {
  script.on(12, [](ScriptedDialog& d) {
    // The first row maps modality 2, subtype 3 to register 5. The pair is stored as one number, 2
    // x 256 + 3 = 515, and the register under the second key. The refused second row stays 0 in
    // both.
    d.click(1119);
    d.type(101, "2");
    d.type(102, "3");
    d.type(103, "5");
    d.type(104, "1");
    d.type(105, "0");
    d.type(106, "99");  // not a register: the row keeps its entry
    d.click(kIdOk);
  });
  configure([](ScriptedDialog& d) {
    d.click(113);
    d.click(kIdOk);
  });
  EXPECT_NE(ini().find("BMapeiaModalidade=1"), std::string::npos);
  EXPECT_NE(ini().find("BMapeamento=515 0 0"), std::string::npos);
  EXPECT_NE(ini().find("BMapeamentoPRO=5 0 0"), std::string::npos);

  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(openCoupon(), 0);
  HostItem item("X", "1", 1, 4.00, 'F');
  ASSERT_EQ(sell(item), 0);
  // One payment for each way of finding a register: an exact match, a known modality with an
  // unmapped subtype, and a modality with no entry.
  HostSale sale(4.00, 0, {{2, 3, "", 1.00}, {2, 7, "", 1.00}, {3, 0, "", 2.00}});
  ASSERT_EQ(close(sale), 0) << errorText() << journal();
  const auto payments = requestsOf(7);
  ASSERT_EQ(payments.size(), 3u);
  EXPECT_EQ(payments[0].substr(0, 2), "05");
  EXPECT_EQ(payments[1].substr(0, 2), "05");  // the modality's first entry
  EXPECT_EQ(payments[2].substr(0, 2), "04");  // none: modality + 1
}

TEST_F(DialogsTest, WithoutMappingTheModalityIsTheRegister) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(openCoupon(), 0);
  HostItem item("X", "1", 1, 4.00, 'F');
  ASSERT_EQ(sell(item), 0);
  HostSale sale(4.00, 0, {{2, 3, "", 4.00}});
  ASSERT_EQ(close(sale), 0) << errorText();
  // With mapping off, modality 2 goes to register 02 as it is. The step up by one applies only
  // while mapping is on.
  EXPECT_EQ(requestsOf(7).back().substr(0, 2), "02");
}

TEST_F(DialogsTest, ConfiguringMidDayKeepsTheDayGoing) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0);
  ASSERT_EQ(openCoupon(), 0);
  HostItem item("X", "1", 1, 2.00, '1');
  ASSERT_EQ(sell(item), 0);
  // The dialog is opened and confirmed in the middle of a coupon. The port must be open afterwards
  // and the driver must still know the item already sold, or the close for 2 x 2.00 = 4.00 would
  // fail.
  ASSERT_EQ(configure([](ScriptedDialog& d) { d.click(kIdOk); }), 1);
  EXPECT_TRUE(com1.isOpen());
  ASSERT_EQ(sell(item), 0) << errorText();
  HostSale sale(4.00, 0, {{0, 0, "", 4.00}});
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("ITEM"), 2u);
  EXPECT_EQ(simulator.journalCount("CUPOM"), 1u);
}

TEST_F(DialogsTest, CancelKeepsTheSettings) {
  configure([](ScriptedDialog& d) {
    // The same click that stores Invertida=1 when OK follows, so its absence shows that Cancel
    // dropped the change.
    d.click(112);
    d.click(kIdCancel);
  });
  EXPECT_EQ(ini().find("Invertida=1"), std::string::npos);
}

}  // namespace
}  // namespace elgindrv
