// The settings calls as whole reports and controller bytes, written out
// byte for byte; the keyboard's resend request; how long a keyboard that
// left USB is looked for again.
#include <ostream>

#include "tec65_fixture.h"

namespace kx::gertecusb::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A whole report as the device takes it: report id 0, command, data
// length, data, zeros up to the report length.
Bytes report(std::initializer_list<std::uint8_t> head, std::size_t length = 65) {
  Bytes out(head);
  out.resize(length, 0);
  return out;
}

struct ReportRow {
  const char* name;
  std::function<std::int32_t(Tec65Library&)> call;
  Bytes report;
};

void PrintTo(const ReportRow& row, std::ostream* os) { *os << row.name; }

class SettingReports : public Tec65Test, public ::testing::WithParamInterface<ReportRow> {};

TEST_P(SettingReports, GoOutByteForByte) {
  open();
  EXPECT_EQ(GetParam().call(tec), 1);
  const auto reports = bus.reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].bytes, GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingReports,
    ::testing::Values(
        ReportRow{"BeepKeyOn", [](Tec65Library& t) { return t.BeepKeyOn(1); },
                  report({0x00, 0x02, 0x01, 0x01})},
        ReportRow{"BeepKeyOff", [](Tec65Library& t) { return t.BeepKeyOn(0); },
                  report({0x00, 0x02, 0x01, 0x00})},
        ReportRow{"FirmCheckSumOn", [](Tec65Library& t) { return t.ShowFirmCheckSum(1); },
                  report({0x00, 0x05, 0x01, 0x01})},
        ReportRow{"FirmCheckSumOff", [](Tec65Library& t) { return t.ShowFirmCheckSum(0); },
                  report({0x00, 0x05, 0x01, 0x00})},
        // Any nonzero flag is sent as 1.
        ReportRow{"FirmCheckSum7", [](Tec65Library& t) { return t.ShowFirmCheckSum(7); },
                  report({0x00, 0x05, 0x01, 0x01})},
        ReportRow{"BrightMode", [](Tec65Library& t) { return t.LcdBrightMode(); },
                  report({0x00, 0x07, 0x00})},
        ReportRow{"OpKeysOn", [](Tec65Library& t) { return t.SetOpKey(1); },
                  report({0x00, 0x09, 0x01, 0x01})},
        ReportRow{"OpKeysOff", [](Tec65Library& t) { return t.SetOpKey(0); },
                  report({0x00, 0x09, 0x01, 0x00})},
        ReportRow{"AutoRepeatOn", [](Tec65Library& t) { return t.AutoRepeatOnOff(1); },
                  report({0x00, 0x0A, 0x01, 0x01})},
        ReportRow{"AutoRepeatOff", [](Tec65Library& t) { return t.AutoRepeatOnOff(0); },
                  report({0x00, 0x0A, 0x01, 0x00})},
        ReportRow{"AutoRepeatMinus1", [](Tec65Library& t) { return t.AutoRepeatOnOff(-1); },
                  report({0x00, 0x0A, 0x01, 0x01})},
        ReportRow{"InstructionClear", [](Tec65Library& t) { return t.LCDInstruction(0x01); },
                  report({0x00, 0x1A, 0x01, 0x01})},
        ReportRow{"InstructionFF", [](Tec65Library& t) { return t.LCDInstruction(0xFF); },
                  report({0x00, 0x1A, 0x01, 0xFF})},
        ReportRow{"LcdOn", [](Tec65Library& t) { return t.HabilitaLCD(1); },
                  report({0x00, 0x1D, 0x01, 0x01})},
        ReportRow{"LcdOff", [](Tec65Library& t) { return t.HabilitaLCD(0); },
                  report({0x00, 0x1D, 0x01, 0x00})},
        ReportRow{"CardOn", [](Tec65Library& t) { return t.SetCard(1); },
                  report({0x00, 0x20, 0x01, 0x01})},
        ReportRow{"CardOff", [](Tec65Library& t) { return t.SetCard(0); },
                  report({0x00, 0x20, 0x01, 0x00})}),
    [](const ::testing::TestParamInfo<ReportRow>& info) { return info.param.name; });

// The same calls with the keyboard behind the PC's keyboard controller.
struct ControllerRow {
  const char* name;
  std::function<std::int32_t(Tec65Library&)> call;
  Bytes bytes;
  std::int32_t answer;
};

