// The driver's dialogs as a technician drives them: the configuration
// entry through DriverProc, its buttons into the payment mapping, the
// receipts, the printer information and clock dialogs and the about box,
// against the simulated printer.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "kx/platform/dialog.h"
#include "kx/platform/profile.h"
#include "kx/testing/dialog_script.h"
#include "pos4000_fixture.h"

namespace pos4000drv {
namespace {

using kx::platform::kIdCancel;
using kx::platform::kIdNo;
using kx::platform::kIdOk;
using kx::platform::kIdYes;
using kx::platform::kMbIconError;
using kx::platform::kMbIconWarning;
using kx::platform::kMbOk;
using kx::testing::DialogScript;
using kx::testing::ScriptedDialog;

// Dialog numbers, used with script.on and compared with a message box's ownerDialog. They share
// small numbers with the control ids below but are a separate set: 12 is the payments dialog here,
// not a control.
constexpr std::int32_t kConfig = 1;
constexpr std::int32_t kAbout = 7;
constexpr std::int32_t kInfo = 5;
constexpr std::int32_t kClock = 10;
constexpr std::int32_t kReceipts = 11;
constexpr std::int32_t kPayments = 12;

// Control ids hold inside one dialog only, so the same number can stand for two controls: 106 is
// the information button of dialog 1 and the list of dialog 5, and 104 is the clock button of
// dialog 1 and the time text of dialog 10. Use each constant with the dialog it belongs to.
constexpr std::int32_t kSearchButton = 109;
constexpr std::int32_t kPaymentsButton = 112;
constexpr std::int32_t kReceiptsButton = 113;
constexpr std::int32_t kInfoButton = 106;
constexpr std::int32_t kClockButton = 104;
constexpr std::int32_t kAboutButton = 901;
constexpr std::int32_t kSpacingEdit = 116;
constexpr std::int32_t kLinesEdit = 103;
constexpr std::int32_t kInfoList = 106;
constexpr std::int32_t kReleaseButton = 107;
constexpr std::int32_t kClockText = 104;
constexpr std::int32_t kDaylightButton = 105;

// Compared in full with the text of the box, so a change of wording, spacing or accent in the
// driver has to be made here too.
const char* const kSpacingRefused =
    "Espacejamento deve ser um valor entre 9 e 12, ou zero para assumir o valor padrao !";
const char* const kLetterRefused = "Registrador Itautec deve ser uma letra em 'a' e 's' !";

// Every check box of dialog 1 and the key it stands for.
struct CheckBox {
  std::int32_t id;
  const char* key;
};
// The order matters. OkStoresEveryControl clicks the boxes from first to last and matches its
// expected values by index, and 102 must come before 110 because switching the drawer off disables
// 102.
constexpr CheckBox kCheckBoxes[] = {
    {111, "VerificaDSR"},   {102, "SinalInvertido"}, {110, "Gaveta"},      {105, "AguardaFila"},
    {108, "ImprimeCliche"}, {601, "GerarTrace"},     {114, "ImprimirEAN"}, {115, "ImprimeCheque"},
};

// Stored values that differ from every default, on a port other than the
// printer's.
const char* const kEditedSetup =
    "[ItautecPOS4000 V1.00]\r\n"
    "PortaDeComunicacao=COM3:9600,O,8,1\r\n"
    "Gaveta=1\r\nSinalInvertido=1\r\nAguardaFila=1\r\nImprimeCliche=0\r\n"
    "VerificaDSR=0\r\nImprimirEAN=1\r\nImprimeCheque=0\r\nEspacejamento=10\r\n"
    "LinhasEntreCupons=5\r\nGerarTrace=1\r\n";

class DialogsTest : public Pos4000Test {
 protected:
  // The options reach the simulated printer through the base constructor, so a derived fixture
  // that needs another printer state has to pass it here and cannot set it in its constructor
  // body.
  explicit DialogsTest(sim::Options options = {}) : Pos4000Test(std::move(options)) {}

  std::string ini() const { return checkout->readFile("korvanix.ini"); }
  void store(const std::string& text) const { checkout->writeFile("korvanix.ini", text); }
  // The value of `key` in the driver's section of the file.
  std::optional<std::string> stored(const std::string& key) const {
    // The profile call gives back the default text when the key is absent. A text that no test
    // stores as a value therefore tells a missing key (nullopt) from a key stored empty (an empty
    // string).
    constexpr const char* kAbsent = "<no such key>";
    char value[1024] = {};
    kx::platform::getPrivateProfileString("ItautecPOS4000 V1.00", key.c_str(), kAbsent, value,
                                          sizeof value,
                                          checkout->windowsPath("korvanix.ini").c_str());
    if (std::string(value) == kAbsent) return std::nullopt;
    return std::string(value);
  }
  // A list of numbers in the driver's section.
  std::vector<int> storedNumbers(const std::string& key) const {
    // Splits on single spaces and skips the empty pieces that doubled spaces leave. With "1 40 65"
    // the pieces start at 0, 2 and 5; the last one finds no further space, takes the rest of the
    // text and ends the loop. A missing key gives an empty list, so check the size before
    // indexing.
    std::vector<int> out;
    const std::string text = stored(key).value_or("");
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t next = text.find(' ', at);
      if (next != at) out.push_back(std::atoi(text.substr(at, next - at).c_str()));
      if (next == std::string::npos) break;
      at = next + 1;
    }
    return out;
  }
  // Dialog 1 with `steps`, opened as the front-end opens it.
  std::int32_t configure(kx::testing::DialogSteps steps) {
    // The steps are registered first because the dialog runs inside host->configure(), which
    // returns only once the dialog has ended. The tests expect 1 after OK and 0 after Cancel.
    script.on(kConfig, std::move(steps));
    return static_cast<std::int32_t>(host->configure());
  }
  // The commands the printer got after the first `from` blocks.
  std::vector<int> commandsFrom(std::size_t from) const {
    std::vector<int> out;
    const auto& blocks = simulator.received();
    for (std::size_t i = from; i < blocks.size(); ++i) {
      if (!blocks[i].repeat) out.push_back(blocks[i].command);
    }
    return out;
  }
  // Builds a list line as the driver does: the label right-aligned in 30 places, a tab, then the
  // value. "Modelo:" has 7 characters and so gets 23 spaces in front. A longer label would not be
  // cut, but the whole line ends at 255 bytes.
  static std::string infoLine(const char* label, const std::string& value) {
    char line[256];
    std::snprintf(line, sizeof line, "%30s\t%s", label, value.c_str());
    return line;
  }

