// The calls over USB against the simulated bus: the reports they write.
#include <atomic>
#include <thread>

#include "tec65_fixture.h"

namespace kx::gertecusb::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Reports = std::vector<std::pair<int, Bytes>>;

// Plugs and opens by hand because the fixture's open clears the reports, and the command 0 written
// during opening is what this test looks for.
TEST_F(Tec65Test, OpenFindsTheKeyboardAndTestsItsPresence) {
  device = bus.plug(kVendor, kProduct);
  ASSERT_EQ(tec.OpenTec65(), 0);
  ASSERT_FALSE(bus.reports().empty());
  EXPECT_EQ(bus.reports().front().command(), 0);
  EXPECT_EQ(tec.IsTec65UsbOn(), 1);
}

struct CallCase {
  const char* name;
  std::function<std::int32_t(Tec65Library&)> call;
  Reports expected;
  std::int32_t answer;
};

class UsbCalls : public Tec65Test, public ::testing::WithParamInterface<CallCase> {};

// The fixture's open discards the reports of opening and flag resetting, so the comparison is
// exact: an extra report fails the row just as a missing one does. Refused calls pair an empty
// list with the answer 0.
TEST_P(UsbCalls, WriteTheirReports) {
  open();
  EXPECT_EQ(GetParam().call(tec), GetParam().answer);
  EXPECT_EQ(sent(), GetParam().expected);
}

// Rows with bits above the low five show the masking in the SpecialChar case: 0xFF goes out as
// 0x1F and 0x20 as 0, while 0x1F passes unchanged.
const std::uint8_t kRows[8] = {0xFF, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x1F};