void PrintTo(const ControllerRow& row, std::ostream* os) { *os << row.name; }

class SettingBytes : public Tec65Test, public ::testing::WithParamInterface<ControllerRow> {};

TEST_P(SettingBytes, GoToTheController) {
  open(false);
  EXPECT_EQ(GetParam().call(tec), GetParam().answer);
  EXPECT_EQ(controller.bytes(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingBytes,
    ::testing::Values(
        ControllerRow{"BeepKeyOn", [](Tec65Library& t) { return t.BeepKeyOn(1); }, {0xE5}, 1},
        ControllerRow{"BeepKeyOff", [](Tec65Library& t) { return t.BeepKeyOn(0); }, {0xE6}, 1},
        ControllerRow{"OpKeysOn", [](Tec65Library& t) { return t.SetOpKey(1); }, {0xEB}, 1},
        ControllerRow{"OpKeysOff", [](Tec65Library& t) { return t.SetOpKey(0); }, {0xEC}, 1},
        ControllerRow{"CardOn", [](Tec65Library& t) { return t.SetCard(1); }, {0xDE}, 1},
        ControllerRow{"CardOff", [](Tec65Library& t) { return t.SetCard(0); }, {0xDF}, 1},
        // Only a change of the display selection is sent.
        ControllerRow{"LcdOn", [](Tec65Library& t) { return t.HabilitaLCD(1); }, {0xE7}, 1},
        ControllerRow{"LcdOnTwiceOffOnce",
                      [](Tec65Library& t) {
                        t.HabilitaLCD(1);
                        t.HabilitaLCD(1);
                        return t.HabilitaLCD(0);
                      },
                      {0xE7, 0xE8},
                      1},
        ControllerRow{"LcdOffWhenOff", [](Tec65Library& t) { return t.HabilitaLCD(0); }, {}, 1},
        // A keyboard command while the display is selected steps out of it.
        ControllerRow{"OpKeysWhileLcdOn",
                      [](Tec65Library& t) {
                        t.HabilitaLCD(1);
                        const std::int32_t answer = t.SetOpKey(1);
                        t.HabilitaLCD(0);
                        return answer;
                      },
                      {0xE7, 0xE8, 0xEB, 0xE7, 0xE8},
                      1},
        // Calls that exist only over USB send nothing and answer 0.
        ControllerRow{"FirmCheckSum", [](Tec65Library& t) { return t.ShowFirmCheckSum(1); }, {}, 0},
        ControllerRow{"BrightMode", [](Tec65Library& t) { return t.LcdBrightMode(); }, {}, 0},
        ControllerRow{"AutoRepeat", [](Tec65Library& t) { return t.AutoRepeatOnOff(1); }, {}, 0},
        ControllerRow{
            "Instruction", [](Tec65Library& t) { return t.LCDInstruction(0x01); }, {}, 0}),
    [](const ::testing::TestParamInfo<ControllerRow>& info) { return info.param.name; });

// The keyboard answers 0xFE when it wants a byte again: the byte goes once
// more, and only once.
struct ResendRow {
  const char* name;
  std::function<std::int32_t(Tec65Library&)> call;
  std::vector<std::pair<std::uint32_t, std::uint8_t>> replies;  // nth byte, reply
  Bytes bytes;
  std::int32_t answer;
};

void PrintTo(const ResendRow& row, std::ostream* os) { *os << row.name; }

class Resend : public Tec65Test, public ::testing::WithParamInterface<ResendRow> {};

TEST_P(Resend, SendsTheByteAgainOnce) {
  open(false);
  for (const auto& [nth, reply] : GetParam().replies) controller.replyTo(nth, reply);
  EXPECT_EQ(GetParam().call(tec), GetParam().answer);
  EXPECT_EQ(controller.bytes(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Resend,
    ::testing::Values(
        ResendRow{
            "Command", [](Tec65Library& t) { return t.BeepOn(1); }, {{0, 0xFE}}, {0xE0, 0xE0}, 1},
        ResendRow{
            "Acknowledged", [](Tec65Library& t) { return t.BeepOn(1); }, {{0, 0xFA}}, {0xE0}, 1},
        // The repeat's own answer is not read: no third copy.
        ResendRow{"RepeatAlsoRefused",
                  [](Tec65Library& t) {
                    t.BeepOn(1);
                    return t.BeepOn(0);
                  },
                  {{0, 0xFE}, {1, 0xFE}},
                  {0xE0, 0xE0, 0xE1},
                  1},
        ResendRow{"InsideAText",
                  [](Tec65Library& t) { return t.DispStr("ab"); },
                  {{1, 0xFE}},
                  {0xE7, 'a', 'a', 'b', 0xE8},
                  1},
        // The raw byte answers what the keyboard answered.
        ResendRow{"RawByteAnswered",
                  [](Tec65Library& t) { return t.TxKbd(0xED); },
                  {{0, 0xFA}},
                  {0xED},
                  0xFA},
        ResendRow{"RawByteResent",
                  [](Tec65Library& t) { return t.TxKbd(0xED); },
                  {{0, 0xFE}},
                  {0xED, 0xED},
                  0xFE},
        ResendRow{
            "RawByteUnanswered", [](Tec65Library& t) { return t.TxKbd(0xED); }, {}, {0xED}, 0}),
    [](const ::testing::TestParamInfo<ResendRow>& info) { return info.param.name; });

// A controller whose input buffer never empties: a byte waits a bounded
// number of polls and goes anyway (a raw byte waits longer).
TEST_F(Tec65Test, AStuckControllerCostsABoundedWait) {
  open(false);
  controller.stickForever(true);
  struct Row {
    const char* name;
    std::function<void()> call;
    std::uint64_t polls;
    std::uint32_t ms;
  };
  const Row rows[] = {
      // 2 polls 1 ms apart for room, 2 polls at once for an answer.
      {"Command", [&] { tec.BeepOn(1); }, 4, 2},
      // 10 polls 2 ms apart for room, 5 polls 1 ms apart for an answer.
      {"RawByte", [&] { tec.TxKbd(0xED); }, 15, 25},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    controller.clearBytes();
    const std::uint64_t polls = controller.polls();
    const std::uint32_t before = clock.now();
    row.call();
    EXPECT_EQ(controller.bytes().size(), 1u);
    EXPECT_EQ(controller.polls() - polls, row.polls);
    EXPECT_EQ(clock.now() - before, row.ms);
  }
  controller.stickForever(false);
}

// After a keyboard left USB it is looked for at each call, and after more
// than 10 misses it counts as gone; a keyboard not on USB is looked for at
// each call until it has been found 30 times since the open.
TEST_F(Tec65Test, AKeyboardThatLeftUsbIsLookedForAgainABoundedNumberOfTimes) {
  open();
  const auto enumerated = [&](const std::function<void()>& call) {
    const int before = bus.enumerations();
    call();
    return bus.enumerations() - before;
  };
  for (int found = 1; found <= 30; ++found) {
    SCOPED_TRACE(found);
    bus.setPlugged(device, false);
    ASSERT_EQ(tec.FormFeed(), 0);  // the write fails: not on USB any more
    // 11 misses while it was on USB, then 3 more looking for a new one.
    for (int miss = 0; miss < 14; ++miss) {
      ASSERT_EQ(enumerated([&] { EXPECT_EQ(tec.IsTec65UsbOn(), 0); }), 1) << miss;
    }
    bus.setPlugged(device, true);
    ASSERT_EQ(enumerated([&] { EXPECT_EQ(tec.IsTec65UsbOn(), 1); }), 1);
  }
  bus.setPlugged(device, false);
  ASSERT_EQ(tec.FormFeed(), 0);
  for (int miss = 0; miss < 11; ++miss) {
    EXPECT_EQ(enumerated([&] { EXPECT_EQ(tec.IsTec65UsbOn(), 0); }), 1) << miss;
  }
  // Found 30 times: no more looking until the next open.
  EXPECT_EQ(enumerated([&] { EXPECT_EQ(tec.IsTec65UsbOn(), 0); }), 0);
  bus.setPlugged(device, true);
  EXPECT_EQ(enumerated([&] { EXPECT_EQ(tec.IsTec65UsbOn(), 0); }), 0);
  EXPECT_EQ(enumerated([&] { tec.FormFeed(); }), 0);
  tec.CloseTec65();
  ASSERT_EQ(tec.OpenTec65(), 0);
  EXPECT_EQ(tec.IsTec65UsbOn(), 1);
}

}  // namespace
}  // namespace kx::gertecusb::test
