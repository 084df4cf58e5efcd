// The calls through the keyboard controller when the keyboard is not on
// USB: the bytes the controller takes.
#include <thread>

#include "tec65_fixture.h"

namespace kx::gertecusb::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// SetUp goes through the fixture's open with usb false, so nothing is plugged into the simulated
// bus and the calls fall to the keyboard controller. That open also resets echo, card, operator
// key and display flags and then clears the captured bytes, so a test sees just the bytes its own
// calls produce.
class Ps2Test : public Tec65Test {
 protected:
  void SetUp() override { open(false); }
};

struct Ps2Case {
  const char* name;
  std::function<void(Tec65Library&)> call;
  Bytes expected;
};

class Ps2Calls : public Ps2Test, public ::testing::WithParamInterface<Ps2Case> {};

TEST_P(Ps2Calls, SendTheirBytes) {
  GetParam().call(tec);
  EXPECT_EQ(controller.bytes(), GetParam().expected);
}

// Text and display commands travel between 0xE7 and 0xE8 while the display is not selected.
// GoToXY(2, 1) takes row then column but sends column then row, as 1, 2, and keeps them counted
// from one, where the USB report counts from zero.
INSTANTIATE_TEST_SUITE_P(
    Table, Ps2Calls,
    ::testing::Values(
        Ps2Case{
            "GoToRow2Column1", [](Tec65Library& t) { t.GoToXY(2, 1); }, {0xE7, 0x09, 1, 2, 0xE8}},
        Ps2Case{"DispStr", [](Tec65Library& t) { t.DispStr("ab"); }, {0xE7, 'a', 'b', 0xE8}},
        Ps2Case{"FormFeed", [](Tec65Library& t) { t.FormFeed(); }, {0xE7, 0x0C, 0xE8}},
        Ps2Case{"BeepOff", [](Tec65Library& t) { t.BeepOn(0); }, {0xE1}},
        Ps2Case{"CardOn", [](Tec65Library& t) { t.SetCard(1); }, {0xDE}},
        Ps2Case{"Cursor2", [](Tec65Library& t) { t.ModoCursor(2); }, {0xDB, 0x0E}},
        Ps2Case{"BrightNothing", [](Tec65Library& t) { t.LcdSetBright(3); }, {}},
        Ps2Case{"Reset", [](Tec65Library& t) { t.Reset(); }, {0xFF}},
        Ps2Case{"SelectedDisplayFramesCommands",
                [](Tec65Library& t) {
                  // The frame is sent in pieces here: selecting gives 0xE7, the character goes
                  // bare, and BeepKeyOn steps out and back with 0xE8, 0xE5, 0xE7. The repeated
                  // SetDisp(1) adds nothing, and SetDisp(0) gives the last 0xE8.
                  t.SetDisp(1);
                  t.DispCh('q');
                  t.BeepKeyOn(1);
                  t.SetDisp(1);
                  t.SetDisp(0);
                },
                {0xE7, 'q', 0xE8, 0xE5, 0xE7, 0xE8}},
        Ps2Case{"SpecialCharRowsAsGiven",
                [](Tec65Library& t) {
                  // Rows keep their upper bits on this path: 0xFF stays 0xFF, while over USB it is
                  // cut to 0x1F.
                  const std::uint8_t rows[8] = {0xFF, 0xE0, 0x20, 0x1F, 0x00, 0x80, 0x55, 0xAA};
                  t.ProgSpecialChar(3, rows);
                },
                {0xDD, 3, 0xFF, 0xE0, 0x20, 0x1F, 0x00, 0x80, 0x55, 0xAA}},
        Ps2Case{"SpecialCharInDisplayMode",
                [](Tec65Library& t) {
                  const std::uint8_t rows[8] = {0x3F, 1, 2, 3, 4, 5, 6, 0x40};
                  t.SetDisp(1);
                  t.ProgSpecialChar(0, rows);
                  t.SetDisp(0);
                },
                {0xE7, 0xE8, 0xDD, 0, 0x3F, 1, 2, 3, 4, 5, 6, 0x40, 0xE7, 0xE8}},
        Ps2Case{"SpecialCharNumber8",
                [](Tec65Library& t) {
                  // Characters are numbered 0 to 7, so 8 must send nothing, not even the 0xDD
                  // command byte.
                  const std::uint8_t rows[8] = {};
                  t.ProgSpecialChar(8, rows);
                },
                {}}),
    [](const ::testing::TestParamInfo<Ps2Case>& info) { return info.param.name; });