// Each expected entry is a command number with its data. GoToXY sends column then row, each less
// one, so (2, 1) becomes {0, 1} and column 0 wraps to 0xFF. BeepOn turns any nonzero argument such
// as 5 into 1. The two partial setups fill the first ten bytes with 3; Tec65SetupType then puts 1
// and its value at offsets 10 and 11, Tec65SetupBright at 12 and 13.
INSTANTIATE_TEST_SUITE_P(
    Table, UsbCalls,
    ::testing::Values(
        CallCase{"GoToRow2Column1", [](Tec65Library& t) { return t.GoToXY(2, 1); },
                 {{23, {0, 1}}}, 1},
        // Positions off the display go to the keyboard as they are.
        CallCase{"GoToColumn0", [](Tec65Library& t) { return t.GoToXY(1, 0); },
                 {{23, {0xFF, 0}}}, 1},
        CallCase{"GoToRow3Column41", [](Tec65Library& t) { return t.GoToXY(3, 41); },
                 {{23, {40, 2}}}, 1},
        CallCase{"Instruction", [](Tec65Library& t) { return t.LCDInstruction(0x38); },
                 {{26, {0x38}}}, 1},
        CallCase{"InstructionLowByte", [](Tec65Library& t) { return t.LCDInstruction(0x1C1); },
                 {{26, {0xC1}}}, 1},
        CallCase{"FormFeed", [](Tec65Library& t) { return t.FormFeed(); }, {{20, {}}}, 1},
        CallCase{"LineFeed", [](Tec65Library& t) { return t.LineFeed(); }, {{18, {}}}, 1},
        CallCase{"CarRet", [](Tec65Library& t) { return t.CarRet(); }, {{19, {}}}, 1},
        CallCase{"BackSpace", [](Tec65Library& t) { return t.BackSpace(); }, {{17, {}}}, 1},
        CallCase{"ClearLine2", [](Tec65Library& t) { return t.LcdClearLine(2); }, {{22, {}}}, 1},
        CallCase{"ClearLine3", [](Tec65Library& t) { return t.LcdClearLine(3); }, {}, 0},
        CallCase{"CursorBoth", [](Tec65Library& t) { return t.ModoCursor(3); },
                 {{31, {1, 1}}}, 1},
        CallCase{"CursorBlink", [](Tec65Library& t) { return t.ModoCursor(1); },
                 {{31, {0, 1}}}, 1},
        CallCase{"CursorBad", [](Tec65Library& t) { return t.ModoCursor(4); }, {}, 0},
        CallCase{"Bright15", [](Tec65Library& t) { return t.LcdSetBright(15); }, {{28, {15}}}, 1},
        CallCase{"Bright16", [](Tec65Library& t) { return t.LcdSetBright(16); }, {}, 0},
        CallCase{"Track3", [](Tec65Library& t) { return t.CardTrackOnOff(1, 3); }, {{35, {1}}},
                 1},
        CallCase{"Track4", [](Tec65Library& t) { return t.CardTrackOnOff(1, 4); }, {}, 0},
        CallCase{"Beep", [](Tec65Library& t) { return t.BeepOn(5); }, {{11, {1}}}, 1},
        CallCase{"KeyboardOff", [](Tec65Library& t) { return t.KeyboardOnOff(0); }, {{1, {0}}},
                 1},
        CallCase{"SpecialChar", [](Tec65Library& t) { return t.ProgSpecialChar(7, kRows); },
                 {{27, {7, 0x1F, 1, 2, 4, 8, 0x10, 0, 0x1F}}}, 1},
        CallCase{"SpecialChar8", [](Tec65Library& t) { return t.ProgSpecialChar(8, kRows); },
                 {}, 0},
        CallCase{"SpecialCharNull",
                 [](Tec65Library& t) { return t.ProgSpecialChar(1, nullptr); }, {}, 0},
        CallCase{"Setup",
                 [](Tec65Library& t) { return t.Tec65Setup(1, 0, 5, 1, 1, 0, 0, 1, 1, 0); },
                 {{8, {1, 3, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0}}}, 1},
        CallCase{"SetupBright", [](Tec65Library& t) { return t.Tec65SetupBright(9); },
                 {{8, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0, 0, 1, 9, 0, 0}}}, 1},
        CallCase{"SetupType", [](Tec65Library& t) { return t.Tec65SetupType(200); },
                 {{8, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 200, 0, 0, 0, 0}}}, 1},
        CallCase{"SetupType256", [](Tec65Library& t) { return t.Tec65SetupType(256); }, {}, 0},
        CallCase{"DispStrNull", [](Tec65Library& t) { return t.DispStr(nullptr); }, {}, 0},
        CallCase{"InitStrNull", [](Tec65Library& t) { return t.SetupInitStr(nullptr); }, {}, 0},
        CallCase{"InitStr",
                 [](Tec65Library& t) { return t.SetupInitStr("Caixa livre"); },
                 {{13, {1}},
                  {14, {'C', 'a', 'i', 'x', 'a', ' ', 'l', 'i', 'v', 'r', 'e'}},
                  {13, {0}}},
                 1},
        CallCase{"RawNull", [](Tec65Library& t) { return t.RawSendReport(3, nullptr); }, {}, 0},
        CallCase{"Raw65",
                 [](Tec65Library& t) {
                   const std::uint8_t bytes[65] = {};
                   return t.RawSendReport(65, bytes);
                 },
                 {}, 0},
        CallCase{"ProgKeyboardTooBig",
                 [](Tec65Library& t) {
                   // An oversized layout must be refused before the begin report, since the
                   // expected list is empty.
                   static const std::uint8_t layout[512] = {};
                   return t.Tec65ProgKeyboard(512, layout);
                 },
                 {}, 0},
        CallCase{"SetDisp", [](Tec65Library& t) { return t.SetDisp(1); }, {{48, {1}}}, 1}),
    [](const ::testing::TestParamInfo<CallCase>& info) { return info.param.name; });

TEST_F(Tec65Test, DispStrSendsAtMost47CharactersInThreeReports) {
  open();
  // Of the 50 characters, 20, 20 and 7 go out and the last three are dropped, yet the call still
  // answers 1.
  const std::string text(50, 'x');
  EXPECT_EQ(tec.DispStr(text.c_str()), 1);
  const auto reports = sent();
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].second.size(), 20u);
  EXPECT_EQ(reports[1].second.size(), 20u);
  EXPECT_EQ(reports[2].second.size(), 7u);
  for (const auto& r : reports) EXPECT_EQ(r.first, 25);
}