  DialogScript script;
};

// Dialog 1 ---------------------------------------------------------------------------

TEST_F(DialogsTest, ConfigurationShowsWhatIsStoredNow) {
  store(kEditedSetup);  // written after the module loaded: the dialog reads it again
  EXPECT_EQ(configure([](ScriptedDialog& d) {
              EXPECT_EQ(d.title(), "Configuração  Impressora Fiscal PoS-4000 ECF-IF v1.00 (NOVA)");
              EXPECT_EQ(d.items(101), (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4",
                                                                "COM5", "COM6", "COM7", "COM8"}));
              EXPECT_EQ(d.text(101), "COM3");
              EXPECT_EQ(d.text(510), "COM3:9600,O,8,1");
              // Buttons 501, 502 and 503 are the parities N, O and E. The stored settings have the
              // letter O, so 502 alone is checked.
              EXPECT_FALSE(d.checked(501));
              EXPECT_TRUE(d.checked(502));
              EXPECT_FALSE(d.checked(503));
              for (const CheckBox& box : kCheckBoxes) {
                // These three are the keys that kEditedSetup stores as 0: VerificaDSR,
                // ImprimeCliche and ImprimeCheque. The other five are stored as 1.
                const bool on = box.id != 111 && box.id != 108 && box.id != 115;
                EXPECT_EQ(d.checked(box.id), on) << box.key;
              }
              EXPECT_TRUE(d.enabled(102)) << "a drawer is installed";
              EXPECT_EQ(d.text(kSpacingEdit), "10");
              EXPECT_EQ(d.text(kLinesEdit), "5");
              d.click(kIdCancel);
            }),
            0);
}

TEST_F(DialogsTest, OkStoresEveryControl) {
  store(kEditedSetup);
  EXPECT_EQ(configure([](ScriptedDialog& d) {
              d.chooseText(101, "COM2");
              d.click(503);
              // The inverted signal first: it is disabled once the drawer is off.
              for (const CheckBox& box : kCheckBoxes) d.click(box.id);
              d.type(kSpacingEdit, "12");
              d.type(kLinesEdit, "4");
              d.click(kIdOk);
            }),
            1);
  // The combo replaces the port name and button 503 the parity letter; the speed, data bits and
  // stop bits stay as they were stored.
  EXPECT_EQ(stored("PortaDeComunicacao"), "COM2:9600,E,8,1");
  // One value for each entry of kCheckBoxes, in its order, each the opposite of what kEditedSetup
  // holds. VerificaDSR, stored as 0, comes first and becomes 1.
  const std::string flipped[] = {"1", "0", "0", "0", "1", "0", "0", "1"};
  for (std::size_t i = 0; i < std::size(kCheckBoxes); ++i) {
    EXPECT_EQ(stored(kCheckBoxes[i].key), flipped[i]) << kCheckBoxes[i].key;
  }
  EXPECT_EQ(stored("Espacejamento"), "12");
  EXPECT_EQ(stored("LinhasEntreCupons"), "4");
  // None of these keys is in kEditedSetup, so finding them shows that OK writes the complete
  // settings and not just the controls that were edited.
  for (const char* key : {"Versao", "ModKX", "ModECF", "OpcVinculado"}) {
    EXPECT_TRUE(stored(key).has_value()) << key;
  }
}

