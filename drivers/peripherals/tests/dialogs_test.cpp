// The drivers' configuration dialogs through DM_CONFIGURE, answered by a
// dialog script: the Filizola search, the Toledo protocol rules and the
// settings each dialog writes.
#include "driver_fixture.h"
#include "kx/peripherals/balanca.h"
#include "kx/testing/dialog_script.h"
#include "kx/testing/scale_devices.h"

namespace peripherals_test {
namespace {

using kx::testing::DialogScript;
using kx::testing::FilizolaScale;
using kx::testing::ScriptedDialog;
namespace platform = kx::platform;

// Control ids in the drivers' dialogs. The port, baud, parity and data bits combos have the same
// ids in the Filizola and Toledo dialogs, so both groups of tests use them.
constexpr std::int32_t kPortCombo = 101;
constexpr std::int32_t kBaudCombo = 102;
constexpr std::int32_t kParityCombo = 103;
constexpr std::int32_t kDataBitsCombo = 104;
constexpr std::int32_t kSearchButton = 120;
constexpr std::int32_t kMf30Radio = 111;

// Matches anywhere in the text, and the line may go on after the part: "Modelo=1" would also be
// found in "Modelo=12".
bool holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// COM1 is in use, COM2 has nothing on it, the scale is on COM3 and answers
// only at 4800 baud; COM4 to COM8 do not exist.
class ScaleSearchTest : public DriverTest {
 protected:
  // The devices are set up before the driver starts. The stored port and model, COM1 and 2, both
  // differ from what a search finds, COM3 and 1, so a test can tell a kept setting from a found
  // one.
  void SetUp() override {
    com1.setOpenError(5);
    scale.setLineCheck([this] { return com3.config().baudRate == 4800; });
    scale.setReading("01500");
    start("scalefz", "[FilizolaCaixa]\r\nPortaDeComunicacao=COM1:2400,N,8,1\r\nModelo=2\r\n",
          "BalancaDeCaixa");
  }
  std::string ini() const { return checkout->readFile("korvanix.ini"); }