TEST_F(Tec65Test, UpperCaseDisplayShowsCapitals) {
  open();
  tec.SetCapsL(1);
  // Turning the lock on may write reports of its own; clearing them makes index 0 the string and
  // index 1 the single character. The later SetCapsL(0) can only append after those two.
  bus.clearReports();
  tec.DispStr("ab1");
  tec.DispCh('z');
  tec.SetCapsL(0);
  EXPECT_EQ(sent()[0].second, (Bytes{'A', 'B', '1'}));
  EXPECT_EQ(sent()[1].second, (Bytes{'Z'}));
}

TEST_F(Tec65Test, ProgKeyboardSendsThirtyTwoBlocksBetweenBeginAndEnd) {
  open();
  std::vector<std::uint8_t> layout(100);
  // Values run from 1 to 100 and are never zero, so a zero found in a block can only be filling.
  for (std::size_t i = 0; i < layout.size(); ++i) layout[i] = static_cast<std::uint8_t>(i + 1);
  const std::uint32_t before = clock.now();
  EXPECT_EQ(tec.Tec65ProgKeyboard(100, layout.data()), 1);
  const auto reports = sent();
  // One begin report, 32 numbered blocks and one end report make 34, however short the layout is.
  // Block n is therefore at index n + 1.
  ASSERT_EQ(reports.size(), 34u);
  EXPECT_EQ(reports.front(), (std::pair<int, Bytes>{3, {1}}));
  EXPECT_EQ(reports.back(), (std::pair<int, Bytes>{3, {0}}));
  EXPECT_EQ(reports[1].second[0], 0);
  EXPECT_EQ(reports[1].second[1], 1);
  EXPECT_EQ(reports[7].second[0], 6);
  // With sixteen layout bytes after the block number, block 6 covers offsets 96 to 111, so
  // position 16 would be offset 111, beyond the 100 given.
  EXPECT_EQ(reports[7].second[16], 0);  // past the layout: zeros
  EXPECT_EQ(reports[32].second[0], 31);
  // At least 10 ms for each of the 32 blocks plus 300 ms, 620 ms in all, must pass on the virtual
  // clock.
  EXPECT_GE(clock.now() - before, 32u * 10 + 300);
}

TEST_F(Tec65Test, ReportsGoOutAtTheDevicesLengthZeroFilled) {
  for (std::uint16_t length : {9, 65, 129}) {
    SCOPED_TRACE(length);
    // A bus of its own for each length starts with no device or reports. The library is opened
    // against it and closed at the end of the pass, before this bus is destroyed.
    kx::testing::FakeHidBus fresh;
    fresh.plug(kVendor, kProduct, length);
    tec.OpenTec65();
    fresh.clearReports();
    tec.GoToXY(1, 1);
    const auto reports = fresh.reports();
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].bytes.size(), length);
    EXPECT_EQ(fresh.wrongLengthWrites(), 0);
    // The first five bytes are left out, as the head of the report and the position data lie
    // there; even the 9-byte report has a tail to check.
    for (std::size_t i = 5; i < reports[0].bytes.size(); ++i) EXPECT_EQ(reports[0].bytes[i], 0);
    tec.CloseTec65();
  }
}

// Neither losing the keyboard nor getting it back needs a new OpenTec65: the next call notices the
// change by itself.
TEST_F(Tec65Test, UnpluggedAnswersZeroAndAReplugIsNoticed) {
  open();
  bus.setPlugged(device, false);
  EXPECT_EQ(tec.FormFeed(), 0);
  EXPECT_EQ(tec.IsTec65UsbOn(), 0);
  bus.setPlugged(device, true);
  EXPECT_EQ(tec.FormFeed(), 1);
  EXPECT_EQ(tec.IsTec65UsbOn(), 1);
}

TEST_F(Tec65Test, AFailedWriteFindsTheDeviceAgainAndRetriesOnce) {
  open();
  // One failure is absorbed by the retry and the caller still gets 1. Two failures use up both
  // attempts and give 0, and the call after that succeeds, so a failed call leaves no lasting
  // error state.
  bus.failWrites(1);
  EXPECT_EQ(tec.FormFeed(), 1);
  bus.failWrites(2);
  EXPECT_EQ(tec.FormFeed(), 0);
  EXPECT_EQ(tec.FormFeed(), 1);
}

