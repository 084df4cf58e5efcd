// panel44.d32 through DriverProc against the simulated keyboard controller
// with the Keytec display behind it.
#include "driver_fixture.h"
#include "kx/peripherals/display.h"
#include "kx/testing/dialog_script.h"
#include "kx/testing/keyboard_controller.h"

namespace peripherals_test {
namespace {

using kx::testing::FakeKeyboardController;
using Bytes = std::vector<std::uint8_t>;

// The row goes in the high word and the column in the low one, so at(3, 1) is 0x10003. A column of
// 0xFFFF still fits its word and leaves the row alone.
DRVPARAM at(int column, int row) { return (row << 16) | column; }

class Panel44Test : public DriverTest {
 protected:
  // The driver is loaded here but the display stays closed, so a test can look at the closed state
  // first. Tests that need it open call open().
  void SetUp() override { start("panel44", "", "DisplayOperador"); }
  void open() {
    ASSERT_EQ(send(DrvDISPLAY_Abre), DISPLAY_OK);
    // Drops the four bytes that opening sends, so that later checks of kbc.bytes() see only what
    // the test itself caused.
    kbc.clearBytes();
  }
  std::int32_t write(const char* text, int column, int row) {
    return send(DrvDISPLAY_Escreve, reinterpret_cast<DRVPARAM>(text), at(column, row));
  }
  // The character bytes sent (those after a 0xA5 prefix).
  static std::string characters(const Bytes& bytes) {
    std::string out;
    // The bytes come in pairs, a prefix and its value, hence the step of two. A0 A7 A5 58 gives
    // "X": the 0xA0 pair is skipped, and an unpaired last byte is ignored.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      if (bytes[i] == 0xA5) out.push_back(static_cast<char>(bytes[i + 1]));
    }
    return out;
  }