  kx::testing::FakeSerialPort com1{1};
  kx::testing::FakeSerialPort com2{2};
  // Declared before the scale, which is constructed on this port.
  kx::testing::FakeSerialPort com3{3};
  FilizolaScale scale{com3, FilizolaScale::Model::kBp15};
};

// COM1 fails to open and COM2 stays silent, so the search goes on to COM3, where the scale answers
// at 4800 baud only. The five characters "01500" mean model 1, which replaces the stored 2. The
// Abre at the end needs no restart: OK changes the running driver as well as the ini.
TEST_F(ScaleSearchTest, SearchFindsTheScaleOnCom3At4800AndOkKeepsIt) {
  DialogScript script;
  script.on(1, [](ScriptedDialog& d) {
    d.click(kSearchButton);
    EXPECT_EQ(d.text(kPortCombo), "COM3");
    EXPECT_EQ(d.text(kBaudCombo), "4800");
    d.click(platform::kIdOk);
  });
  script.onModeless(4, [](ScriptedDialog& d, int pump) {
    if (pump == 1) {
      EXPECT_EQ(d.title(), "Procurando Balança...");
    }
  });
  EXPECT_EQ(host->configure(), 1);
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  EXPECT_EQ(script.messageBoxes()[0].text, "Balança Encontrada em COM3:4800,N,8,1 !");
  EXPECT_EQ(script.messageBoxes()[0].caption, "Filizola");
  EXPECT_TRUE(holds(ini(), "PortaDeComunicacao=COM3:4800,N,8,1")) << ini();
  EXPECT_TRUE(holds(ini(), "Modelo=1")) << ini();
  EXPECT_EQ(send(DrvBALANCA_Abre), 0);
  EXPECT_TRUE(com3.isOpen());
  send(DrvBALANCA_Fecha);
}

// The search works on the dialog's copy: cancelling the dialog leaves the
// driver's port as it was, for DrvBALANCA_Abre and DM_INSTALL alike. A
// cancelled search does not hinder the next one.
TEST_F(ScaleSearchTest, CancelledSearchAndCancelledDialogChangeNothing) {
  DialogScript script;
  script.on(1, [](ScriptedDialog& d) {
    d.click(kSearchButton);  // cancelled
    EXPECT_EQ(d.text(kPortCombo), "COM1");
    d.click(kSearchButton);  // found
    EXPECT_EQ(d.text(kPortCombo), "COM3");
    d.click(platform::kIdCancel);
  });
  // The two handlers for dialog 4 serve the two searches in turn. The first lets the search run
  // for a while and cancels it on the third pump; the second does nothing, so that search runs
  // until it finds the scale.
  script.onModeless(4, [](ScriptedDialog& d, int pump) {
    if (pump == 3) {
      d.click(platform::kIdCancel);
    }
  });
  script.onModeless(4, [](ScriptedDialog&, int) {});
  EXPECT_EQ(host->configure(), 0);
  ASSERT_EQ(script.messageBoxes().size(), 2u);
  EXPECT_EQ(script.messageBoxes()[0].text, "Balança Não Encontrada !");
  EXPECT_EQ(script.messageBoxes()[1].text, "Balança Encontrada em COM3:4800,N,8,1 !");

  const std::string before = ini();
  // DM_INSTALL writes the driver's own values, so it would bring COM3 into the ini if the search
  // had changed more than the dialog's copy.
  EXPECT_EQ(host->install(), 1);
  EXPECT_TRUE(holds(ini(), "PortaDeComunicacao=COM1:2400,N,8,1")) << ini();
  EXPECT_TRUE(holds(ini(), "Modelo=2")) << ini();
  // COM1 is freed so that Abre can succeed there and show which port the driver still holds.
  com1.setOpenError(0);
  EXPECT_EQ(send(DrvBALANCA_Abre), 0);
  EXPECT_TRUE(com1.isOpen());
  EXPECT_FALSE(com3.isOpen());
  send(DrvBALANCA_Fecha);
}

// The answer to the search's ENQ picks the model: 11 bytes or more the CS
// line; exactly 7, a '.', or "IIIIII" (any case) first, the MF-30; else
// the BP-15. Fewer than 5 bytes is no scale.
TEST_F(ScaleSearchTest, TheAnswersLengthAndTextPickTheModel) {
  const struct {
    const char* reading;  // between STX and ETX
    const char* model;    // nullptr: not found
  } cases[] = {
      {"12345678901", "3"}, {"1234567890", "1"}, {"1234567", "2"}, {"123456", "1"},
      {"1.500", "2"},       {"IIIIII", "2"},     {"iiIIii", "2"},  {"IIIII", "1"},
      {"01500", "1"},       {"0150", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reading);
    scale.setReading(c.reading);
    // A new script for each reading, so the count of message boxes starts from zero and exactly
    // one is expected.
    DialogScript script;
    script.on(1, [](ScriptedDialog& d) {
      d.click(kSearchButton);
      d.click(platform::kIdOk);
    });
    script.onModeless(4, [](ScriptedDialog&, int) {});
    EXPECT_EQ(host->configure(), 1);
    ASSERT_EQ(script.messageBoxes().size(), 1u);
    if (c.model == nullptr) {
      EXPECT_EQ(script.messageBoxes()[0].text, "Balança Não Encontrada !");
      // No model was found, so there is none to look for in the ini, which still carries settings
      // from the earlier rounds.
      continue;
    }
    EXPECT_EQ(script.messageBoxes()[0].text, "Balança Encontrada em COM3:4800,N,8,1 !");
    EXPECT_TRUE(holds(ini(), std::string("Modelo=") + c.model)) << ini();
  }
}

// A failed search does not block the dialog: OK still answers 1 and writes the port that was there
// before.
TEST_F(ScaleSearchTest, MissingScaleIsReported) {
  scale.setLineCheck([] { return false; });
  DialogScript script;
  script.on(1, [](ScriptedDialog& d) {
    d.click(kSearchButton);
    d.click(kMf30Radio);
    d.click(platform::kIdOk);
  });
  script.onModeless(4, [](ScriptedDialog&, int) {});
  EXPECT_EQ(host->configure(), 1);
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  EXPECT_EQ(script.messageBoxes()[0].text, "Balança Não Encontrada !");
  EXPECT_TRUE(holds(ini(), "PortaDeComunicacao=COM1:2400,N,8,1")) << ini();
}

class ConfigDialogTest : public DriverTest {};

TEST_F(ConfigDialogTest, ProtocolBoxesClearEachOtherAndDefaultsFollowTheStxBox) {
  start("scale9094",
        "[ToledoCaixa]\r\nPortaDeComunicacao=COM2:9600,O,7,1\r\nUsaSTX=1\r\nIgnoraProtocolo=1\r\n",
        "BalancaDeCaixa");
  DialogScript script;
  script.on(1, [](ScriptedDialog& d) {
    // The ini asks for both boxes, STX (141) and ignore protocol (140), which exclude each other.
    // STX wins on opening, and afterwards the box clicked last clears the other.
    EXPECT_TRUE(d.checked(141));
    EXPECT_FALSE(d.checked(140));  // opening with STX on clears it
    d.click(140);
    EXPECT_FALSE(d.checked(141));
    d.click(141);
    EXPECT_FALSE(d.checked(140));
    d.click(150);  // "Padrão" with the STX box ticked
    EXPECT_EQ(d.text(kPortCombo), "COM1");
    EXPECT_EQ(d.text(kBaudCombo), "2400");
    EXPECT_EQ(d.selection(kParityCombo), 0);
    // Parity can be set while there are 7 data bits. It is set to 2 here so that the change to 8
    // has something to clear, which brings the settings back to the defaults 2400,N,8,1.
    d.chooseText(kDataBitsCombo, "7");
    d.choose(kParityCombo, 2);
    d.chooseText(kDataBitsCombo, "8");  // no parity with 8 bits
    EXPECT_EQ(d.selection(kParityCombo), 0);
    d.click(platform::kIdOk);
  });
  EXPECT_EQ(host->configure(), 1);
  const std::string ini = checkout->readFile("korvanix.ini");
  EXPECT_TRUE(holds(ini, "PortaDeComunicacao=COM1:2400,N,8,1")) << ini;
  EXPECT_TRUE(holds(ini, "UsaSTX=1")) << ini;
  EXPECT_TRUE(holds(ini, "IgnoraProtocolo=0")) << ini;
}

// The same button as in the test above gives other values when the STX box is clear: 4800,E,7,2
// instead of 2400,N,8,1. It also clears the ignore protocol box, which this ini had ticked.
TEST_F(ConfigDialogTest, DefaultsWithoutStxAreTheContinuousSettings) {
  start("scale9094", "[ToledoCaixa]\r\nPortaDeComunicacao=COM2:9600,N,8,1\r\nIgnoraProtocolo=1\r\n",
        "BalancaDeCaixa");
  DialogScript script;
  script.on(1, [](ScriptedDialog& d) {
    EXPECT_TRUE(d.checked(140));
    d.click(150);
    EXPECT_FALSE(d.checked(140));
    d.click(platform::kIdOk);
  });
  EXPECT_EQ(host->configure(), 1);
  const std::string ini = checkout->readFile("korvanix.ini");
  EXPECT_TRUE(holds(ini, "PortaDeComunicacao=COM1:4800,E,7,2")) << ini;
  EXPECT_TRUE(holds(ini, "IgnoraProtocolo=0")) << ini;
}

TEST_F(ConfigDialogTest, OtherDriversWriteTheirFieldsOnOkOnly) {
  struct Case {
    const char* module;
    const char* classKey;
    std::string ini;
    std::int32_t control;  // clicked before OK (a check box or radio)
    std::vector<std::string> written;
  };
  // Each click moves a setting off its default, which the ini leaves out: Versao30000 from 0 to 1,
  // Protocolo from 2 to 1, SoNumero from 1 to 0. The port line has to come back as it was stored.
  const Case cases[] = {
      {"scaleudc",
       "BalancaDeCaixa",
       "[UranoCaixa]\r\nPortaDeComunicacao=COM2:9600,N,7,2\r\n",
       130,
       {"PortaDeComunicacao=COM2:9600,N,7,2", "Versao30000=1"}},
      {"cmc7",
       "CMC7",
       "[CMC7]\r\nPortaDeComunicacao=COM2:2400,N,7,2\r\n",
       160,
       {"PortaDeComunicacao=COM2:2400,N,7,2", "Protocolo=1"}},
      {"laser",
       "LeitoraDeBarras",
       "[LeitoraLaser]\r\nPortaDeComunicacao=COM2:9600,E,7,2\r\n",
       170,
       {"PortaDeComunicacao=COM2:9600,E,7,2", "SoNumero=0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    // The previous driver is finished before start replaces the checkout folder it was loaded
    // from.
    if (host) {
      host->finish();
      host.reset();
    }
    start(c.module, c.ini, c.classKey);
    DialogScript script;
    const std::int32_t control = c.control;
    script.on(1, [control](ScriptedDialog& d) {
      d.click(control);
      d.click(platform::kIdCancel);
    });
    // The scripts answer the two configure calls in order: the first is cancelled and must leave
    // the ini byte for byte as it was, the second is accepted and writes.
    script.on(1, [control](ScriptedDialog& d) {
      d.click(control);
      d.click(platform::kIdOk);
    });
    EXPECT_EQ(host->configure(), 0);
    EXPECT_EQ(checkout->readFile("korvanix.ini"), c.ini);
    EXPECT_EQ(host->configure(), 1);
    const std::string ini = checkout->readFile("korvanix.ini");
    for (const std::string& line : c.written) EXPECT_TRUE(holds(ini, line)) << ini;
  }
}

}  // namespace
}  // namespace peripherals_test