TEST_F(Tec65Test, IdsFromTheRegistryFindAnotherKeyboard) {
  // The two lists pair up by position and hold hexadecimal ids: 12G4 goes with 1, and 0abcd5 with
  // 2.
  registry.setValue(kx::platform::RegistryRoot::kLocalMachine,
                    "SOFTWARE\\GERTEC Telecomunicações\\Tec 65 USB\\1.0", "Vend", "12G4;0abcd5;");
  registry.setValue(kx::platform::RegistryRoot::kLocalMachine,
                    "SOFTWARE\\GERTEC Telecomunicações\\Tec 65 USB\\1.0", "Prod", "1;2;");
  bus.plug(0x1234, 0x0001);  // a bad number in the list: not matched
  EXPECT_EQ(tec.OpenTec65(), 0);
  EXPECT_EQ(tec.IsTec65UsbOn(), 0);
  tec.CloseTec65();
  // The first keyboard is still plugged in, so the answer 1 below can come only from this second
  // one matching.
  bus.plug(0x0ABC, 0x0002);  // four digits kept of "0abcd5"
  EXPECT_EQ(tec.OpenTec65(), 0);
  EXPECT_EQ(tec.IsTec65UsbOn(), 1);
}

TEST_F(Tec65Test, AFailingListingFindsNothing) {
  bus.plug(kVendor, kProduct);
  // The keyboard is present but cannot be listed, so opening finds nothing. Once listing works,
  // IsTec65UsbOn searches again and finds it without a second open.
  bus.failEnumeration(true);
  tec.OpenTec65();
  EXPECT_EQ(tec.IsTec65UsbOn(), 0);
  bus.failEnumeration(false);
  EXPECT_EQ(tec.IsTec65UsbOn(), 1);
}

TEST_F(Tec65Test, ResetSendsItsCommandAndClosesTheHandle) {
  open();
  const std::uint32_t before = clock.now();
  EXPECT_EQ(tec.Reset(), 1);
  EXPECT_EQ(sent(), (Reports{{12, {'5'}}}));
  // The reset takes at least seven seconds, spent on the virtual clock. No handle may stay open
  // afterwards.
  EXPECT_GE(clock.now() - before, 7000u);
  EXPECT_EQ(bus.openHandles(), 0);
}

TEST_F(Tec65Test, NullPointersAreRefused) {
  open();
  EXPECT_EQ(tec.ReadOpKey(nullptr), 0);
  EXPECT_EQ(tec.GetMCRBuf(nullptr), 0);
  EXPECT_EQ(tec.GetMCRMsg(nullptr), 0);
  // A valid length of 10 leaves the null pointer as the reason for refusal, and the check below
  // shows that no begin report went out first.
  EXPECT_EQ(tec.Tec65ProgKeyboard(10, nullptr), 0);
  EXPECT_TRUE(sent().empty());
}

}  // namespace
}  // namespace kx::gertecusb::test

namespace kx::gertecusb::test {
namespace {

// Writes from the echo and the caller while another thread finds the device
// again: the handle being written to is never closed under a write.
TEST_F(Tec65Test, RediscoveryNeverClosesAHandleUnderAWrite) {
  open();
  std::atomic<bool> done{false};
  std::thread replugging([&] {
    for (int i = 0; i < 200; ++i) {
      bus.setPlugged(device, i % 2 == 0);
      // Asking for presence makes the library look for the device again, which can drop or replace
      // the handle the main thread is writing through.
      tec.IsTec65UsbOn();
    }
    // The loop ends on i = 199, an odd pass that leaves the device unplugged, so it is plugged in
    // again before done is set; the final FormFeed relies on that.
    bus.setPlugged(device, true);
    done = true;
  });
  while (!done) tec.DispCh('x');
  replugging.join();
  EXPECT_EQ(bus.closedHandleWrites(), 0);
  EXPECT_EQ(bus.doubleCloses(), 0);
  EXPECT_EQ(tec.FormFeed(), 1);
}

}  // namespace
}  // namespace kx::gertecusb::test
