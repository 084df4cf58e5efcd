// The driver's dialogs as a technician drives them, through the
// configuration entry of DriverProc, against the simulated printer.
#include <string>

#include "kx/platform/dialog.h"
#include "kx/testing/config_dialog_test.h"
#include "kx/testing/dialog_script.h"
#include "st100_fixture.h"

namespace st100drv {
namespace {

using kx::platform::kIdCancel;
using kx::platform::kIdOk;
using kx::testing::ScriptedDialog;

// Plays the technician on the configuration dialog and checks what the driver stored, showed or
// sent. configure() takes a script for the main dialog and answers 1 after OK and 0 after Cancel.
// Dialogs opened from it are scripted through script.on() or script.onModeless(), which must be
// registered before configure(), since they run inside that call. Results are read afterwards from
// ini(), boxShown() and the simulator, and the port's state shows whether a dialog released it.
class DialogsTest : public kx::testing::ConfigDialogTest<St100Test> {};

TEST_F(DialogsTest, OkStoresTheControls) {
  ASSERT_EQ(configure([](ScriptedDialog& d) {
              EXPECT_EQ(d.title(), "Configuração da Impressora Fiscal IF ST100/1000");
              EXPECT_TRUE(d.checked(110));
              EXPECT_TRUE(d.checked(115));
              EXPECT_EQ(d.items(105).size(), 4u);
              EXPECT_EQ(d.selection(105), 0);
              EXPECT_EQ(d.text(111), "30");
              // The speed list starts at 9600, and its fourth entry, index 3, is 57600. The
              // time-out is typed in seconds and stored in milliseconds, 45 becoming 45000.
              d.choose(105, 3);
              d.click(112);
              d.click(107);
              d.click(114);
              d.click(401);
              d.type(111, "45");
              d.click(kIdOk);
            }),
            1);
  EXPECT_NE(ini().find("PortaDeComunicacao=COM1:57600,N,8,1"), std::string::npos) << ini();
  EXPECT_NE(ini().find("Invertida=1"), std::string::npos);
  EXPECT_NE(ini().find("VendeEAN=1"), std::string::npos);
  EXPECT_NE(ini().find("SemDesconto=1"), std::string::npos);
  EXPECT_NE(ini().find("GerarTrace=1"), std::string::npos);
  EXPECT_NE(ini().find("TimeOutRX=45000"), std::string::npos);
}

// OK sets the port and the speed; parity, data and stop bits stay.
class ParityDialogsTest : public DialogsTest {
 protected:
  std::string setupIni() const override {
    return "[SwedaST100]\r\nPortaDeComunicacao=COM1:9600,E,7,2\r\n";
  }
};

// Starting from E,7,2 tells kept settings from defaults: entry 1 changes 9600 to 19200, and a
// rebuilt N,8,1 would fail here.
TEST_F(ParityDialogsTest, OkKeepsParityDataAndStopBits) {
  ASSERT_EQ(configure([](ScriptedDialog& d) {
              d.choose(105, 1);
              d.click(kIdOk);
            }),
            1);
  EXPECT_NE(ini().find("PortaDeComunicacao=COM1:19200,E,7,2"), std::string::npos) << ini();
}

// Zero is not stored as a time-out of 0 ms: OK goes through and the former 30000 stays.
TEST_F(DialogsTest, ZeroSecondsLeavesTheTimeOut) {
  configure([](ScriptedDialog& d) {
    d.type(111, "0");
    d.click(kIdOk);
  });
  EXPECT_NE(ini().find("TimeOutRX=30000"), std::string::npos);
}

TEST_F(DialogsTest, CancelKeepsTheSettings) {
  EXPECT_EQ(configure([](ScriptedDialog& d) {
              d.click(112);
              d.click(kIdCancel);
            }),
            0);
  EXPECT_EQ(ini().find("Invertida=1"), std::string::npos);
}

TEST_F(DialogsTest, SearchFindsThePrinter) {
  configure([](ScriptedDialog& d) {
    d.click(109);
    d.click(kIdOk);
  });
  EXPECT_TRUE(boxShown("ECF encontrada em COM1:9600,N,8,1", "Mensagem"));
  // The search opens the port for its tries and must release it again, as no abre() came before.
  EXPECT_FALSE(com1.isOpen());
}

TEST_F(DialogsTest, SearchWithoutAnswerKeepsTheSettings) {
  // Silences up to 1000 runs of command 34, more than the search makes, so no speed gets an
  // answer.
  simulator.inject({sim::FaultKind::kSilence, 34, 1, 1000});
  configure([](ScriptedDialog& d) {
    // Choosing 19200 before the search makes the final check telling: the technician's choice must
    // survive, not the speed tried last or the one in the file.
    d.choose(105, 1);
    d.click(109);
    d.click(kIdOk);
  });
  EXPECT_TRUE(boxShown("ECF não encotrado!", "Mensagem"));
  // Every speed of COM1 was tried, with one try each.
  EXPECT_EQ(simulator.requests().size(), 4u);
  EXPECT_NE(ini().find("PortaDeComunicacao=COM1:19200,N,8,1"), std::string::npos) << ini();
}

// The search shows its window while it tries the ports; Cancelar stops it
// before the next try and keeps the former settings.
TEST_F(DialogsTest, SearchWindowCancelStopsTheSearch) {
  simulator.inject({sim::FaultKind::kSilence, 34, 1, 1000});
  std::string title;
  // The script runs again at each pump of the search window. The title is taken at the first and
  // Cancel comes at the second, by which time one request has gone out.
  script.onModeless(4, [&title](ScriptedDialog& d, int pump) {
    if (pump == 1) title = d.title();
    if (pump == 2) d.click(kIdCancel);
  });
  configure([](ScriptedDialog& d) {
    d.click(109);
    d.click(kIdOk);
  });
  EXPECT_EQ(title, "Procurando ECF...");
  // One speed of COM1 tried before Cancelar.
  EXPECT_EQ(simulator.requests().size(), 1u);
  EXPECT_TRUE(boxShown("ECF não encotrado!", "Mensagem"));
  EXPECT_NE(ini().find("PortaDeComunicacao=COM1:9600,N,8,1"), std::string::npos) << ini();
}

TEST_F(DialogsTest, AboutBox) {
  bool shown = false;
  // The flag stays false if dialog 7 never opens, so the last check covers both the opening and
  // the text.
  script.on(7, [&shown](ScriptedDialog& d) {
    shown = d.text(100) == "Device Driver Impressora Fiscal Sweda IF ST100/ST1000";
    d.click(1);
  });
  configure([](ScriptedDialog& d) {
    d.click(901);
    d.click(kIdOk);
  });
  EXPECT_TRUE(shown);
}

TEST_F(DialogsTest, InformationListsThePrinter) {
  std::vector<std::string> lines;
  script.on(5, [&lines](ScriptedDialog& d) {
    // Copied out before the click that ends the dialog, because the checks run after configure()
    // has returned.
    lines = d.items(206);
    d.click(2);
  });
  configure([](ScriptedDialog& d) {
    d.click(206);
    d.click(kIdOk);
  });
  // Looks for a part of a line, so the checks can leave out padding. The Marca check includes its
  // leading spaces and so covers the alignment too.
  auto has = [&lines](const std::string& text) {
    for (const auto& l : lines) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(has("                         Marca\tSWEDA"));
  EXPECT_TRUE(has("Modelo\tIF ST100"));
  EXPECT_TRUE(has("NSerie\tSW0000012345"));
  EXPECT_TRUE(has("V.Firmware\t01.00.05"));
  // A status byte is listed in hex with its character behind it: 0x42 is B.
  EXPECT_TRUE(has("Estado Atual\t42 (B)"));
  EXPECT_TRUE(has("Tipo Doc.\t41 (A)"));
  EXPECT_TRUE(has("Sinais\t80 80 30 30 30"));
  EXPECT_TRUE(has("01\t18.00%"));
  EXPECT_TRUE(has("03\t7.00%"));
  EXPECT_TRUE(has("Data Redução Z"));
  EXPECT_FALSE(com1.isOpen());
}

TEST_F(DialogsTest, InformationFailureShowsTheError) {
  // The fault starts at the second run of command 34, so the first read succeeds and the failure
  // comes after the work has begun.
  simulator.inject({sim::FaultKind::kCode, 34, 2, 100, 29});
  bool opened = false;
  script.on(5, [&opened](ScriptedDialog&) { opened = true; });
  configure([](ScriptedDialog& d) {
    d.click(206);
    d.click(kIdOk);
  });
  EXPECT_TRUE(boxShown("Erro Sweda 29: O comando não foi reconhecido!", "Mensagem"));
  // The list closed itself on the failed read: the technician never got it.
  EXPECT_FALSE(opened);
  EXPECT_FALSE(com1.isOpen());
}

// A mapped modality and subtype goes to its method; the mapping is kept by
// dialog 1's OK.
TEST_F(DialogsTest, PaymentMappingSendsToTheMappedMethod) {
  // Each row is modality, subtype and printer method: 2 and 3 go to 5, 2 and 0 go to 9.
  script.on(12, [](ScriptedDialog& d) {
    d.click(1119);
    d.type(101, "2");
    d.type(102, "3");
    d.type(103, "5");
    d.type(104, "2");
    d.type(105, "0");
    d.type(106, "9");
    d.click(kIdOk);
  });
  configure([](ScriptedDialog& d) {
    d.click(113);
    d.click(kIdOk);
  });
  EXPECT_NE(ini().find("BMapeiaModalidade=1"), std::string::npos);
  // Modality and subtype are packed as modality * 256 + subtype: 2 * 256 + 3 = 515 and 2 * 256 + 0
  // = 512. The methods stand in the same order under the second key.
  EXPECT_NE(ini().find("BMapeamento=515 512 0"), std::string::npos) << ini();
  EXPECT_NE(ini().find("BMapeamentoSweda=5 9 0"), std::string::npos);

  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(openCoupon(), 0);
  ASSERT_EQ(sell(HostItem("X", "1", 1, 5.00, 'F')), 0);
  // Five payments of 1.00 make up the 5.00 sold, one for each way of finding a method. Subtype 7
  // has no row of its own and takes method 5 from the first row of modality 2.
  HostSale sale(
      5.00, 0,
      {{2, 3, "", 1.00}, {2, 0, "", 1.00}, {2, 7, "", 1.00}, {3, 0, "", 1.00}, {0, 4, "", 1.00}});
  ASSERT_EQ(close(sale), 0) << errorText() << journal();
  const auto payments = requestsOf(6);
  ASSERT_EQ(payments.size(), 5u);
  EXPECT_EQ(payments[0], "5|1,00");  // modality and subtype
  EXPECT_EQ(payments[1], "9|1,00");
  EXPECT_EQ(payments[2], "5|1,00");  // the modality's first row
  EXPECT_EQ(payments[3], "4|1,00");  // no row: modality + 1
  EXPECT_EQ(payments[4], "1|1,00");  // money
}

TEST_F(DialogsTest, ConfiguringMidDayKeepsTheDayGoing) {
  // Opened twice so that the count shows: after the dialog, one DrvFISCAL_Fecha must still leave
  // the port open. Had OK reset the count to one, that call would close it.
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0);
  ASSERT_EQ(openCoupon(), 0);
  HostItem item("X", "1", 1, 2.00, 'F');
  ASSERT_EQ(sell(item), 0);
  ASSERT_EQ(configure([](ScriptedDialog& d) { d.click(kIdOk); }), 1);
  EXPECT_TRUE(com1.isOpen());
  // Sold with no new abre() or coupon, so the open coupon must have outlived the dialog: both
  // items end up in one CUPOM.
  ASSERT_EQ(sell(item), 0) << errorText();
  HostSale sale(4.00, 0, {{0, 0, "", 4.00}});
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("ITEM"), 2u);
  EXPECT_EQ(simulator.journalCount("CUPOM"), 1u);
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
  EXPECT_TRUE(com1.isOpen());
}

}  // namespace
}  // namespace st100drv
