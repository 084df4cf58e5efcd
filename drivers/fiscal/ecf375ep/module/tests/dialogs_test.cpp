// The configuration dialog (1) with the receipts dialog (11) and the about
// box (7), run under a DialogScript as the front-end opens them.
#include <optional>
#include <string>

#include "dataregis_fixture.h"
#include "kx/platform/dialog.h"
#include "kx/platform/profile.h"
#include "kx/testing/dialog_script.h"

namespace dataregisdrv {
namespace {

using kx::platform::kIdCancel;
using kx::platform::kIdOk;
using kx::testing::DialogScript;
using kx::testing::ScriptedDialog;

// Runs the module's dialogs from scripts that click and type by control number, then checks the
// settings stored in korvanix.ini. A script is registered under its dialog number before the
// dialog opens, and the module's configure call then plays it. Nested dialogs need their scripts
// in place first, since they open while the configuration script is still running. The checks
// cover edited settings, a refused value, cancelling, the printer search and a configuration made
// during an open coupon.
constexpr std::int32_t kConfig = 1;
constexpr std::int32_t kAbout = 7;
constexpr std::int32_t kReceipts = 11;

class DialogsTest : public DataregisTest {
 protected:
  // Returns nullopt for a missing key and an empty string for a key stored empty. The default text
  // makes the difference, so it must never be a value the driver could store.
  std::optional<std::string> stored(const std::string& key) const {
    constexpr const char* kAbsent = "<no such key>";
    char value[256] = {};
    kx::platform::getPrivateProfileString("DataregisFiscal4", key.c_str(), kAbsent, value,
                                          sizeof value,
                                          checkout->windowsPath("korvanix.ini").c_str());
    if (std::string(value) == kAbsent) return std::nullopt;
    return std::string(value);
  }
  // Registers the steps for the configuration dialog and opens it. The result is 1 when the script
  // ends with OK and 0 when it ends with Cancel.
  std::int32_t configure(kx::testing::DialogSteps steps) {
    script.on(kConfig, std::move(steps));
    return static_cast<std::int32_t>(host->configure());
  }