TEST_F(DialogsTest, ParityButtonsSetTheLetterOfThePortSettings) {
  const struct {
    std::int32_t button;
    const char* settings;
  } cases[] = {{501, "COM3:9600,N,8,1"}, {502, "COM3:9600,O,8,1"}, {503, "COM3:9600,E,8,1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // Each case starts again from the letter O, so the result comes from this case's button and
    // not from the one before. For 502 the button is already the chosen one and the settings must
    // stay as they are.
    store(kEditedSetup);
    EXPECT_EQ(configure([&](ScriptedDialog& d) {
                d.click(c.button);
                d.click(kIdOk);
              }),
              1);
    EXPECT_EQ(stored("PortaDeComunicacao"), c.settings);
  }
}

TEST_F(DialogsTest, CancelStoresNothingAndTheNextDialogShowsTheStoredValues) {
  store(kEditedSetup);
  const std::string before = ini();
  EXPECT_EQ(configure([](ScriptedDialog& d) {
              d.chooseText(101, "COM5");
              d.click(501);
              for (const CheckBox& box : kCheckBoxes) d.click(box.id);
              d.type(kSpacingEdit, "9");
              d.type(kLinesEdit, "7");
              d.click(kIdCancel);
            }),
            0);
  // The whole file is compared, so even a rewrite with the same values in another order would fail
  // here.
  EXPECT_EQ(ini(), before);
  // The second dialog must take its values from the file and not from what the first one had in
  // its controls. Its OK then stores them, which would bring a leftover edit, such as the 7 typed
  // for the lines, into the file.
  EXPECT_EQ(configure([](ScriptedDialog& d) {
              EXPECT_EQ(d.text(101), "COM3");
              EXPECT_TRUE(d.checked(110));
              EXPECT_FALSE(d.checked(111));
              EXPECT_EQ(d.text(kSpacingEdit), "10");
              d.click(kIdOk);
            }),
            1);
  EXPECT_EQ(stored("LinhasEntreCupons"), "5");
}

TEST_F(DialogsTest, TheInvertedSignalIsEditableOnlyWithADrawer) {
  // Nothing is stored first, so the dialog starts without a drawer. The inverted signal is
  // switched on while it is editable, and the drawer is then switched off again to see what
  // happens to a value whose control is disabled.
  EXPECT_EQ(configure([](ScriptedDialog& d) {
              EXPECT_FALSE(d.checked(110));
              EXPECT_FALSE(d.enabled(102));
              d.click(110);
              EXPECT_TRUE(d.enabled(102));
              d.click(102);
              d.click(110);
              EXPECT_FALSE(d.enabled(102));
              d.click(kIdOk);
            }),
            1);
  EXPECT_EQ(stored("Gaveta"), "0");
  EXPECT_EQ(stored("SinalInvertido"), "1") << "kept as edited, even while disabled";
}

TEST_F(DialogsTest, SpacingOutsideItsRangeIsRefusedAndTheOldValueKept) {
  // Old value 10, with both sides of each limit tried: 8 and 13 are refused, 9 and 12 taken, and 0
  // is taken as the request for the default. A refusal does not keep dialog 1 open: OK still ends
  // it with 1 and the other settings are stored.
  const struct {
    const char* typed;
    const char* storedAfter;
  } cases[] = {{"8", "10"}, {"13", "10"}, {"1", "10"}, {"99", "10"},
               {"9", "9"},  {"12", "12"}, {"0", "0"},  {"11", "11"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    store(kEditedSetup);
    // The script collects the boxes of all cases, so each case compares with the count it started
    // from.
    const std::size_t boxes = script.messageBoxes().size();
    EXPECT_EQ(configure([&](ScriptedDialog& d) {
                d.type(kSpacingEdit, c.typed);
                d.click(kIdOk);
              }),
              1);
    EXPECT_EQ(stored("Espacejamento"), c.storedAfter);
    // A case is a refusal exactly when the stored text differs from the typed one: "13" leaves
    // "10" and is refused, "12" leaves "12" and is not.
    const bool refused = std::string(c.typed) != c.storedAfter;
    ASSERT_EQ(script.messageBoxes().size(), boxes + (refused ? 1 : 0));
    if (refused) {
      const auto& box = script.messageBoxes().back();
      EXPECT_EQ(box.text, kSpacingRefused);
      EXPECT_EQ(box.ownerDialog, kConfig);
    }
  }
}

TEST_F(DialogsTest, SpacingTakesTwoDigitsAtMost) {
  EXPECT_EQ(configure([](ScriptedDialog& d) {
              // The third digit is dropped while typing, which leaves 10. That is inside the
              // range, so OK stores it without a refusal.
              d.type(kSpacingEdit, "105");
              EXPECT_EQ(d.text(kSpacingEdit), "10");
              d.click(kIdOk);
            }),
            1);
  EXPECT_EQ(stored("Espacejamento"), "10");
}

// The port search --------------------------------------------------------------------

TEST_F(DialogsTest, TheSearchFindsThePrinterOnItsPort) {
  store(kEditedSetup);  // stored on COM3, the printer is on COM1
  EXPECT_EQ(configure([this](ScriptedDialog& d) {
              d.click(kSearchButton);
              EXPECT_EQ(d.text(101), "COM1") << "the combo shows the port found";
              EXPECT_FALSE(com1.isOpen()) << "closed again after the search";
              d.click(kIdOk);
            }),
            1);
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  EXPECT_EQ(script.messageBoxes()[0].caption, "Encontrou");
  // Only the port differs from the stored COM3:9600,O,8,1. The search tries other ports but keeps
  // the speed and parity of the dialog.
  EXPECT_EQ(script.messageBoxes()[0].text, "Impressora Encontrada: COM1:9600,O,8,1");
  EXPECT_EQ(stored("PortaDeComunicacao"), "COM1:9600,O,8,1");
  EXPECT_FALSE(simulator.received().empty()) << "the printer was asked";
}

// The search used to try the ports with the settings as stored, not as the
// technician had just set them in the dialog.
TEST_F(DialogsTest, TheSearchUsesTheControlsAsTheyAreNow) {
  store(kEditedSetup);
  EXPECT_EQ(configure([](ScriptedDialog& d) {
              d.click(503);
              d.click(kSearchButton);
              d.click(kIdCancel);
            }),
            0);
  // The letter E comes from the button clicked just before the search, while the file still says
  // O. The result therefore shows which of the two the search used.
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  EXPECT_EQ(script.messageBoxes()[0].text, "Impressora Encontrada: COM1:9600,E,8,1");
  EXPECT_EQ(stored("PortaDeComunicacao"), "COM3:9600,O,8,1") << "cancelled";
}

TEST_F(DialogsTest, ASearchThatFindsNothingKeepsThePortAndShowsTheResultBox) {
  store(kEditedSetup);
  sim::Fault dead;
  dead.kind = sim::FaultKind::kPowerLost;
  // One hour in ms, so the printer does not come back while the ports are being tried.
  dead.durationMs = 3600000;
  simulator.inject(dead);
  EXPECT_EQ(configure([](ScriptedDialog& d) {
              d.click(kSearchButton);
              EXPECT_EQ(d.text(101), "COM3");
              d.click(kIdOk);
            }),
            1);
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  const auto& box = script.messageBoxes()[0];
  EXPECT_EQ(box.caption, "Resposta Itautec");
  EXPECT_EQ(box.flags, kMbOk | kMbIconWarning);
  // rfind with start 0 can match at the beginning only, so this checks the first line of the box
  // and leaves the text after it open.
  EXPECT_EQ(box.text.rfind("Retorno -401\r\n", 0), 0u) << box.text;
  EXPECT_EQ(stored("PortaDeComunicacao"), "COM3:9600,O,8,1");
}

// Dialog 12 ---------------------------------------------------------------------------

class PaymentsTest : public DialogsTest {
 protected:
  // Each row has three edits with consecutive ids. Row 0 is 101, 102 and 103, row 1 starts at 104,
  // and row 29, the last, is 188, 189 and 190.
  static constexpr std::int32_t modality(int row) { return 101 + row * 3; }
  static constexpr std::int32_t subtype(int row) { return 102 + row * 3; }
  static constexpr std::int32_t letter(int row) { return 103 + row * 3; }
};

TEST_F(PaymentsTest, WithoutAStoredMappingTheDefaultRowsAreShown) {
  // The steps of an inner dialog must be registered before configure(), because the click in
  // dialog 1 opens it while that call is still running.
  script.on(kPayments, [](ScriptedDialog& d) { d.click(kIdCancel); });
  EXPECT_EQ(configure([](ScriptedDialog& d) {
              d.click(kPaymentsButton);
              d.click(kIdCancel);
            }),
            0);
  const auto shown = script.showings(kPayments);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->title, "Mapeamento das Modalidades de Pagamento");
  // Modalities 1 to 4 on the registers 'b' to 'e'; nothing else.
  for (int row = 0; row < 30; ++row) {
    SCOPED_TRACE(row);
    const bool used = row < 4;
    EXPECT_EQ(shown[0]->initial(modality(row))->text, used ? std::to_string(row + 1) : "");
    EXPECT_EQ(shown[0]->initial(subtype(row))->text, used ? "0" : "");
    // The letter is the register number counted from 'a' as 1, so the default rows 0 to 3 stand
    // for registers 2 to 5.
    EXPECT_EQ(shown[0]->initial(letter(row))->text, used ? std::string(1, 'b' + row) : "");
  }
}

TEST_F(PaymentsTest, TheStoredMappingIsShownAndTheEditedOneStoredWithDialogOne) {
  // A ModKX entry is modality * 256 + subtype: 515 is 2 * 256 + 3, shown as modality 2 and subtype
  // 3. The entry at the same place in ModECF is the register, 1 for 'a' to 19 for 's'. The last
  // row holds 1, which is modality 0 with subtype 1.
  store(std::string(kEditedSetup) +
        "ModKX=256 515 1024 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1\r\n"
        "ModECF=1 19 7 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 3\r\n"
        "FormasPgto=0 256 512\r\n");
  script.on(kPayments, [](ScriptedDialog& d) {
    EXPECT_EQ(d.text(modality(0)), "1");
    EXPECT_EQ(d.text(subtype(0)), "0");
    EXPECT_EQ(d.text(letter(0)), "a");
    EXPECT_EQ(d.text(modality(1)), "2");
    EXPECT_EQ(d.text(subtype(1)), "3");
    EXPECT_EQ(d.text(letter(1)), "s");
    EXPECT_EQ(d.text(letter(2)), "g");
    EXPECT_EQ(d.text(modality(3)), "");
    // A zero is shown as a number here because the row is in use through its subtype, whereas row
    // 3, with all its numbers zero, is shown blank.
    EXPECT_EQ(d.text(modality(29)), "0");
    EXPECT_EQ(d.text(subtype(29)), "1");
    EXPECT_EQ(d.text(letter(29)), "c");
    // Row 3 becomes 5 * 256 + 2 = 1282 on register 11, the letter 'k'. Blanking the letter of row
    // 0 clears its register to 0 but keeps its modality, so 256 stays in ModKX.
    d.type(modality(3), "5");
    d.type(subtype(3), "2");
    d.type(letter(3), "k");
    d.type(letter(0), "");
    d.click(kIdOk);
  });
  EXPECT_EQ(configure([](ScriptedDialog& d) {
              d.click(kPaymentsButton);
              d.click(kIdOk);
            }),
            1);
  const auto payments = script.showings(kPayments);
  ASSERT_EQ(payments.size(), 1u);
  EXPECT_EQ(payments[0]->result, 1);
  std::vector<int> kx(30, 0), ecf(30, 0);
  kx[0] = 256, kx[1] = 515, kx[2] = 1024, kx[3] = 1282, kx[29] = 1;
  ecf[1] = 19, ecf[2] = 7, ecf[3] = 11, ecf[29] = 3;
  EXPECT_EQ(storedNumbers("ModKX"), kx);
  EXPECT_EQ(storedNumbers("ModECF"), ecf);
  // The stored text also had the older key FormasPgto. Storing the mapping as ModKX and ModECF
  // must remove it, so that the file does not hold two mappings.
  EXPECT_EQ(stored("FormasPgto"), std::nullopt) << "the older form goes";
}

TEST_F(PaymentsTest, TheMappingIsKeptOnlyWhenDialogOneIsConfirmed) {
  store(kEditedSetup);
  const std::string before = ini();
  // OK in the mapping dialog only hands the rows to dialog 1, which writes them on its own OK.
  // Cancelling dialog 1 drops them, and the file must stay exactly as it was.
  script.on(kPayments, [](ScriptedDialog& d) {
    d.type(modality(5), "3");
    d.type(letter(5), "c");
    d.click(kIdOk);
  });
  EXPECT_EQ(configure([](ScriptedDialog& d) {
              d.click(kPaymentsButton);
              d.click(kIdCancel);
            }),
            0);
  EXPECT_EQ(ini(), before);
}

TEST_F(PaymentsTest, OnlyTheLettersAToSOrABlankAreRegisters) {
  // The blanks around a letter are ignored, so " d " is register 4, and blanks alone mean no
  // register, 0. The back quote and 't' are the characters just before 'a' and just after 's',
  // which pins both ends of the range. Capitals, digits and two letters are refused.
  const struct {
    const char* typed;
    std::optional<int> registerNumber;  // none: refused
  } cases[] = {{"a", 1},  {"s", 19}, {"j", 10}, {"", 0},   {"  ", 0},  {" d ", 4}, {"t", {}},
               {"z", {}}, {"A", {}}, {"S", {}}, {"1", {}}, {"ab", {}}, {"`", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("[") + c.typed + "]");
    store(kEditedSetup);
    const std::size_t boxes = script.messageBoxes().size();
    script.on(kPayments, [&](ScriptedDialog& d) {
      d.type(modality(6), "9");
      d.type(letter(6), c.typed);
      d.type(modality(8), "3");  // the focus is elsewhere when OK is clicked
      d.click(kIdOk);
      // An accepted letter has already ended the dialog on OK. What follows is the refused case:
      // the dialog is still open with the focus on the wrong edit, and the letter is corrected to
      // 'b' so that OK can end it.
      if (c.registerNumber) return;
      EXPECT_FALSE(d.ended()) << "the dialog stays open";
      EXPECT_EQ(d.dialog().focus(), letter(6));
      d.type(letter(6), "b");
      d.click(kIdOk);
    });
    EXPECT_EQ(configure([](ScriptedDialog& d) {
                d.click(kPaymentsButton);
                d.click(kIdOk);
              }),
              1);
    const std::vector<int> ecf = storedNumbers("ModECF");
    // Stops the test before the entries are indexed, since a missing key would give an empty list.
    ASSERT_EQ(ecf.size(), 30u);
    EXPECT_EQ(ecf[0], 2) << "the other rows as they were";
    // A refused letter was replaced by 'b', register 2, so that is the value expected where the
    // case names no number.
    EXPECT_EQ(ecf[6], c.registerNumber.value_or(2));
    // Row 8 was given a modality but no letter, so its register stays 0.
    EXPECT_EQ(ecf[8], 0);
    // The subtype was left blank and counts as 0, so modality 9 is stored as 9 * 256 = 2304.
    EXPECT_EQ(storedNumbers("ModKX")[6], 9 * 256);
    if (c.registerNumber) {
      EXPECT_EQ(script.messageBoxes().size(), boxes);
    } else {
      ASSERT_EQ(script.messageBoxes().size(), boxes + 1);
      const auto& box = script.messageBoxes().back();
      EXPECT_EQ(box.text, kLetterRefused);
      EXPECT_EQ(box.ownerDialog, kPayments);
      // The mask keeps the icon bits of the message box flags, so the check does not depend on
      // which buttons the box has.
      EXPECT_EQ(box.flags & 0xF0, kMbIconError);
    }
  }
}

// Dialog 11 ---------------------------------------------------------------------------

TEST_F(DialogsTest, TheReceiptsDialogShowsAndStoresTheNonFiscalChoice) {
  script.on(kReceipts, [](ScriptedDialog& d) {
    EXPECT_EQ(d.title(), "Comprovantes Não Fiscais");
    EXPECT_TRUE(d.checked(102)) << "linked to a reading X by default";
    EXPECT_EQ(d.text(203), "40");
    EXPECT_EQ(d.text(205), "65");
    EXPECT_FALSE(d.enabled(203));
    // The two register edits can be used only with choice 103, so it has to be clicked before
    // anything is typed into them.
    d.click(103);
    EXPECT_TRUE(d.enabled(203));
    EXPECT_TRUE(d.enabled(205));
    d.type(203, "45");
    d.type(205, "70");
    d.click(kIdOk);
  });
  EXPECT_EQ(configure([](ScriptedDialog& d) {
              d.click(kReceiptsButton);
              d.click(kIdOk);
            }),
            1);
  // The first number is the choice, 2 for button 103 and 1 for the default button 102; the other
  // two are the registers of edits 203 and 205.
  EXPECT_EQ(storedNumbers("OpcVinculado"), (std::vector<int>{2, 45, 70}));
}

TEST_F(DialogsTest, ACancelledReceiptsDialogChangesNothing) {
  script.on(kReceipts, [](ScriptedDialog& d) {
    d.click(101);
    d.click(kIdCancel);
  });
  EXPECT_EQ(configure([](ScriptedDialog& d) {
              d.click(kReceiptsButton);
              d.click(kIdOk);
            }),
            1);
  // The inner dialog ended with 0 although dialog 1 was confirmed. The defaults 1, 40 and 65 are
  // then stored, not the choice 101 clicked before the cancel.
  EXPECT_EQ(script.showings(kReceipts).at(0)->result, 0);
  EXPECT_EQ(storedNumbers("OpcVinculado"), (std::vector<int>{1, 40, 65}));
}

TEST_F(DialogsTest, ReceiptRegistersOutsideTheirRangesAreNotTaken) {
  // The accepted cases are the ends of the two ranges, 40 to 59 for the title and 60 to 79 for the
  // modality. In the other cases both values lie outside, or one is blank, and the defaults 40 and
  // 65 stay. The choice 2 is stored either way.
  const struct {
    const char* title;
    const char* modality;
    std::vector<int> storedAfter;
  } cases[] = {{"40", "60", {2, 40, 60}},
               {"59", "79", {2, 59, 79}},
               {"39", "80", {2, 40, 65}},
               {"60", "59", {2, 40, 65}},
               {"5", "", {2, 40, 65}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.title) + "/" + c.modality);
    store(kEditedSetup);
    script.on(kReceipts, [&](ScriptedDialog& d) {
      d.click(103);
      d.type(203, c.title);
      d.type(205, c.modality);
      d.click(kIdOk);
    });
    EXPECT_EQ(configure([](ScriptedDialog& d) {
                d.click(kReceiptsButton);
                d.click(kIdOk);
              }),
              1);
    EXPECT_EQ(storedNumbers("OpcVinculado"), c.storedAfter);
  }
}

