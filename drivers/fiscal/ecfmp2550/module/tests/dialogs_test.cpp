// The driver's dialogs as a technician drives them, through the
// configuration entry of DriverProc, against the simulated printer.
#include <string>

#include "kx/platform/dialog.h"
#include "kx/testing/dialog_script.h"
#include "mp2550_fixture.h"

namespace mp2550drv {
namespace {

using kx::platform::kIdCancel;
using kx::platform::kIdOk;
using kx::testing::DialogScript;
using kx::testing::ScriptedDialog;

// Works the configuration dialog and the ones opened from it by control number, then checks
// korvanix.ini, the message boxes and the recorded showings. Steps are queued under a dialog's
// number and run while the configure call is in progress, so results are checked after it returns.
// Steps for an inner dialog, 5 for the information and 7 for the about box, must be queued before
// configure(), because it opens while the steps of dialog 1 are still running.
class DialogsTest : public Mp2550Test {
 protected:
  // Queues the steps for dialog 1 and opens it through the host. The result is 1 when OK closed
  // the dialog and 0 when Cancel did.
  std::int32_t configure(kx::testing::DialogSteps steps) {
    script.on(1, std::move(steps));
    return host->configure();
  }
  std::string ini() const { return checkout->readFile("korvanix.ini"); }
  // A fragment of the text is enough, but the caption must match in full.
  bool boxShown(const std::string& text, const std::string& caption) const {
    for (const auto& b : script.messageBoxes()) {
      if (b.text.find(text) != std::string::npos && b.caption == caption) return true;
    }
    return false;
  }
  DialogScript script;
};

TEST_F(DialogsTest, OkStoresThePortAt9600AndTheOptions) {
  // The stored speed, parity, data bits and stop bits all differ from the defaults, so the test
  // can tell that OK forces 9600 but keeps E,7,2.
  checkout->writeFile("korvanix.ini",
                      "[BematechFiscal3]\r\nPortaDeComunicacao=COM1:19200,E,7,2\r\n");
  ASSERT_EQ(configure([](ScriptedDialog& d) {
              EXPECT_EQ(d.title(),
                        "Configuração Impressora Fiscal Bematech MP-25/50/2000/6000 TH FI");
              EXPECT_TRUE(d.checked(105));
              EXPECT_FALSE(d.visible(102));
              EXPECT_EQ(d.text(203), "1");
              d.chooseText(101, "COM3");
              d.click(110);
              d.click(113);
              d.click(108);
              d.type(203, "21");  // outside 1..20: ignored
              d.click(kIdOk);
            }),
            1);
  EXPECT_NE(ini().find("PortaDeComunicacao=COM3:9600,E,7,2"), std::string::npos) << ini();
  // The profile written above holds the port alone, so these options come from the dialog and not
  // from the fixture's own ini, which also has Gaveta=1.
  EXPECT_NE(ini().find("Gaveta=1"), std::string::npos);
  EXPECT_NE(ini().find("GerarTrace=1"), std::string::npos);
  EXPECT_NE(ini().find("UsarApenasPadrao=1"), std::string::npos);
  EXPECT_NE(ini().find("ModPadrao=1"), std::string::npos);
  EXPECT_NE(ini().find("TestaDSR=1"), std::string::npos);
}

TEST_F(DialogsTest, DefaultsWithoutTheSection) {
  // Replaces the fixture's ini with an empty one, so what the dialog shows and then stores is the
  // driver's own defaults.
  checkout->writeFile("korvanix.ini", "");
  ASSERT_EQ(configure([](ScriptedDialog& d) {
              EXPECT_TRUE(d.checked(105));
              EXPECT_FALSE(d.checked(110));
              EXPECT_FALSE(d.checked(107));
              EXPECT_EQ(d.text(203), "1");
              d.click(kIdOk);
            }),
            1);
  EXPECT_NE(ini().find("PortaDeComunicacao=COM1:9600,N,8,1"), std::string::npos) << ini();
}

// The search tries every port on the settings in memory: the saved port
// (COM3 here) is not read back before each try, so the printer on COM1 is
// found; the profile is written only by OK.
TEST_F(DialogsTest, SearchFindsThePrinterAwayFromTheSavedPort) {
  checkout->writeFile("korvanix.ini",
                      "[BematechFiscal3]\r\nPortaDeComunicacao=COM3:9600,N,8,1\r\n");
  configure([](ScriptedDialog& d) {
    d.click(109);
    d.click(kIdCancel);
  });
  EXPECT_TRUE(boxShown("Impressora Encontrada na COM1: !", "Atenção"));
  EXPECT_NE(ini().find("PortaDeComunicacao=COM3:9600,N,8,1"), std::string::npos);
}

TEST_F(DialogsTest, SearchWithoutAPrinter) {
  // The printer sits on COM1, so a port that fails to open leaves the search with nothing to find.
  com1.setOpenError(2);
  configure([](ScriptedDialog& d) {
    d.click(109);
    d.click(kIdOk);
  });
  EXPECT_TRUE(boxShown("Impressora Não Encontrada", "Atenção"));
  // A failed search must not leave the last port tried in the settings: OK stores COM1 as it was.
  EXPECT_NE(ini().find("PortaDeComunicacao=COM1:9600,N,8,1"), std::string::npos);
}

TEST_F(DialogsTest, InformationListsThePrinter) {
  std::vector<std::string> lines;
  // The lambda fills lines by reference; that works because configure() returns after the inner
  // dialog has run.
  script.on(5, [&lines](ScriptedDialog& d) {
    lines = d.items(106);
    d.click(2);
  });
  configure([](ScriptedDialog& d) {
    d.click(106);
    d.click(kIdOk);
  });
  // Joining the rows lets one search cover the whole list and puts the full list in the failure
  // message.
  std::string all;
  for (const auto& l : lines) all += l + "|";
  for (const char* text :
       {"Versão:\t010100", "ST 1:\t0x00", "Flags Fiscais:\t0x00", "Intervenção:\t0x00 Desativada",
        "Data Atual:\t17/12/2026", "Caixa Aberto:\tNão", "T01\t18.00%", "T04\t0.00%"}) {
    EXPECT_NE(all.find(text), std::string::npos) << text << " in " << all;
  }
}

TEST_F(DialogsTest, InformationWithoutThePrinter) {
  com1.setOpenError(2);
  configure([](ScriptedDialog& d) {
    d.click(106);
    d.click(kIdOk);
  });
  EXPECT_TRUE(boxShown("Erro de Comunicação com o Dispositivo", "Erro"));
}

// The configuration entry hands the dialog all 32 bits of p1 as its
// parent, by either name of the entry.
TEST_F(DialogsTest, TheParentWindowIsTheWholeP1) {
  script.on(1, [](ScriptedDialog& d) { d.click(kIdCancel); });
  EXPECT_EQ(host->configure(0x12345678), 0);
  script.on(1, [](ScriptedDialog& d) { d.click(kIdCancel); });
  // The low 16 bits of this handle are zero, so a parent cut to 16 bits would arrive as 0 and fail
  // the check below.
  EXPECT_EQ(send(DrvFISCAL_Configura, 0x00010000), 0);
  const auto shown = script.showings(1);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0]->parent, 0x12345678u);
  EXPECT_EQ(shown[1]->parent, 0x00010000u);
}

TEST_F(DialogsTest, AboutBox) {
  script.on(7, [](ScriptedDialog& d) {
    EXPECT_EQ(d.text(101), "Versão 1.01");
    d.click(1);
  });
  configure([](ScriptedDialog& d) {
    d.click(901);
    d.click(kIdOk);
  });
  // The version check sits inside the steps of dialog 7 and is skipped if that dialog does not
  // open. Counting the dialogs keeps the test from passing in that case.
  ASSERT_GE(script.dialogs().size(), 2u);
}

}  // namespace
}  // namespace mp2550drv
