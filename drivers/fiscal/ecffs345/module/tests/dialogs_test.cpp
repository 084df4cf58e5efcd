// The driver's dialogs as a technician drives them, through the
// configuration entry of DriverProc, against the simulated printer.
#include <string>

#include "fs345_fixture.h"
#include "kx/platform/dialog.h"
#include "kx/testing/config_dialog_test.h"
#include "kx/testing/dialog_script.h"

namespace fs345drv {
namespace {

using kx::platform::kIdOk;
using kx::testing::ScriptedDialog;

class DialogsTest : public kx::testing::ConfigDialogTest<Fs345Test> {
 protected:
  // The options go on to the simulator, so a derived fixture can run the same dialogs against a
  // differently equipped printer.
  explicit DialogsTest(sim::Options options = {}) : ConfigDialogTest(std::move(options)) {}
};

TEST_F(DialogsTest, OkStoresTheCheckBoxes) {
  ASSERT_EQ(configure([](ScriptedDialog& d) {
              EXPECT_TRUE(d.checked(110));  // Gaveta=1 in the setup
              EXPECT_FALSE(d.visible(113));
              EXPECT_FALSE(d.visible(103));
              d.click(112);
              d.click(107);
              d.click(114);
              d.click(kIdOk);
            }),
            1);
  EXPECT_NE(ini().find("Invertida=1"), std::string::npos);
  EXPECT_NE(ini().find("VendeEAN=1"), std::string::npos);
  EXPECT_NE(ini().find("GerarTrace=1"), std::string::npos);
  // Nothing above touches the payment forms and setupIni() has no such key: OK alone writes this
  // list.
  EXPECT_NE(ini().find("FormasPgto=0 256 512 768 1024"), std::string::npos);
}

TEST_F(DialogsTest, SearchFindsThePrinter) {
  configure([](ScriptedDialog& d) {
    d.click(109);
    d.click(kIdOk);
  });
  EXPECT_TRUE(boxShown("Impressora Encontrada em COM1: !", "Impressora Ok"));
}

TEST_F(DialogsTest, ReceiptsDialogStoresTheChoice) {
  // Registered before configure(), because dialog 11 opens from the click on 208 while configure()
  // is still running.
  script.on(11, [](ScriptedDialog& d) {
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
  // Filled while dialog 5 is up and checked after configure() returns, so it must live outside
  // both scripts.
  std::vector<std::string> lines;
  script.on(5, [&lines](ScriptedDialog& d) {
    lines = d.items(106);
    d.click(2);
  });
  configure([](ScriptedDialog& d) {
    d.click(106);
    d.click(kIdOk);
  });
  // Matches part of a row, so the expectations need not repeat the whole text.
  auto has = [&lines](const std::string& text) {
    for (const auto& l : lines) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(has("DA345001"));
  EXPECT_TRUE(has("COO Atual:\t000120"));
  EXPECT_TRUE(has(" TA:\t18.00%"));
  EXPECT_TRUE(has("BaudRate:\t9"));
  // The host never opened the driver here, so the port must not stay open after the dialog has
  // read the printer.
  EXPECT_FALSE(com1.isOpen());
}

TEST_F(DialogsTest, ClockTurnsDaylightSavingOnAndOff) {
  script.on(10, [](ScriptedDialog& d) {
    // Only hours and minutes are compared, since the seconds may move on while the dialog is being
    // set up.
    EXPECT_EQ(d.text(104).substr(0, 6), "10:00:");
    EXPECT_EQ(d.text(105), "Ativar &Horário de Verão");
    d.click(105);
    EXPECT_EQ(d.text(105), "Desativar &Horário de Verão");
    d.click(1);
  });
  configure([](ScriptedDialog& d) {
    d.click(104);
    d.click(kIdOk);
  });
  // Index 5 is kDaylightByte of the configuration block; the single click on 105 must leave it at
  // '1' in the printer itself.
  EXPECT_EQ(simulator.config()[5], '1');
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
  // Stops the test here when no request was sent, as back() on an empty vector is undefined.
  ASSERT_EQ(requestsOf(209).size(), 1u);
  // The typed yyyymmdd dates go out as ddmmyy after the 'x': 20261101 becomes 011126 and 20261130
  // becomes 301126.
  EXPECT_EQ(requestsOf(209).back(), "x011126301126");
}

// Dialog 20 is in the template but hidden: the dialog cannot reach it.
TEST_F(DialogsTest, PaymentMappingIsNotReachable) {
  configure([](ScriptedDialog& d) {
    EXPECT_FALSE(d.visible(113));
    EXPECT_FALSE(d.enabled(113));
    d.click(kIdOk);
  });
  EXPECT_TRUE(script.showings(20).empty());
}

TEST_F(DialogsTest, ConfiguringMidDayKeepsTheDayGoing) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0);
  ASSERT_EQ(openCoupon(), 0);
  HostItem item("X", "1", 1, 2.00, '1');
  ASSERT_EQ(sell(item), 0);
  // The dialog runs with a coupon open and one item sold; the next sale follows without another
  // abre() or openCoupon().
  ASSERT_EQ(configure([](ScriptedDialog& d) { d.click(kIdOk); }), 1);
  EXPECT_TRUE(com1.isOpen());
  ASSERT_EQ(sell(item), 0) << errorText();
  // Two items of 2.00, one sold on each side of the dialog, make the 4.00 that the single payment
  // covers.
  HostSale sale(4.00, 0, {{0, 0, "", 4.00}});
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("ITEM"), 2u);
}

class MfdDialogsTest : public DialogsTest {
 protected:
  MfdDialogsTest() : DialogsTest(mfd()) {}
  // Static because it runs to build the base class argument, before the object exists.
  static sim::Options mfd() {
    sim::Options o;
    o.mfd = true;
    return o;
  }
};

TEST_F(MfdDialogsTest, SearchStopsAtAnMfdPrinter) {
  configure([](ScriptedDialog& d) {
    d.click(109);
    d.click(kIdOk);
  });
  EXPECT_TRUE(boxShown("Modelo de ECF com MFD não suportado por este Driver!", "Atenção"));
  // The port is still the one from setupIni(), even though OK was clicked after the refused
  // search.
  EXPECT_NE(ini().find("PortaDeComunicacao=COM1:9600,N,8,1"), std::string::npos);
}

}  // namespace
}  // namespace fs345drv