// The lock keys are the PC keyboard's: with the display selected the
// keyboard is put back in keyboard mode around each of them, whether the
// lock changes or not; without it nothing goes to the controller.
TEST_F(Ps2Test, LockKeysLeaveTheDisplayForTheirWork) {
  const struct {
    const char* name;
    // A pointer to a data member of Tec65Library that itself holds a function pointer, hence the
    // call form (tec.*c.call)(c.on). The table works because the three lock setters share one
    // signature.
    decltype(&::SetNumL) Tec65Library::*call;
    std::uint8_t virtualKey;
    std::int32_t on;
  } cases[] = {
      {"NumLock on", &Tec65Library::SetNumL, 0x90, 1},
      {"NumLock on again", &Tec65Library::SetNumL, 0x90, 1},
      {"CapsLock on", &Tec65Library::SetCapsL, 0x14, 1},
      {"ScrollLock on", &Tec65Library::SetPIN, 0x91, 1},
      {"NumLock off", &Tec65Library::SetNumL, 0x90, 0},
      {"CapsLock off", &Tec65Library::SetCapsL, 0x14, 0},
      {"ScrollLock off", &Tec65Library::SetPIN, 0x91, 0},
  };
  for (bool displayMode : {true, false}) {
    for (const auto& c : cases) {
      if (displayMode) tec.SetDisp(1);
      // Clearing after SetDisp(1) drops its 0xE7, leaving only what the lock call itself sends.
      controller.clearBytes();
      EXPECT_EQ((tec.*c.call)(c.on), 1) << c.name;
      // The low bit of the key state is the lock's toggle, so it equals the requested 0 or 1 even
      // when the lock was already there.
      EXPECT_EQ(input.state()[c.virtualKey] & 1, c.on) << c.name;
      const Bytes framed = displayMode ? Bytes{0xE8, 0xE7} : Bytes{};
      EXPECT_EQ(controller.bytes(), framed) << c.name;
      tec.SetDisp(0);
    }
  }
}

TEST_F(Ps2Test, USBOnlyCallsAnswerZero) {
  EXPECT_EQ(tec.IsTec65UsbOn(), 0);
  EXPECT_EQ(tec.LcdClearLine(1), 0);
  EXPECT_EQ(tec.SetupInitStr("x"), 0);
  const std::uint8_t layout[4] = {1, 2, 3, 4};
  EXPECT_EQ(tec.Tec65ProgKeyboard(4, layout), 0);
  EXPECT_TRUE(controller.bytes().empty());
}

TEST_F(Ps2Test, RefusedPortsSendNothing) {
  // SetUp has already opened with access granted, so the library is closed and opened again with
  // the refusal in place.
  tec.CloseTec65();
  controller.refuseAccess(true);
  tec.OpenTec65();
  controller.clearBytes();
  tec.DispStr("abc");
  tec.TxKbd(0x55);
  EXPECT_TRUE(controller.bytes().empty());
}

// The echo worker's framed byte and a text from the caller's thread never
// mix: each goes out whole.
TEST_F(Ps2Test, EchoedBytesNeverLandInsideAText) {
  // Echo is on for this test, so each unshifted Z stroke can add a lower-case z from the worker
  // while this thread writes texts.
  tec.SetEcho(1, 0);
  std::thread typing([this] {
    for (int i = 0; i < 100; ++i) type('Z');
  });
  for (int i = 0; i < 2000; ++i) tec.DispStr("xxxx");
  typing.join();
  // Let the worker finish what was typed.
  tec.CloseTec65();
  const Bytes& bytes = controller.bytes();
  std::size_t at = 0;
  int texts = 0;
  int echoes = 0;
  while (at < bytes.size()) {
    ASSERT_EQ(bytes[at], 0xE7) << "at " << at;
    const Bytes text = {0xE7, 'x', 'x', 'x', 'x', 0xE8};
    const Bytes echo = {0xE7, 'z', 0xE8};
    // The end of each slice is clipped to the buffer, so a frame cut short at the tail compares
    // unequal instead of reading past the end.
    if (Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
              bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at + 6, bytes.size()))) ==
        text) {
      ++texts;
      at += 6;
    } else {
      ASSERT_EQ(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at + 3, bytes.size()))),
                echo)
          << "at " << at;
      ++echoes;
      at += 3;
    }
  }
  EXPECT_EQ(texts, 2000);
  // Some echo must have occurred for the interleaving to be exercised; the test does not demand
  // one for each of the 100 strokes.
  EXPECT_GT(echoes, 0);
}

}  // namespace
}  // namespace kx::gertecusb::test
