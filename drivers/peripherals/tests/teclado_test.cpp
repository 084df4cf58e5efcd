// teclado.d32 through DriverProc, its hook fed by the simulated input system
// and its posts read back from a window stub.
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "kx/driverproc.h"
#include "kx/peripherals/teclado.h"
#include "kx/testing/dialog_script.h"
#include "kx/testing/input_system.h"
#include "kx/testing/posix_only.h"
#include "kx/testing/window_stub.h"

namespace peripherals_test {
namespace {

using kx::testing::DialogScript;
using kx::testing::KeyEvent;
using kx::testing::ScriptedDialog;
using kx::testing::SimulatedInput;

// Win32 virtual keys, as they appear in events and posts. The keyboard tables name the physical
// key by its hexadecimal scan code instead: F1 is 0x70 here and 3B in a table, F2 is 0x71 and 3C.
constexpr std::uint8_t kF1 = 0x70, kF2 = 0x71, kPgUp = 0x21, kShift = 0x10;

// Makes a table the driver accepts: without a known Id it would be refused. Both arguments are raw
// ini lines, so each entry must bring its own CRLF.
std::string table(const std::string& normal, const std::string& options = "") {
  return "[Options]\r\nId=Arquivo de Teclado Korvanix\r\n" + options + "[Normal]\r\n" + normal;
}

class TecladoTest : public DriverTest {
 protected:
  // Loads teclado with `kbd` as its table, opens it and points it at the window.
  void startWith(const std::string& kbd) {
    // Sets up the folder by hand because the ini names a table by its full path, which is known
    // only once the folder exists. Both files must be in place before the module starts and opens.
    kx::testing::CheckoutSetup setup;
    setup.stagedFiles = {"teclado.d32"};
    checkout = std::make_unique<kx::testing::CheckoutFixture>(setup);
    checkout->writeFile("t.kbd", kbd);
    checkout->writeFile("korvanix.ini", "[Teclado]\r\nTable=" + tablePath() + "\r\n");
    host = std::make_unique<kx::testing::ModuleHost>(checkout->path("teclado.d32"));
    ASSERT_TRUE(host->loaded()) << host->error();
    ASSERT_TRUE(host->start("TecladoPrincipal"));
    // The target window is set before opening, so that no key can arrive without a place to post
    // it.
    send(DrvTECLADO_DefineJanela, reinterpret_cast<DRVPARAM>(window.handle()));
    EXPECT_EQ(send(DrvTECLADO_Abre), 0);
  }
  std::string tablePath() const { return checkout->windowsPath("t.kbd"); }
  void TearDown() override {
    DriverTest::TearDown();
    window.posted();
  }
  // The virtual keys posted to the window.
  std::vector<std::intptr_t> posts() {
    // Checks the form of every post and then empties the window, so a call returns what was posted
    // since the last one. Tests also call it just to discard leftovers.
    std::vector<std::intptr_t> keys;
    for (const auto& m : window.posted()) {
      EXPECT_EQ(m.message, WM_TECLADO);
      EXPECT_EQ(m.wParam, kTecladoKeyParam);
      keys.push_back(m.lParam);
    }
    window.clear();
    return keys;
  }
  // Delivered key-downs.
  std::vector<std::uint8_t> downs() const {
    // Unlike posts(), this does not empty the list: a test that wants only the newest keys must
    // call clearDelivered() first.
    std::vector<std::uint8_t> keys;
    for (const KeyEvent& e : input.delivered()) {
      if (e.down) keys.push_back(e.virtualKey);
    }
    return keys;
  }
  SimulatedInput input;
  kx::testing::WindowStub window;
};

// The F1 key-down never reaches the front-end; an extended Page Up, marked as synthesized, takes
// its place and is also what the window is told. The second tap proves that the playback has
// ended, since a driver still waiting for its end marker would let F1 through.
TEST_F(TecladoTest, F1MappedToTotalTypesExtendedPageUpAndPostsPageUp) {
  KX_SKIP_ON_WINDOWS("the window stub is no Win32 window");
  startWith(table("3B={TOTAL}\r\n"));
  ASSERT_TRUE(input.hooked());
  input.tap(kF1);
  ASSERT_GE(input.delivered().size(), 2u);
  EXPECT_EQ(input.delivered()[0].virtualKey, kPgUp);
  EXPECT_TRUE(input.delivered()[0].extended);
  EXPECT_TRUE(input.delivered()[0].synthesized);
  EXPECT_EQ(downs(), std::vector<std::uint8_t>{kPgUp});
  EXPECT_EQ(posts(), std::vector<std::intptr_t>{kPgUp});
  // Mapping goes on after the end marker.
  input.clearDelivered();
  input.tap(kF1);
  EXPECT_EQ(downs(), std::vector<std::uint8_t>{kPgUp});
}

TEST_F(TecladoTest, SequencesTypeTheirKeys) {
  KX_SKIP_ON_WINDOWS("the window stub is no Win32 window");
  struct Case {
    const char* value;
    std::vector<std::uint8_t> downs;
  };
  // The values follow the SendKeys notation. A plus sign holds Shift for the next key or for a
  // whole group, so "+(ab)" presses Shift once for both letters. A number in braces repeats the
  // key, and names are read in either case. A capital A needs Shift of its own, "~" is Enter
  // (0x0D), and "{}}" types a literal closing brace, which is Shift with key 0xDD.
  const Case cases[] = {
      {"+a", {kShift, 'A'}}, {"{F2 3}", {kF2, kF2, kF2}},   {"A", {kShift, 'A'}},
      {"~", {0x0D}},         {"+(ab)", {kShift, 'A', 'B'}}, {"{}}", {kShift, 0xDD}},
      {"{f2}", {kF2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    startWith(table(std::string("3B=") + c.value + "\r\n"));
    input.clearDelivered();
    input.tap(kF1);
    EXPECT_EQ(downs(), c.downs);
    // The module must be gone before startWith() puts the next table in place. The last call
    // discards this case's posts, which would otherwise be counted with the next one's.
    host->finish();
    host.reset();
    posts();
  }
}

// An entry with nothing after the equals sign is not the same as no entry: the key counts as
// mapped, to nothing, and so its key-down is neither delivered nor posted.
TEST_F(TecladoTest, EmptyValueSwallowsTheKeyWithoutPost) {
  KX_SKIP_ON_WINDOWS("the window stub is no Win32 window");
  startWith(table("3B=\r\n"));
  input.tap(kF1);
  EXPECT_EQ(downs(), std::vector<std::uint8_t>{});
  EXPECT_TRUE(posts().empty());
}

// A key without an entry keeps its normal effect and the window still hears of it, here as F2
// itself.
TEST_F(TecladoTest, UnmappedKeysPassAndArePosted) {
  KX_SKIP_ON_WINDOWS("the window stub is no Win32 window");
  startWith(table("3B={TOTAL}\r\n"));
  input.tap(kF2);
  EXPECT_EQ(downs(), std::vector<std::uint8_t>{kF2});
  EXPECT_EQ(posts(), std::vector<std::intptr_t>{kF2});
}

// One press and two auto-repeats of the same key make three posts, or a single one with
// RepeatDisable=1. Q has no entry in the table, so the option is seen to work on unmapped keys
// too.
TEST_F(TecladoTest, RepeatDisableGivesOnePostPerHeldKey) {
  KX_SKIP_ON_WINDOWS("the window stub is no Win32 window");
  for (const bool disable : {true, false}) {
    startWith(table("3B={TOTAL}\r\n", disable ? "RepeatDisable=1\r\n" : ""));
    input.keyDown('Q');
    input.keyDown('Q', false, true);
    input.keyDown('Q', false, true);
    input.keyUp('Q');
    EXPECT_EQ(posts().size(), disable ? 1u : 3u);
    host->finish();
    host.reset();
  }
}

// Starts with a good table and then replaces the file, so the refusal comes from the reload. The
// Id is compared with regard to case. The second table has an Id that is accepted elsewhere, so it
// is the keyboard type 5 that gets it refused.
TEST_F(TecladoTest, TableIdInOtherCaseOrSerialKeyboardIsRefused) {
  struct Case {
    const char* options;
    const char* log;
  };
  const Case cases[] = {
      {"[Options]\r\nId=arquivo de teclado korvanix\r\n", "Tabela de teclado invalida"},
      {"[Options]\r\nId=Arquivo de Teclado PDV Windows\r\nKeyboardType=5\r\n",
       "Somente pode ser usada para Teclados do Tipo Serial"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    startWith(table("3B={TOTAL}\r\n"));
    checkout->writeFile("t.kbd", std::string(c.options) + "[Normal]\r\n3B={TOTAL}\r\n");
    EXPECT_EQ(send(DrvTECLADO_CarregaTabela, 1), 0);
    EXPECT_TRUE(logged(c.log));
    host->finish();
    host.reset();
  }
}

// An empty Table setting counts as a successful load, hence the answer 1, but leaves nothing to
// map. DrvTECLADO_Habilita answers whether mapping was in effect before the call: 1 with the table
// loaded, then 0 twice. Asking for mapping without a table does not install the hook either.
TEST_F(TecladoTest, EmptyTableSettingLoadsAndLeavesMappingOff) {
  startWith(table("3B={TOTAL}\r\n"));
  EXPECT_EQ(send(DrvTECLADO_Habilita, 1), 1);  // mapping was in effect
  checkout->writeFile("korvanix.ini", "[Teclado]\r\nTable=\r\n");
  EXPECT_EQ(send(DrvTECLADO_CarregaTabela, 0), 1);
  EXPECT_EQ(send(DrvTECLADO_Habilita, 0), 0);
  EXPECT_EQ(send(DrvTECLADO_Habilita, 1), 0);
  EXPECT_FALSE(input.hooked());  // no table, no hook
}

// A failed reload does not bring the old table back: F1 was mapped before, and now it passes and
// is posted as itself.
TEST_F(TecladoTest, RefusedReloadLeavesNothingMapped) {
  KX_SKIP_ON_WINDOWS("the window stub is no Win32 window");
  startWith(table("3B={TOTAL}\r\n"));
  checkout->writeFile("t.kbd", "[Options]\r\nId=outra\r\n[Normal]\r\n3B={TOTAL}\r\n");
  EXPECT_EQ(send(DrvTECLADO_CarregaTabela, 1), 0);
  input.tap(kF1);
  EXPECT_EQ(downs(), std::vector<std::uint8_t>{kF1});
  EXPECT_EQ(posts(), std::vector<std::intptr_t>{kF1});
}

TEST_F(TecladoTest, PeekedKeyIsPlayedOnce) {
  KX_SKIP_ON_WINDOWS("the window stub is no Win32 window");
  startWith(table("3B={TOTAL}\r\n"));
  // Makes the input system show an event to the hook without removing it before it is really
  // taken. The hook thus sees the same key more than once, and must neither start a second
  // playback nor post twice. The check on kHcNoRemove calls makes sure that such a peek took
  // place.
  input.peekFirst(true);
  input.tap(kF1);
  EXPECT_GT(input.hookCalls(kx::platform::kHcNoRemove), 0);
  EXPECT_EQ(downs(), std::vector<std::uint8_t>{kPgUp});
  EXPECT_EQ(posts(), std::vector<std::intptr_t>{kPgUp});
}

// The played keys, end marker included, go to another application when the focus moves away, so
// the driver never sees the playback finish. Until the deadline it stays in playback and lets keys
// pass unmapped; after that it gives up waiting and maps again. Without the deadline one lost
// marker would switch the mapping off for good.
TEST_F(TecladoTest, PlaybackWhoseMarkerNeverComesEndsAtTheDeadline) {
  startWith(table("3B={TOTAL}\r\n"));
  input.state()[kShift] = 0;
  input.moveFocusAway(true);
  input.tap(kF1);
  EXPECT_GT(input.lostToOtherApplication(), 0u);
  input.moveFocusAway(false);
  input.clearDelivered();
  input.tap(kF1);  // still waiting for the marker: passes as it is
  EXPECT_EQ(downs(), std::vector<std::uint8_t>{kF1});
  // One millisecond past two seconds, by the simulated clock.
  clock.advance(2001);
  input.clearDelivered();
  input.tap(kF1);
  EXPECT_EQ(downs(), std::vector<std::uint8_t>{kPgUp});
  posts();
}

TEST_F(TecladoTest, HookFailureIsLoggedAndMapsNothing) {
  // Has to come before startWith(), which opens the driver and with it installs the hook. Opening
  // still answers 0 there: the failure shows only in the log, with the error code as eight
  // hexadecimal digits, and in the missing hook.
  input.failHookInstall(5);
  startWith(table("3B={TOTAL}\r\n"));
  EXPECT_FALSE(input.hooked());
  EXPECT_TRUE(logged("Falha em SetWindowsHookEx: 00000005"));
}

TEST_F(TecladoTest, BadTableEntriesAreLoggedAndTheOthersLoad) {
  KX_SKIP_ON_WINDOWS("the window stub is no Win32 window");
  // One entry for each way to go wrong: a key above FF, a key that is no hexadecimal number, an
  // unclosed brace or group, a repeat count of zero or one too large, a name too long to be known,
  // and a value of 300 letters. 03B is the same key as 3B and is refused as a repeat although the
  // first entry did not compile, so F1 ends up with no mapping at all. The good entry for 3C comes
  // last to show that the errors before it do not stop the load.
  const std::string kbd = table(
      "100={F2}\r\n0={F2}\r\nXYZ={F2}\r\n"
      "3B={F2\r\n03B={F3}\r\n"
      "3D=(ab\r\n3E={F2 0}\r\n3F={F2 99999999999}\r\n40={ABCDEFGHIJKLMNOPQRSTU}\r\n"
      "41=" +
      std::string(300, 'a') +
      "\r\n"
      "3C={F3}\r\n");
  startWith(kbd);
  for (const char* line :
       {"tecla 100 de [Normal] ignorada", "tecla XYZ de [Normal] ignorada",
        "tecla 03B de [Normal] repetida", "tecla 3B de [Normal] sem mapeamento",
        "tecla 3D de [Normal] sem mapeamento", "tecla 3E de [Normal] sem mapeamento",
        "tecla 3F de [Normal] sem mapeamento", "tecla 40 de [Normal] sem mapeamento",
        "valor da tecla 41 de [Normal] cortado"}) {
    EXPECT_TRUE(logged(line)) << line;
  }
  input.tap(kF1);  // 3B did not compile
  EXPECT_EQ(downs(), std::vector<std::uint8_t>{kF1});
  input.clearDelivered();
  input.tap(kF2);  // 3C loads
  EXPECT_EQ(downs(), std::vector<std::uint8_t>{0x72});
  input.clearDelivered();
  // 0x76 is F7, whose scan code is 41.
  input.tap(0x76);  // 41: the first 255 of 300 letters
  EXPECT_EQ(downs().size(), 255u);
  posts();
}

// Every key from 1 to FF asks for ten F2 strokes, more than a section's block can hold. Keys are
// loaded in file order until the space runs out: 3B is the 59th entry and still plays all ten,
// while C8, the 200th, is left out and passes as it is.
TEST_F(TecladoTest, FullBlockLeavesTheLaterKeysUnmapped) {
  KX_SKIP_ON_WINDOWS("the window stub is no Win32 window");
  std::string normal;
  char line[32];
  for (int key = 1; key <= 0xFF; ++key) {
    std::snprintf(line, sizeof line, "%X={F2 10}\r\n", key);
    normal += line;
  }
  startWith(table(normal));
  EXPECT_TRUE(logged("[Normal] cheia"));
  input.tap(kF1);  // 3B: early, mapped
  EXPECT_EQ(downs().size(), 10u);
  input.clearDelivered();
  // The up arrow has scan code 48, and as an extended key it is looked up at 48 + 80 = C8.
  input.tap(0x26, true);  // C8: past the full block
  EXPECT_EQ(downs(), std::vector<std::uint8_t>{0x26});
  posts();
}

// Covers both outcomes of confirming the dialog. A table that fails to load keeps the dialog open
// and the ini unchanged, and after Cancel the old mapping works again. A table that loads closes
// the dialog with 1 and is stored as the new setting.
TEST_F(TecladoTest, DialogKeepsTheSettingUntilATableLoads) {
  KX_SKIP_ON_WINDOWS("the window stub is no Win32 window");
  startWith(table("3B={TOTAL}\r\n"));
  checkout->writeFile("bad.kbd", "[Options]\r\nId=nada\r\n");
  DialogScript script;
  // The handler runs inside configure(), so it has to be registered beforehand. It confirms first
  // and cancels afterwards, and between the two it checks that the refusal did not end the dialog.
  script.on(1, [&](ScriptedDialog& d) {
    d.type(101, checkout->windowsPath("bad.kbd"));
    d.click(kx::platform::kIdOk);
    EXPECT_FALSE(d.ended());
    d.click(kx::platform::kIdCancel);
  });
  EXPECT_EQ(host->configure(), 0);
  const std::string ini = checkout->readFile("korvanix.ini");
  EXPECT_NE(ini.find("Table=" + tablePath()), std::string::npos) << ini;
  ASSERT_FALSE(script.dialogs().empty());
  EXPECT_EQ(script.dialogs().back().initial(101)->limit, 79u);
  input.tap(kF1);  // the old table is back
  EXPECT_EQ(downs(), std::vector<std::uint8_t>{kPgUp});

  checkout->writeFile("good.kbd", table("3C={TOTAL}\r\n"));
  script.on(1, [&](ScriptedDialog& d) {
    d.type(101, checkout->windowsPath("good.kbd"));
    d.click(kx::platform::kIdOk);
  });
  EXPECT_EQ(host->configure(), 1);
  const std::string after = checkout->readFile("korvanix.ini");
  EXPECT_NE(after.find("Table=" + checkout->windowsPath("good.kbd")), std::string::npos);
  EXPECT_NE(after.find("Enable=0"), std::string::npos);
  posts();
}

// The long path has 3 + 90 + 6 = 99 characters against a limit of 79. Cutting it would silently
// name a different file, so the field must keep the old path and the user gets a message. The
// short path chosen next is taken without one, which is why exactly one message box is expected.
TEST_F(TecladoTest, BrowsedPathLongerThanTheSettingIsRefusedWithAMessage) {
  startWith(table("3B={TOTAL}\r\n"));
  const std::string longPath = "C:\\" + std::string(90, 'p') + "\\t.kbd";
  const std::string shortPath = "C:\\kx\\caixa.kbd";
  DialogScript script;
  // The answers to the file dialogs, used up in this order by the two clicks on the browse button,
  // 103.
  script.chooseFile(longPath).chooseFile(shortPath);
  std::string afterLong, afterShort;
  script.on(1, [&](ScriptedDialog& d) {
    d.click(103);
    afterLong = d.text(101);
    d.click(103);
    afterShort = d.text(101);
    d.click(kx::platform::kIdCancel);
  });
  EXPECT_EQ(host->configure(), 0);
  EXPECT_EQ(afterLong, tablePath());  // neither taken nor cut
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  EXPECT_NE(script.messageBoxes()[0].text.find("79 caracteres"), std::string::npos);
  EXPECT_EQ(afterShort, shortPath);
  ASSERT_EQ(script.fileDialogs().size(), 2u);
  // Pairs of description and pattern, followed by the default extension.
  EXPECT_EQ(script.fileDialogs()[0], "Tabela de Teclado (*.kbd)|*.kbd|Todos (*.*)|*.*|kbd");
}

// Each modifier combination reads its own section: the key pressed with
// Shift, Control and Alt held in every combination, and what the front-end
// receives, event by event. Held modifiers are let go for the playback
// (Alt by a key-up of its own); the end of a playback lets Shift go.
std::string sectionsTable() {
  // Each section maps 3B to a different function key, from F2 in Normal to F9 with all three
  // modifiers, so the key that arrives tells which section was read. The other entries stand in
  // one section each and serve the special rows: 3E in Normal, 3F in Shift, 3C and C8 in Control,
  // and 3D, with an empty value, in Alt.
  return "[Options]\r\nId=Arquivo de Teclado PDV Windows\r\n"
         "[Normal]\r\n3B={F2}\r\n3E={F2}\r\n"
         "[Shift]\r\n3B={F3}\r\n3F=a\r\n"
         "[Control]\r\n3B={F4}\r\n3C=^c\r\nC8={F10}\r\n"
         "[Shift Control]\r\n3B={F5}\r\n"
         "[Alt]\r\n3B={F6}\r\n3D=\r\n"
         "[Shift Alt]\r\n3B={F7}\r\n"
         "[Control Alt]\r\n3B={F8}\r\n"
         "[Shift Control Alt]\r\n3B={F9}\r\n";
}

// A delivered event reduced to key and direction. The comparison lets whole lists be matched in
// order, key-ups included, which downs() leaves out.
struct Ev {
  std::uint8_t key;
  bool down;
  bool operator==(const Ev&) const = default;
};
// Lets a failed comparison print readable events: F2 going down is "71v", going up "71^".
std::ostream& operator<<(std::ostream& os, const Ev& e) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X%s", e.key, e.down ? "v" : "^");
  return os << text;
}

// One parameter set: the keys held, the key tapped and both expected results. The name also
// becomes part of the test's name, so it must be unique and made of letters and digits.
struct SectionRow {
  const char* name;
  std::vector<std::uint8_t> held;  // modifiers held, in this order
  std::uint8_t key;
  bool extended;
  std::vector<Ev> delivered;
  std::vector<std::intptr_t> posted;
};

// Found by GoogleTest when it prints the parameter; without it the row would be dumped as raw
// bytes.
void PrintTo(const SectionRow& row, std::ostream* os) { *os << row.name; }

constexpr std::uint8_t kCtl = 0x11, kAlt = 0x12, kUpArrow = 0x26;
constexpr std::uint8_t kF3 = 0x72, kF4 = 0x73, kF5 = 0x74, kF6 = 0x75, kF7 = 0x76, kF8 = 0x77,
                       kF9 = 0x78, kF10 = 0x79, kF11 = 0x7A;
// Short forms for Ev::down that keep the event lists below readable.
constexpr bool D = true, U = false;

class TecladoSections : public TecladoTest, public ::testing::WithParamInterface<SectionRow> {};

// The modifiers go down first, and their own events and posts are cleared away before the tap, so
// the lists compared below start with the key under test. Modifiers stay held during the tap, as
// no key-up is sent for them.
TEST_P(TecladoSections, PlayTheirOwnKeys) {
  KX_SKIP_ON_WINDOWS("the window stub is no Win32 window");
  const SectionRow& row = GetParam();
  startWith(sectionsTable());
  for (const std::uint8_t modifier : row.held) input.keyDown(modifier);
  input.clearDelivered();
  posts();
  input.tap(row.key, row.extended);
  std::vector<Ev> delivered;
  for (const KeyEvent& e : input.delivered()) delivered.push_back({e.virtualKey, e.down});
  EXPECT_EQ(delivered, row.delivered);
  EXPECT_EQ(posts(), row.posted);
}

// In the Normal row F1 goes down and is swallowed, F2 is played down and up, Shift is let go at
// the end of the playback, and then the key-up of F1 itself passes. Rows where the key passes
// unmapped lack the Shift key-up, because nothing was played. A section without an entry does not
// fall back to Normal: F4 plays F2 alone but stays F4 with Shift held. The up arrow shows the same
// for scan codes, being mapped in Control as C8 and not as 48.
INSTANTIATE_TEST_SUITE_P(
    Table, TecladoSections,
    ::testing::Values(
        SectionRow{"Normal", {}, kF1, false, {{kF2, D}, {kF2, U}, {kShift, U}, {kF1, U}}, {kF2}},
        SectionRow{
            "Shift", {kShift}, kF1, false, {{kF3, D}, {kF3, U}, {kShift, U}, {kF1, U}}, {kF3}},
        SectionRow{
            "Control", {kCtl}, kF1, false, {{kF4, D}, {kF4, U}, {kShift, U}, {kF1, U}}, {kF4}},
        SectionRow{"ShiftControl",
                   {kShift, kCtl},
                   kF1,
                   false,
                   {{kF5, D}, {kF5, U}, {kShift, U}, {kF1, U}},
                   {kF5}},
        SectionRow{"Alt",
                   {kAlt},
                   kF1,
                   false,
                   {{kAlt, U}, {kF6, D}, {kF6, U}, {kShift, U}, {kF1, U}},
                   {kF6}},
        SectionRow{"ShiftAlt",
                   {kShift, kAlt},
                   kF1,
                   false,
                   {{kAlt, U}, {kF7, D}, {kF7, U}, {kShift, U}, {kF1, U}},
                   {kF7}},
        SectionRow{"ControlAlt",
                   {kCtl, kAlt},
                   kF1,
                   false,
                   {{kAlt, U}, {kF8, D}, {kF8, U}, {kShift, U}, {kF1, U}},
                   {kF8}},
        SectionRow{"ShiftControlAlt",
                   {kShift, kCtl, kAlt},
                   kF1,
                   false,
                   {{kAlt, U}, {kF9, D}, {kF9, U}, {kShift, U}, {kF1, U}},
                   {kF9}},
        // The order the modifiers went down in does not matter.
        SectionRow{"AltControlShift",
                   {kAlt, kCtl, kShift},
                   kF1,
                   false,
                   {{kAlt, U}, {kF9, D}, {kF9, U}, {kShift, U}, {kF1, U}},
                   {kF9}},
        // A prefix in a section's value holds its own modifier around the key.
        SectionRow{"ControlPrefixed",
                   {kCtl},
                   kF2,
                   false,
                   {{kCtl, D}, {'C', D}, {'C', U}, {kCtl, U}, {kShift, U}, {kF2, U}},
                   {kCtl, 'C'}},
        // A letter is typed without the Shift that is held.
        SectionRow{"ShiftLetter",
                   {kShift},
                   kF5,
                   false,
                   {{'A', D}, {'A', U}, {kShift, U}, {kF5, U}},
                   {'A'}},
        // An extended key is its scan code plus 0x80 in every section.
        SectionRow{"ControlExtended",
                   {kCtl},
                   kUpArrow,
                   true,
                   {{kF10, D}, {kF10, U}, {kShift, U}, {kUpArrow, U}},
                   {kF10}},
        SectionRow{
            "ControlPlainUp", {kCtl}, kUpArrow, false, {{kUpArrow, D}, {kUpArrow, U}}, {kUpArrow}},
        // An empty value swallows the key in its section only.
        SectionRow{"AltSwallowed", {kAlt}, kF3, false, {{kF3, U}}, {}},
        SectionRow{"NormalNotSwallowed", {}, kF3, false, {{kF3, D}, {kF3, U}}, {kF3}},
        // A key mapped only in Normal passes as it is with a modifier held.
        SectionRow{"ShiftOnNormalOnlyKey", {kShift}, kF4, false, {{kF4, D}, {kF4, U}}, {kF4}},
        SectionRow{
            "NormalOnlyKey", {}, kF4, false, {{kF2, D}, {kF2, U}, {kShift, U}, {kF4, U}}, {kF2}},
        SectionRow{"AltOnUnmappedKey", {kAlt}, kF11, false, {{kF11, D}, {kF11, U}}, {kF11}}),
    [](const ::testing::TestParamInfo<SectionRow>& info) { return info.param.name; });

}  // namespace
}  // namespace peripherals_test