// Dialog 5 ----------------------------------------------------------------------------

sim::Options openDay() {
  sim::Options options;
  options.dayOpen = true;
  return options;
}

class InfoTest : public DialogsTest {
 protected:
  explicit InfoTest(sim::Options options = openDay()) : DialogsTest(std::move(options)) {}
  void SetUp() override {
    DialogsTest::SetUp();
    // Fixes the date and time the tests expect to see: 17122026 and 1435 in the list, 14:35 in the
    // clock dialog, and the date sent with the release. The last number is the weekday, 4 for a
    // Thursday.
    clock.setWall({2026, 12, 17, 14, 35, 0, 0, 4});
  }
  // Dialog 1 opens dialog 5 with `steps` and is then confirmed.
  void showInfo(kx::testing::DialogSteps steps) {
    script.on(kInfo, std::move(steps));
    EXPECT_EQ(configure([](ScriptedDialog& d) {
                d.click(kInfoButton);
                d.click(kIdOk);
              }),
              1);
  }
  std::vector<std::string> infoLines() const {
    // Reads the list as it was when dialog 5 opened, so it can be checked after the dialog has
    // ended. If the dialog was not shown the result is empty, and a caller must check that before
    // it indexes.
    const auto shown = script.showings(kInfo);
    if (shown.empty()) return {};
    return shown[0]->initial(kInfoList)->items;
  }
  // The printer refuses every block of `command` from now on.
  void failCommand(int command, int error = 96) {
    // A fault names one occurrence of the command, so one is injected for each number from 1 to
    // 40. That leaves room for the driver's own retries, but a test that makes it send the command
    // more than forty times would need a higher limit.
    for (unsigned occurrence = 1; occurrence <= 40; ++occurrence) {
      sim::Fault fault;
      fault.kind = sim::FaultKind::kNak;
      fault.command = command;
      fault.occurrence = occurrence;
      fault.times = 0;
      fault.error = error;
      simulator.inject(fault);
    }
  }
};