  DialogScript script;
};

// The drawer box 110 is clicked off and on again, so it ends as it began and Gaveta stays 1. Box
// 107 is clicked only after that, because it is disabled while the drawer is off.
TEST_F(DialogsTest, ShowsTheStoredSettingsAndOkStoresTheEditedOnes) {
  bool drawerShown = false;
  bool invertedEnabled = false;
  std::string timeOut;
  // These edits belong to the receipts dialog but are checked in the file at the end, after OK in
  // both dialogs: its three controls become TipoVinculado, TituloVinculado and
  // ModalidadeVinculado.
  script.on(kReceipts, [](ScriptedDialog& d) {
    d.click(103);
    d.type(203, "12");
    d.type(205, "34");
    d.click(kIdOk);
  });
  script.on(kAbout, [](ScriptedDialog& d) { d.click(kIdOk); });
  EXPECT_EQ(configure([&](ScriptedDialog& d) {
              drawerShown = d.checked(110);
              invertedEnabled = d.enabled(107);
              timeOut = d.text(104);
              EXPECT_TRUE(d.checked(105)) << "Cheque defaults to on";
              EXPECT_TRUE(d.checked(106)) << "UsaEAN defaults to on";
              d.click(110);
              EXPECT_FALSE(d.enabled(107)) << "no drawer, no inverted signal";
              d.click(110);
              d.click(107);
              d.click(112);
              d.type(104, "300");
              d.click(108);
              d.click(901);
              d.click(kIdOk);
            }),
            1);
  EXPECT_TRUE(drawerShown);
  EXPECT_TRUE(invertedEnabled);
  // The fixture's settings give no TimeOut, so the 150 shown here is the driver's default.
  EXPECT_EQ(timeOut, "150");
  EXPECT_EQ(stored("Gaveta"), "1");
  EXPECT_EQ(stored("GavetaInvertida"), "1");
  EXPECT_EQ(stored("GerarTrace"), "1");
  EXPECT_EQ(stored("TimeOut"), "300");
  EXPECT_EQ(stored("TipoVinculado"), "2");
  EXPECT_EQ(stored("TituloVinculado"), "12");
  EXPECT_EQ(stored("ModalidadeVinculado"), "34");
}

// OK with a pause of 0 still closes the dialog with 1, but 150 is what gets stored. The second run
// types a valid 900 and cancels, which shows that leaving with Cancel writes nothing.
TEST_F(DialogsTest, AZeroPauseIsNotTakenAndCancelStoresNothing) {
  EXPECT_EQ(configure([](ScriptedDialog& d) {
              d.type(104, "0");
              d.click(kIdOk);
            }),
            1);
  EXPECT_EQ(stored("TimeOut"), "150");
  EXPECT_EQ(configure([](ScriptedDialog& d) {
              d.type(104, "900");
              d.click(kIdCancel);
            }),
            0);
  EXPECT_EQ(stored("TimeOut"), "150");
}

TEST_F(DialogsTest, TheSearchFindsThePrinterAndKeepsItsPort) {
  // The file names COM5 while the simulated printer answers on COM1, so finding COM1 proves that
  // the search looked beyond the configured port.
  checkout->writeFile("korvanix.ini",
                      "[DataregisFiscal4]\r\nPortaDeComunicacao=COM5:9600,N,8,1\r\n");
  std::string combo;
  EXPECT_EQ(configure([&](ScriptedDialog& d) {
              d.click(103);
              // Read after the search and before OK, to show that the search itself moves the
              // selection; OK then stores it with the line settings 9600,N,8,1.
              combo = d.text(101);
              d.click(kIdOk);
            }),
            1);
  ASSERT_FALSE(script.messageBoxes().empty());
  EXPECT_EQ(script.messageBoxes().back().text, "Impressora Encontrada na COM1: !");
  EXPECT_EQ(script.messageBoxes().back().caption, "Atenção");
  EXPECT_EQ(combo, "COM1");
  EXPECT_EQ(stored("PortaDeComunicacao"), "COM1:9600,N,8,1");
}

// A failed search only reports its message. The selection stays on COM5, and OK stores that port
// unchanged.
TEST_F(DialogsTest, TheSearchWithoutAPrinterKeepsThePortChosen) {
  com1.setOpenError(2);  // no printer on any port
  checkout->writeFile("korvanix.ini",
                      "[DataregisFiscal4]\r\nPortaDeComunicacao=COM5:9600,N,8,1\r\n");
  EXPECT_EQ(configure([&](ScriptedDialog& d) {
              d.click(103);
              d.click(kIdOk);
            }),
            1);
  ASSERT_FALSE(script.messageBoxes().empty());
  EXPECT_EQ(script.messageBoxes().back().text,
            "Impressora Não Encontrada. Verifique se o Equipamento EstaLigado e Conectado "
            "Corretamente");
  EXPECT_EQ(stored("PortaDeComunicacao"), "COM5:9600,N,8,1");
}

// Opening the dialog and pressing OK must not reset the driver's running state. The item sold
// before it still counts, giving 2 items, and the close for 2.00 + 4.00 = 6.00 is accepted.
TEST_F(DialogsTest, ConfiguringMidDayKeepsTheDayAndTheOpenCoupon) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  ASSERT_EQ(sell(HostItem("PAO", "1", 1, 2.00, '1')), 0);
  EXPECT_EQ(configure([](ScriptedDialog& d) { d.click(kIdOk); }), 1);
  ASSERT_EQ(sell(HostItem("LEITE", "2", 1, 4.00, '1')), 0) << errorText();
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 2);
  ASSERT_EQ(close(HostSale(6.00, 0, {{1, 0, "DINHEIRO", 6.00}})), 0) << errorText();
  EXPECT_TRUE(dayOpenInDevstat());
}

}  // namespace
}  // namespace dataregisdrv