  FakeKeyboardController kbc;
};

// The text may have at most 40 characters: the subtraction is unsigned and would wrap for a longer
// one.
std::string pad(const std::string& text) { return text + std::string(40 - text.size(), ' '); }

TEST_F(Panel44Test, OpenTurnsTheDisplayOnAndClearsIt) {
  ASSERT_EQ(send(DrvDISPLAY_Abre), DISPLAY_OK);
  EXPECT_EQ(kbc.bytes(), (Bytes{0xA0, 0x0F, 0xA0, 0x01}));
  EXPECT_EQ(kbc.displayControl(), 0x0F);
  EXPECT_EQ(send(DrvDISPLAY_Abre), DISPLAY_JAABERTO);
  // Still the four bytes of the first opening: the refused second one sent nothing.
  EXPECT_EQ(kbc.bytes().size(), 4u);
}

TEST_F(Panel44Test, TextIsFoldedAndShownAtItsPlace) {
  open();
  // Column 3 leaves columns 1 and 2 blank, hence the two blanks in front of ACAO below.
  ASSERT_EQ(write("A\xC7\xC3O", 3, 1), DISPLAY_OK);  // AÇÃO
  ASSERT_EQ(write("Pre\xE7o \xAA\x93x\x94", 1, 2), DISPLAY_OK);
  EXPECT_EQ(kbc.row(1), pad("  ACAO"));
  EXPECT_EQ(kbc.row(2), pad("Preco a\"x\""));
  EXPECT_EQ(kbc.strays(), 0);
  // Parked at the end of row 1.
  EXPECT_EQ(kbc.bytes().back(), 0xA7);
}

TEST_F(Panel44Test, EveryByteFromDelUpIsShownAsSevenBitText) {
  open();
  // Each row of the folding table, one byte at a time.
  const struct {
    std::uint8_t byte;
    char shown;
  } cases[] = {
      {0x7F, ' '}, {0x80, ' '},  {0x82, ','}, {0x83, 'f'}, {0x85, '_'}, {0x87, 'T'}, {0x88, '^'},
      {0x89, '%'}, {0x8A, 'S'},  {0x8B, '<'}, {0x8C, 'C'}, {0x90, ' '}, {0x91, '`'}, {0x92, '\''},
      {0x94, '"'}, {0x95, ','},  {0x97, '-'}, {0x98, '~'}, {0x99, 't'}, {0x9B, '>'}, {0x9C, 'o'},
      {0x9E, ' '}, {0x9F, 'Y'},  {0xA0, ' '}, {0xA1, 'i'}, {0xA2, 'c'}, {0xA3, 'L'}, {0xA4, 'x'},
      {0xA5, 'Y'}, {0xA6, '|'},  {0xA7, 'S'}, {0xA8, '.'}, {0xA9, 'c'}, {0xAA, 'a'}, {0xAB, '<'},
      {0xAC, '+'}, {0xAD, '-'},  {0xAE, 'r'}, {0xAF, '-'}, {0xB0, 'o'}, {0xB1, '+'}, {0xB2, '2'},
      {0xB3, '3'}, {0xB4, '\''}, {0xB5, 'n'}, {0xB6, 'P'}, {0xB7, '.'}, {0xB8, ','}, {0xB9, '1'},
      {0xBA, 'o'}, {0xBB, '>'},  {0xBE, '3'}, {0xBF, '?'}, {0xC6, 'A'}, {0xC7, 'C'}, {0xCB, 'E'},
      {0xCC, 'I'}, {0xD0, 'D'},  {0xD1, 'N'}, {0xD6, 'O'}, {0xD7, 'x'}, {0xD8, '0'}, {0xDC, 'U'},
      {0xDD, 'Y'}, {0xDE, 'p'},  {0xDF, 'B'}, {0xE6, 'a'}, {0xE7, 'c'}, {0xE8, 'e'}, {0xEF, 'i'},
      {0xF0, 'o'}, {0xF1, 'n'},  {0xF2, 'o'}, {0xF7, '-'}, {0xF8, 'o'}, {0xFC, 'u'}, {0xFD, 'y'},
      {0xFE, 'p'}, {0xFF, 'y'},  {0x7E, '~'}, {0x41, 'A'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    // The driver takes a NUL-terminated text, so the single byte needs its own terminator. The
    // cast is required because braces allow no narrowing from uint8_t to char.
    const char text[] = {static_cast<char>(c.byte), '\0'};
    ASSERT_EQ(write(text, 1, 2), DISPLAY_OK);
    EXPECT_EQ(kbc.row(2)[0], c.shown);
  }
}

TEST_F(Panel44Test, MessagesAnswerAsTheDisplayDefinesThem) {
  // The size is answered before the display is opened: 1 asks for the columns, 2 for the rows, and
  // 3 is out of range.
  EXPECT_EQ(send(DrvDISPLAY_Dimensao, 1), 40);
  EXPECT_EQ(send(DrvDISPLAY_Dimensao, 2), 2);
  EXPECT_EQ(send(DrvDISPLAY_Dimensao, 3), DISPLAY_FORADAFAIXA);
  EXPECT_EQ(send(DrvDISPLAY_Dimensao, 0x10001), 40);  // only the low word counts
  EXPECT_EQ(send(DrvDISPLAY_Fecha), DISPLAY_OK);      // closed: nothing sent
  EXPECT_TRUE(kbc.bytes().empty());
  EXPECT_EQ(send(0x1FF), 0);
  open();
  const struct {
    int column, row;
    std::int32_t result;
    Bytes sent;
  } moves[] = {
      {1, 2, DISPLAY_OK, {0xA0, 0xC0}},     {40, 1, DISPLAY_OK, {0xA0, 0xA7}},
      {0, 2, DISPLAY_OK, {0xA0, 0xE7}},     {40, 2, DISPLAY_OK, {}},
      {41, 1, DISPLAY_FORADAFAIXA, {}},     {1, 3, DISPLAY_FORADAFAIXA, {}},
      {0xFFFF, 1, DISPLAY_FORADAFAIXA, {}},
  };
  // The order of the moves matters. An address is 0x80 plus 0x40 for row 2 plus the column less
  // one, so 40/1 gives 0xA7. Then 0/2 gives 0xE7, which is column 40 again, and 40/2 names the
  // cell just addressed, so nothing is sent.
  for (const auto& m : moves) {
    SCOPED_TRACE(std::to_string(m.column) + "/" + std::to_string(m.row));
    kbc.clearBytes();
    EXPECT_EQ(send(DrvDISPLAY_Posiciona, at(m.column, m.row)), m.result);
    EXPECT_EQ(kbc.bytes(), m.sent);
  }
  EXPECT_EQ(write("X", 41, 1), DISPLAY_FORADAFAIXA);
  kbc.clearBytes();
  EXPECT_EQ(send(DrvDISPLAY_Limpa), DISPLAY_OK);
  EXPECT_EQ(kbc.bytes(), (Bytes{0xA0, 0x01}));
}

TEST_F(Panel44Test, CursorBitsAreSentOnlyWhenTheyChange) {
  open();
  // The low word picks what to change and the high word, 0 or 1, turns it off or on. From 0x0F
  // this clears bit 0x02 and gives 0x0D.
  EXPECT_EQ(send(DrvDISPLAY_Cursor, 0x00000001), DISPLAY_OK);  // cursor off
  EXPECT_EQ(kbc.bytes(), (Bytes{0xA0, 0x0D}));
  EXPECT_EQ(send(DrvDISPLAY_Cursor, 0x00000001), DISPLAY_OK);
  EXPECT_EQ(send(DrvDISPLAY_Cursor, 0x00010005), DISPLAY_OK);  // both on
  // Two pairs for three calls: the repeated request in the middle changed no bit and sent nothing.
  EXPECT_EQ(kbc.bytes(), (Bytes{0xA0, 0x0D, 0xA0, 0x0F}));
  EXPECT_EQ(send(DrvDISPLAY_Fecha), DISPLAY_OK);
  // On a closed display the command still goes out and leaves it taken as open.
  kbc.clearBytes();
  EXPECT_EQ(send(DrvDISPLAY_Cursor, 0x00000004), DISPLAY_OK);
  // Both low bits are clear although the call names only one of them, so the setting with both on
  // did not outlast the close.
  EXPECT_EQ(kbc.bytes(), (Bytes{0xA0, 0x0C}));
  EXPECT_EQ(send(DrvDISPLAY_Abre), DISPLAY_JAABERTO);
}

TEST_F(Panel44Test, TextRunsFromRowOneIntoRowTwoAndStopsAtTheLastCell) {
  open();
  // Columns 38 to 40 take A, B and C, and the rest goes on at column 1 of row 2. In the checks,
  // substr(37) starts at column 38 because the string counts from 0.
  ASSERT_EQ(write("ABCDE", 38, 1), DISPLAY_OK);
  EXPECT_EQ(kbc.row(1).substr(37), "ABC");
  EXPECT_EQ(kbc.row(2).substr(0, 2), "DE");
  // Only four cells are left from column 37, so 5, 6 and 7 are dropped. They must not wrap round
  // to row 1, which the last check looks at.
  ASSERT_EQ(write("1234567", 37, 2), DISPLAY_OK);
  EXPECT_EQ(kbc.row(2).substr(36), "1234");
  EXPECT_EQ(kbc.row(1).substr(0, 3), "   ");
}

TEST_F(Panel44Test, TheSameTextTwiceSendsItsCharactersOnce) {
  open();
  ASSERT_EQ(write("TOTAL 12,50", 5, 2), DISPLAY_OK);
  EXPECT_EQ(characters(kbc.bytes()), "TOTAL12,50");  // the blank is there already
  kbc.clearBytes();
  ASSERT_EQ(write("TOTAL 12,50", 5, 2), DISPLAY_OK);
  EXPECT_EQ(characters(kbc.bytes()), "");
  EXPECT_EQ(write(nullptr, 1, 1), DISPLAY_OK);  // no text: nothing to show
}

// The display's cursor stays where the last character left it when a
// repeated text sends none: a later write must address its cell again.
TEST_F(Panel44Test, AWriteAfterARepeatedTextLandsInItsOwnCell) {
  open();
  ASSERT_EQ(write("XY", 38, 1), DISPLAY_OK);
  ASSERT_EQ(write("XY", 38, 1), DISPLAY_OK);
  // XY fills columns 38 and 39, and the Z written at 0/0 is expected in column 40, the cell where
  // a write leaves the cursor parked.
  ASSERT_EQ(write("Z", 0, 0), DISPLAY_OK);
  EXPECT_EQ(kbc.row(1).substr(37), "XYZ");
  // The same Z must stay in column 40 and not move on by a cell.
  ASSERT_EQ(write("Z", 0, 0), DISPLAY_OK);
  EXPECT_EQ(kbc.row(1).substr(37), "XYZ");
}

// Whichever byte of a write the controller refuses, the write that follows
// puts the glass right, and no byte is ever read by the display alone.
TEST_F(Panel44Test, GlassIsRightAfterTheWriteThatFollowsALostByte) {
  open();
  ASSERT_EQ(write("ABCDE", 38, 1), DISPLAY_OK);
  // The three addresses are the start in row 1, the start in row 2 and the parking place; with
  // five characters that makes 6 + 10 = 16 bytes. The loop goes two further, so the last losses
  // fall after a full first write.
  const std::size_t bytesPerWrite = 2 * 3 + 2 * 5;  // addresses, characters
  for (std::uint32_t lost = 0; lost < bytesPerWrite + 2; ++lost) {
    SCOPED_TRACE(lost);
    ASSERT_EQ(send(DrvDISPLAY_Limpa), DISPLAY_OK);
    // These digits differ from ABCDE in all five cells, so each character has to be sent, and a
    // cell that was missed shows an old digit.
    ASSERT_EQ(write("12345", 38, 1), DISPLAY_OK);
    kbc.loseByte(lost);
    // The answer is DISPLAY_OK even when a byte is lost; the caller is not told, and the repeated
    // write has to mend the row.
    EXPECT_EQ(write("ABCDE", 38, 1), DISPLAY_OK);
    EXPECT_EQ(write("ABCDE", 38, 1), DISPLAY_OK);
    EXPECT_EQ(kbc.row(1), pad(std::string(37, ' ') + "ABC"));
    EXPECT_EQ(kbc.row(2), pad("DE"));
    EXPECT_EQ(kbc.strays(), 0);
  }
}

TEST_F(Panel44Test, GlassIsRightAfterAStuckController) {
  open();
  ASSERT_EQ(write("R$ 10,00", 1, 1), DISPLAY_OK);
  kbc.stallByte(3, 60000);  // slow, within the poll limit: nothing lost
  ASSERT_EQ(write("R$ 12,00", 1, 1), DISPLAY_OK);
  EXPECT_EQ(kbc.row(1), pad("R$ 12,00"));

  kbc.stickForever(true);
  kbc.clearBytes();
  // Both calls answer DISPLAY_OK although the controller takes nothing, so a stuck display does
  // not stop the caller.
  EXPECT_EQ(write("R$ 99,99", 1, 1), DISPLAY_OK);
  EXPECT_EQ(send(DrvDISPLAY_Limpa), DISPLAY_OK);
  EXPECT_TRUE(kbc.bytes().empty());
  kbc.stickForever(false);
  // This is the text that was refused above. Had the driver noted it as shown, the repeat would
  // send no characters and the glass would keep 12,00.
  ASSERT_EQ(write("R$ 99,99", 1, 1), DISPLAY_OK);
  EXPECT_EQ(kbc.row(1), pad("R$ 99,99"));
}

TEST_F(Panel44Test, ALostClearIsSentAgainByTheNextClear) {
  open();
  ASSERT_EQ(write("OLA", 1, 2), DISPLAY_OK);
  // A clear is two bytes, 0xA0 and 0x01, and each of them is lost once.
  for (std::uint32_t lost = 0; lost < 2; ++lost) {
    SCOPED_TRACE(lost);
    kbc.loseByte(lost);
    ASSERT_EQ(send(DrvDISPLAY_Limpa), DISPLAY_OK);
    ASSERT_EQ(send(DrvDISPLAY_Limpa), DISPLAY_OK);
    // The clear must also make the driver forget the old text, or this OLA would count as already
    // there and not be sent.
    ASSERT_EQ(write("OLA", 1, 2), DISPLAY_OK);
    EXPECT_EQ(kbc.row(1), pad(""));
    EXPECT_EQ(kbc.row(2), pad("OLA"));
  }
}

TEST_F(Panel44Test, WithoutPortAccessNothingIsSentAndOpenFails) {
  kbc.refuseAccess(true);
  EXPECT_EQ(send(DrvDISPLAY_Abre), DISPLAY_FALHA);
  EXPECT_EQ(write("X", 1, 1), DISPLAY_OK);
  EXPECT_EQ(send(DrvDISPLAY_Cursor, 1), DISPLAY_OK);
  EXPECT_TRUE(kbc.bytes().empty());
  // The controller's status is not even polled once access is refused.
  EXPECT_EQ(kbc.polls(), 0u);
  EXPECT_TRUE(traced("display nao aberto"));
}

TEST_F(Panel44Test, ConfigureShowsTheAboutBox) {
  kx::testing::DialogScript script;
  script.on(1, [](kx::testing::ScriptedDialog& d) { d.click(kx::platform::kIdOk); });
  // The answer is the button that ended the dialog, which the script clicks as soon as dialog 1
  // appears.
  EXPECT_EQ(send(DM_CONFIGURE, 0x12345), kx::platform::kIdOk);
  ASSERT_EQ(script.dialogs().size(), 1u);
}

}  // namespace
}  // namespace peripherals_test