TEST_F(InfoTest, TheListShowsThePrinterInItsOrder) {
  showInfo([this](ScriptedDialog& d) {
    EXPECT_EQ(d.title(), "Informações da Impressora");
    EXPECT_TRUE(com1.isOpen()) << "the dialog opened the printer";
    d.click(kIdCancel);
  });
  EXPECT_FALSE(com1.isOpen()) << "and closed it afterwards";
  // The order is part of the check. The lines after "Informacoes Adicionais" up to "Versão
  // Suportada" come from the information record, command 10, which is why "H.Verão" appears twice.
  // The opening date is written year first, the other dates day first, and the labels must match
  // in accents and full stops as well.
  const std::vector<std::string> expected = {
      infoLine("Modelo:", "ECF-IF 3E: 3 Estações Modelo II"),
      infoLine("Fila:", "Vazia"),
      infoLine("Energia", "Normal"),
      infoLine("Erro", "Nenhum"),
      infoLine("CmdErro", "0"),
      infoLine("Fiscal", "Sim"),
      infoLine("Pós-Redução.", "Não"),
      infoLine("N.Equipamento.", "Sim"),
      infoLine("Usuário", "Sim"),
      infoLine("Clichê", "Definido"),
      infoLine("H.Verão", "Desativado"),
      infoLine("Cripto", "Sim"),
      infoLine("Sequencia", "Definido"),
      infoLine("Cupom Andamento", "0"),
      infoLine("Cupom Pós-Redução", "0"),
      infoLine("Data Abertura", "20261217"),
      infoLine("Informacoes Adicionais", ""),
      infoLine("Caixa", "007"),
      infoLine("Versao", "01.00"),
      infoLine("H.Verão", "Desativado"),
      infoLine("Data", "17122026"),
      infoLine("Hora", "1435"),
      infoLine("Reducao Z", "Nao Efetuada"),
      infoLine("Data Mov.", "17122026"),
      infoLine("Versão Suportada", "1.00"),
      infoLine("Alíquotas:", ""),
      infoLine("T 20", "18,00"),
      infoLine("T 21", "12,00"),
      infoLine("T 22", "07,00"),
  };
  EXPECT_EQ(infoLines(), expected);
  EXPECT_TRUE(script.messageBoxes().empty());
  // Looking at the printer also settles the version: the supported 1.00 is stored as 100 once
  // dialog 1 is confirmed, and an unsupported one as 0.
  EXPECT_EQ(stored("Versao"), "100");
}

// The document lines used to be missing: a technician could not see the
// coupon the printer held open.
TEST_F(InfoTest, TheDocumentLinesShowTheCouponInProgress) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 10.00, '1')), 0);
  showInfo([](ScriptedDialog& d) { d.click(kIdCancel); });
  const auto lines = infoLines();
  // The first of the two document lines is searched for by its complete text, and the second must
  // follow it directly.
  const auto at = std::find(lines.begin(), lines.end(), infoLine("Cupom Andamento", "2"));
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at + 1), infoLine("Cupom Pós-Redução", "2"));
  EXPECT_EQ(simulator.docState(), sim::kDocCoupon) << "the coupon is left as it was";
  // The host's port is back and its coupon goes on.
  EXPECT_TRUE(com1.isOpen());
  // The dialog used the same port as the host. Selling and closing now fails if it left the port
  // closed or disturbed the open coupon; the count of 193 then covers the item sold before the
  // dialog and this one.
  ASSERT_EQ(sell(HostItem("FEIJAO", "2", 1, 5.00, '1')), 0) << errorText();
  ASSERT_EQ(close(HostSale(15.00, 0, {{1, 0, "DINHEIRO", 15.00}})), 0) << errorText();
  EXPECT_EQ(simulator.timesRun(193), 2u);
}

TEST_F(InfoTest, WithoutTheInformationRecordItsBlockSaysSo) {
  failCommand(10);
  showInfo([](ScriptedDialog& d) { d.click(kIdCancel); });
  const auto lines = infoLines();
  const auto at = std::find(lines.begin(), lines.end(), infoLine("Informacoes Adicionais", ""));
  ASSERT_NE(at, lines.end());
  // A single line takes the place of the whole information block, and the list goes on with the
  // version. The dialog is still shown, unlike when the model cannot be read.
  EXPECT_EQ(*(at + 1), infoLine("Comando 10", "Nao Suportado"));
  EXPECT_EQ(*(at + 2), infoLine("Versão Suportada", "1.00"));
}

TEST_F(InfoTest, AModelThatCannotBeReadShowsTheResultBoxInstead) {
  failCommand(1);
  EXPECT_EQ(configure([this](ScriptedDialog& d) {
              // The click returns after the box has been shown, so the port is checked while
              // dialog 1 is still open: a failed start must close the port it opened.
              d.click(kInfoButton);
              EXPECT_FALSE(com1.isOpen());
              d.click(kIdCancel);
            }),
            0);
  EXPECT_TRUE(script.showings(kInfo).empty());
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  const auto& box = script.messageBoxes()[0];
  EXPECT_EQ(box.caption, "Resposta Itautec");
  // Dialog 5 was not opened, so the box belongs to dialog 1.
  EXPECT_EQ(box.ownerDialog, kConfig);
  EXPECT_EQ(box.flags, kMbOk | kMbIconWarning);
  EXPECT_EQ(box.text.rfind("Retorno -1\r\n(Erro Genérico de Acesso)\r\nErro Itautec ", 0), 0u)
      << box.text;
}

TEST_F(InfoTest, APrinterThatDoesNotAnswerShowsTheResultBox) {
  sim::Fault dead;
  dead.kind = sim::FaultKind::kPowerLost;
  dead.durationMs = 3600000;
  simulator.inject(dead);
  EXPECT_EQ(configure([](ScriptedDialog& d) {
              d.click(kInfoButton);
              d.click(kIdCancel);
            }),
            0);
  EXPECT_TRUE(script.showings(kInfo).empty());
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  EXPECT_EQ(script.messageBoxes()[0].caption, "Resposta Itautec");
  // A silent printer gives -4, not ready, while one that answers with a refusal gives -1 and its
  // own error number, as in the test before.
  EXPECT_EQ(script.messageBoxes()[0].text.rfind("Retorno -4\r\n(Dispositivo Não Está Pronto !)", 0),
            0u)
      << script.messageBoxes()[0].text;
  EXPECT_FALSE(com1.isOpen());
}

class InfoOtherPrinterTest : public InfoTest {
 protected:
  // Static because it runs while the base constructor's argument is being built, before the
  // fixture's own members exist.
  static sim::Options otherPrinter() {
    sim::Options options = openDay();
    options.firmware = "02.10";
    options.rates = {};
    return options;
  }
  InfoOtherPrinterTest() : InfoTest(otherPrinter()) {}
};

TEST_F(InfoOtherPrinterTest, AnUnsupportedVersionIsShownAndStored) {
  showInfo([](ScriptedDialog& d) { d.click(kIdCancel); });
  const auto lines = infoLines();
  // The size is unsigned, so size() - 3 on a shorter list would wrap round to a huge index.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], infoLine("Versão Suportada", "* NAO SUPORTADA *"));
  EXPECT_EQ(lines[lines.size() - 2], infoLine("Alíquotas:", ""));
  EXPECT_EQ(lines.back(), infoLine("", "Nenhuma Alíquota Configurada"));
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  const auto& box = script.messageBoxes()[0];
  EXPECT_EQ(box.caption, "** ATENCAO **");
  EXPECT_EQ(box.text,
            "Versão da Impressora Não Suportada por Este Driver. Instale o Driver Apropriado !");
  // The warning belongs to dialog 5, so the list is shown in spite of the unsupported version.
  EXPECT_EQ(box.ownerDialog, kInfo);
  EXPECT_EQ(stored("Versao"), "0");
}

// The release of a printer unused for 30 days (button 107 of dialog 5).
class ReleaseTest : public InfoTest {
 protected:
  // Runs the release with the operator's answers to its questions.
  void release(std::vector<std::int32_t> answers) {
    // The answers are queued before the dialog starts, because the questions come up inside the
    // click on the release button and take them in this order.
    for (std::int32_t a : answers) script.answer(a);
    showInfo([](ScriptedDialog& d) {
      d.click(kReleaseButton);
      d.click(kIdCancel);
    });
  }
  std::vector<std::string> captions() const {
    std::vector<std::string> out;
    for (const auto& box : script.messageBoxes()) out.push_back(box.caption);
    return out;
  }
  unsigned released() const { return simulator.timesRun(97); }
};

const char* const kReleaseQuestion =
    "Esta função tentará liberar a utização da impressora caso ela não tenha sido utilizada por "
    "mais de 30 dias. Para isso, a data do micro e da impressora deverão  ser iguais. Antes da "
    "Execução será efetuada uma Leitura X para Confirmar o Estado do ECF.\r\nConfirma Execução "
    "deste Comando ?";

TEST_F(ReleaseTest, ALockedPrinterIsReleasedWithTodaysDate) {
  // With the lock set the printer refuses the reading X. That refusal shows the driver that the
  // release is needed, so it goes on without the second question.
  simulator.setUnusedLock(true);
  release({kIdYes});
  ASSERT_EQ(captions(), (std::vector<std::string>{"Confirma", "Ok !"}));
  EXPECT_EQ(script.messageBoxes()[0].text, kReleaseQuestion);
  EXPECT_EQ(script.messageBoxes()[1].text, "Comando Aceito pela Impressora !");
  ASSERT_EQ(released(), 1u);
  for (const auto& run : simulator.commandsRun()) {
    if (run.command == 97) {
      EXPECT_EQ(std::string(run.data.begin(), run.data.end()), "17122026");
    }
  }
  // The refused reading left error 15 in the status: it was cleared before 97.
  std::vector<int> after160;
  bool seen = false;
  for (const auto& block : simulator.received()) {
    // Collects the commands that follow the first reading X, without block repeats or the reading
    // itself. The clear, 7, must then stand before 97. An absent 97 could not slip through as the
    // end position, since one release was already asserted.
    seen = seen || block.command == 160;
    if (seen && !block.repeat && block.command != 160) after160.push_back(block.command);
  }
  const auto clear = std::find(after160.begin(), after160.end(), 7);
  const auto command97 = std::find(after160.begin(), after160.end(), 97);
  EXPECT_NE(clear, after160.end());
  EXPECT_LT(clear, command97);
}

TEST_F(ReleaseTest, OnlyYesToTheFirstQuestionGoesOn) {
  // Cancel must count as a refusal just like No. The script is shared by both passes, so the
  // captions checked at the end are one question from each.
  for (std::int32_t answer : {kIdNo, kIdCancel}) {
    SCOPED_TRACE(answer);
    const std::size_t printedBefore = simulator.printed().size();
    release({answer});
    EXPECT_EQ(released(), 0u);
    EXPECT_EQ(simulator.printed().size(), printedBefore) << "no reading X";
  }
  EXPECT_EQ(captions(), (std::vector<std::string>{"Confirma", "Confirma"}));
}

TEST_F(ReleaseTest, AnUnlockedPrinterIsReleasedOnlyWhenTheOperatorInsists) {
  const struct {
    std::int32_t insist;
    unsigned released;
    std::vector<std::string> captions;
  } cases[] = {{kIdNo, 0, {"Confirma", "Confirma"}}, {kIdYes, 1, {"Confirma", "Confirma", "Ok !"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.insist);
    // The handlers are set on this script again because release() and showInfo() work on the
    // fixture's own. With a fresh one the box indexes start at 0 in each case.
    DialogScript fresh;  // this case's boxes only
    // The simulator's counts run on from one case to the next, so each case is measured as a
    // difference from here.
    const unsigned readings = simulator.timesRun(160);
    const unsigned before = released();
    fresh.answer(kIdYes).answer(c.insist);
    fresh.on(kInfo, [](ScriptedDialog& d) {
      d.click(kReleaseButton);
      d.click(kIdCancel);
    });
    fresh.on(kConfig, [](ScriptedDialog& d) {
      d.click(kInfoButton);
      d.click(kIdOk);
    });
    EXPECT_EQ(host->configure(), 1);
    EXPECT_EQ(simulator.timesRun(160), readings + 1) << "a reading X was printed";
    EXPECT_EQ(released() - before, c.released);
    std::vector<std::string> shown;
    for (const auto& box : fresh.messageBoxes()) shown.push_back(box.caption);
    EXPECT_EQ(shown, c.captions);
    ASSERT_GE(fresh.messageBoxes().size(), 2u);
    EXPECT_EQ(fresh.messageBoxes()[1].text,
              "Aparentemente a Impressora Não necessita de Desbloqueio.\r\n"
              "Deseja Continuar a Operação Assim Mesmo ?");
  }
}

TEST_F(ReleaseTest, ARefusedReleaseShowsTheResultBox) {
  simulator.setUnusedLock(true);
  // The printer refuses the release itself with error 34, after the lock has let the first
  // question lead straight to it. The number must reach the operator in the box.
  failCommand(97, 34);
  release({kIdYes});
  ASSERT_EQ(captions(), (std::vector<std::string>{"Confirma", "Resposta Itautec"}));
  EXPECT_EQ(script.messageBoxes()[1].text.rfind("Retorno -1\r\n", 0), 0u);
  EXPECT_NE(script.messageBoxes()[1].text.find("Erro Itautec 34"), std::string::npos)
      << script.messageBoxes()[1].text;
}

// Dialog 10 ---------------------------------------------------------------------------

class ClockTest : public InfoTest {
 protected:
  // Default options in place of InfoTest's open day: with the day open the printer refuses the
  // change, as ClockOpenDayTest shows.
  explicit ClockTest(sim::Options options = {}) : InfoTest(std::move(options)) {}
  void showClock(kx::testing::DialogSteps steps) {
    script.on(kClock, std::move(steps));
    // Dialog 1 is cancelled on purpose. The daylight change goes to the printer at the click and
    // does not wait for dialog 1 to be confirmed.
    EXPECT_EQ(configure([](ScriptedDialog& d) {
                d.click(kClockButton);
                d.click(kIdCancel);
              }),
              0);
  }
};

TEST_F(ClockTest, TheButtonTurnsDaylightSavingOnAndOff) {
  showClock([this](ScriptedDialog& d) {
    EXPECT_EQ(d.title(), "Hora da Impressora");
    EXPECT_EQ(d.text(kClockText), "14:35");
    // The caption names what a click will do, not the present state, so it offers to activate
    // while daylight saving is off. The ampersand marks the shortcut letter and is part of the
    // text.
    EXPECT_EQ(d.text(kDaylightButton), "Ativar &Horário de Verão");
    d.click(kDaylightButton);
    EXPECT_TRUE(simulator.daylightSaving());
    EXPECT_EQ(simulator.timesRun(24), 1u);
    EXPECT_EQ(d.text(kDaylightButton), "Desativar &Horário de Verão");
    // The clock moves on between the clicks, so 15:02 can appear only if the second click made the
    // dialog read the time again.
    clock.setWall({2026, 12, 17, 15, 2, 0, 0, 4});
    d.click(kDaylightButton);
    EXPECT_FALSE(simulator.daylightSaving());
    EXPECT_EQ(simulator.timesRun(25), 1u);
    EXPECT_EQ(d.text(kDaylightButton), "Ativar &Horário de Verão");
    EXPECT_EQ(d.text(kClockText), "15:02") << "refreshed";
    d.click(kIdCancel);  // "&Fim"
  });
  EXPECT_TRUE(script.messageBoxes().empty());
  EXPECT_FALSE(com1.isOpen());
}

class ClockOpenDayTest : public ClockTest {
 protected:
  ClockOpenDayTest() : ClockTest(openDay()) {}
};

TEST_F(ClockOpenDayTest, ARefusedChangeShowsTheResultBoxAndKeepsTheDialog) {
  showClock([this](ScriptedDialog& d) {
    d.click(kDaylightButton);
    EXPECT_FALSE(d.ended());
    EXPECT_FALSE(simulator.daylightSaving());
    EXPECT_EQ(d.text(kDaylightButton), "Ativar &Horário de Verão");
    d.click(kIdCancel);
  });
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  const auto& box = script.messageBoxes()[0];
  EXPECT_EQ(box.caption, "Resposta Itautec");
  EXPECT_EQ(box.ownerDialog, kClock);
  EXPECT_EQ(box.text.rfind("Retorno -1\r\n(Erro Genérico de Acesso)\r\nErro Itautec 17", 0), 0u)
      << box.text;
}

TEST_F(ClockTest, WithoutTheInformationRecordTheButtonIsHidden) {
  failCommand(10);
  showClock([](ScriptedDialog& d) {
    // The information record tells whether daylight saving is on. Without it the button could not
    // offer the right change, so it is hidden, and neither 24 nor 25 is run.
    EXPECT_FALSE(d.visible(kDaylightButton));
    d.click(kIdCancel);
  });
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  EXPECT_EQ(script.messageBoxes()[0].caption, "Resposta Itautec");
  EXPECT_EQ(script.messageBoxes()[0].ownerDialog, kClock);
  EXPECT_EQ(script.messageBoxes()[0].text.rfind("Retorno -4\r\n", 0), 0u);
  EXPECT_EQ(simulator.timesRun(24) + simulator.timesRun(25), 0u);
}

// Dialog 7 -----------------------------------------------------------------------------

TEST_F(DialogsTest, TheAboutBoxEndsOnOk) {
  script.on(kAbout, [](ScriptedDialog& d) { d.click(kIdOk); });
  EXPECT_EQ(configure([](ScriptedDialog& d) {
              d.click(kAboutButton);
              d.click(kIdCancel);
            }),
            0);
  const auto about = script.showings(kAbout);
  ASSERT_EQ(about.size(), 1u);
  EXPECT_EQ(about[0]->result, 1);
  EXPECT_EQ(script.dialogs().at(0).id, kConfig);
  // Nothing scripted is left over, so both dialogs really ran their steps.
  EXPECT_EQ(script.pending(), 0u);
}

}  // namespace
}  // namespace pos4000drv
