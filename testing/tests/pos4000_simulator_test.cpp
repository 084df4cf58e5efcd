// The POS-4000 simulator seen from the wire: blocks in, replies and answers
// out, repeats, refusals, the queue and its journal.
#include "kx/testing/pos4000_simulator.h"

#include <gtest/gtest.h>

#include <vector>

#include "kx/platform/serial.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/virtual_clock.h"

namespace {

namespace platform = kx::platform;
namespace sim = kx::testing::pos4000;
using kx::testing::Bytes;
using kx::testing::FakeSerialPort;
using kx::testing::VirtualClock;

constexpr platform::SerialTimeouts kImmediate{platform::kReadIntervalNone, 0, 0, 0, 5000};

// A block as a driver sends it; counter when given.
Bytes block(std::uint8_t sequence, std::uint8_t command, const Bytes& data, int counter = -1) {
  Bytes out = {0x01, sequence, command};
  Bytes body;
  if (counter >= 0) {
    body.push_back(static_cast<std::uint8_t>(counter & 0xFF));
    body.push_back(static_cast<std::uint8_t>(counter >> 8));
  }
  body.insert(body.end(), data.begin(), data.end());
  out.push_back(static_cast<std::uint8_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  std::uint8_t sum = 0;
  for (std::size_t i = 1; i < out.size(); ++i) sum = static_cast<std::uint8_t>(sum + out[i]);
  out.push_back(sum);
  return out;
}

Bytes dotText() { return Bytes{'.', 0}; }

class SimulatorTest : public ::testing::Test {
 protected:
  explicit SimulatorTest(sim::Options options = {}) : printer(fake, std::move(options)) {}

  void SetUp() override {
    port = platform::openSerial("COM5");
    ASSERT_GE(port, 0);
    platform::SerialConfig config;
    config.baudRate = 9600;
    ASSERT_TRUE(platform::setSerialConfig(port, config));
    ASSERT_TRUE(platform::setSerialTimeouts(port, kImmediate));
  }
  void TearDown() override { platform::closeSerial(port); }

  // Sends bytes and lets the printer answer.
  Bytes exchange(const Bytes& bytes, std::uint32_t settleMs = 100) {
    std::uint32_t done = 0;
    EXPECT_TRUE(
        platform::writeSerial(port, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &done));
    // Step by step, so the printer sees each byte when it arrives.
    for (std::uint32_t ms = 0; ms < settleMs; ++ms) {
      clock.advance(1);
      fake.unreadInput();
    }
    std::uint8_t buffer[512];
    EXPECT_TRUE(platform::readSerial(port, buffer, sizeof buffer, &done));
    return Bytes(buffer, buffer + done);
  }

  VirtualClock clock{1000};
  FakeSerialPort fake{5};
  sim::Simulator printer;
  platform::SerialHandle port = platform::kInvalidSerial;
};

TEST_F(SimulatorTest, AQueryIsAcknowledgedAndAnswered) {
  const Bytes reply = exchange(block(1, 1, {}));
  // ACK, then SOH, the block's sequence and command, one byte: the model.
  EXPECT_EQ(reply, (Bytes{0x06, 0x01, 1, 1, 1, 3, static_cast<std::uint8_t>(1 + 1 + 1 + 3)}));
}

TEST_F(SimulatorTest, AnAnswerRefusedWithNakComesAgain) {
  const Bytes first = exchange(block(1, 1, {}));
  const Bytes again = exchange({0x15});
  EXPECT_EQ(again, Bytes(first.begin() + 1, first.end()));
  EXPECT_TRUE(exchange({0x06}).empty());
}

TEST_F(SimulatorTest, ARepeatedBlockIsAcknowledgedAndNotRunAgain) {
  const Bytes reading = block(9, 160, dotText(), 4);
  EXPECT_EQ(exchange(reading), Bytes{0x06});
  EXPECT_EQ(exchange(reading), Bytes{0x06});
  EXPECT_EQ(printer.timesRun(160), 1u);
  EXPECT_EQ(printer.repeatsAcknowledged(), 1u);
  // The same sequence with another counter is a new command (refused: a
  // reading X is open).
  EXPECT_EQ(exchange(block(9, 160, dotText(), 5)), Bytes{0x15});
  EXPECT_EQ(printer.lastError(), 1);
  // Sent again after its refusal, it is still that block.
  EXPECT_EQ(exchange(block(9, 160, dotText(), 5)), Bytes{0x15});
  ASSERT_EQ(printer.received().size(), 4u);
  const std::vector<bool> isNew = {printer.received()[0].isNew, printer.received()[1].isNew,
                                   printer.received()[2].isNew, printer.received()[3].isNew};
  EXPECT_EQ(isNew, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(printer.newBlocks(160), 2u);
  EXPECT_EQ(printer.newBlocks(161), 0u);
  EXPECT_EQ(printer.newBlocks(), 2u);
}

TEST_F(SimulatorTest, ABlockWithABadCheckIsRefused) {
  Bytes bad = block(1, 160, dotText(), 1);
  bad.back() ^= 0xFF;
  EXPECT_EQ(exchange(bad), Bytes{0x15});
  EXPECT_EQ(printer.lastError(), 88);
  EXPECT_EQ(printer.timesRun(160), 0u);
  ASSERT_EQ(printer.received().size(), 1u);
  EXPECT_FALSE(printer.received()[0].isNew);
  EXPECT_EQ(printer.newBlocks(160), 0u);
}

TEST_F(SimulatorTest, AnUnknownCommandIsRefusedWithItsError) {
  EXPECT_EQ(exchange(block(1, 99, {}, 1)), Bytes{0x15});
  EXPECT_EQ(printer.lastError(), 1);
  const Bytes status = exchange(block(2, 3, {}));
  ASSERT_EQ(status.size(), 1u + 4u + 11u + 1u);
  EXPECT_EQ(status[5], 0);   // power
  EXPECT_EQ(status[6], 1);   // the error
  EXPECT_EQ(status[7], 99);  // the command that failed
  EXPECT_EQ(exchange(block(3, 7, {0})), Bytes{0x06});
  EXPECT_EQ(printer.lastError(), 0);
}

TEST_F(SimulatorTest, ABlockThatStopsHalfWayIsDropped) {
  const Bytes full = block(1, 160, dotText(), 1);
  EXPECT_TRUE(exchange(Bytes(full.begin(), full.begin() + 4), 1000).empty());
  EXPECT_EQ(exchange(full), Bytes{0x06});
  EXPECT_EQ(printer.docState(), sim::kDocReadingX);
}

TEST_F(SimulatorTest, TheDayMachineAnswersWithThePrintersErrors) {
  struct Step {
    Bytes block;
    std::uint8_t reply;
    std::uint8_t error;
  };
  const Step steps[] = {
      {block(1, 141, {0}, 1), 0x15, 147},        // no coupon before the day opens
      {block(2, 162, dotText(), 2), 0x15, 147},  // nor a reduction
      {block(3, 198, dotText(), 3), 0x06, 0},    // the day opens with a reading X
      {block(4, 141, {0}, 4), 0x15, 1},          // which is still open
      {block(5, 161, {2}, 5), 0x06, 0},          // ended
      {block(6, 198, dotText(), 6), 0x15, 6},    // opened once only
      {block(7, 142, {2}, 7), 0x15, 51},         // no coupon to end
      {block(8, 141, {0}, 8), 0x06, 0},          // a coupon
      {block(9, 160, dotText(), 9), 0x15, 50},   // no reading inside it
      {block(10, 154, {2}, 10), 0x06, 0},        // cancelled
      {block(11, 162, dotText(), 11), 0x06, 0},  // the reduction
      {block(12, 163, {2}, 12), 0x06, 0},        //
      {block(13, 141, {0}, 13), 0x15, 82},       // no more sales today
  };
  for (const Step& s : steps) {
    EXPECT_EQ(exchange(s.block), Bytes{s.reply}) << int(s.block[2]);
    if (s.reply == 0x15) {
      EXPECT_EQ(printer.lastError(), s.error) << int(s.block[2]);
    }
  }
  EXPECT_EQ(printer.value("CRZ"), 1);
  EXPECT_EQ(printer.value("COO"), 3);
}

class SmallQueueTest : public SimulatorTest {
 protected:
  SmallQueueTest() : SimulatorTest(sim::Options{.dayOpen = true, .queueCapacity = 2}) {}
};

TEST_F(SmallQueueTest, AFullQueueAnswersWackUntilItDrains) {
  EXPECT_EQ(exchange(block(1, 160, dotText(), 1), 20), Bytes{0x06});
  EXPECT_EQ(exchange(block(2, 130, {'A', '\r', '\n', 0}, 2), 20), Bytes{0x06});
  EXPECT_EQ(exchange(block(3, 130, {'B', '\r', '\n', 0}, 3), 20), Bytes{0x14});
  const Bytes queue = exchange(block(4, 2, {}), 20);
  ASSERT_GE(queue.size(), 6u);
  EXPECT_EQ(queue[5], 1);  // commands queued
  clock.advance(1000);
  EXPECT_EQ(exchange(block(3, 130, {'B', '\r', '\n', 0}, 3)), Bytes{0x06});
  EXPECT_EQ(printer.printed().back(), "B");
}

// Command 8 with no last coupon to cancel: ignored unless the printer is
// set to refuse it.
class RefusingCancelTest : public SimulatorTest {
 protected:
  RefusingCancelTest()
      : SimulatorTest(sim::Options{
            .dayOpen = true, .cancelLastWithoutCoupon = sim::CancelLastWithoutCoupon::kRefuse}) {}
};

TEST_F(SimulatorTest, ACancellationWithNoCouponIsIgnoredByDefault) {
  exchange(block(1, 198, dotText(), 1));
  exchange(block(2, 161, {2}, 2));
  EXPECT_EQ(exchange(block(3, 8, {})), Bytes{0x06});
  EXPECT_EQ(printer.value("CANCEL"), 0);
}

TEST_F(RefusingCancelTest, ACancellationWithNoCouponIsRefused) {
  EXPECT_EQ(exchange(block(1, 8, {})), Bytes{0x15});
  EXPECT_EQ(printer.lastError(), 79);
  EXPECT_EQ(printer.timesRun(8), 0u);
}

TEST_F(SimulatorTest, TheJournalRecordsRegisterChanges) {
  exchange(block(1, 198, dotText(), 1));
  exchange(block(2, 161, {2}, 2));
  exchange(block(3, 141, {0}, 3));
  const std::string item = std::string("\x14") + "0000001" + '\0' + "PAO" + '\0' + '\0' + "3,000" +
                           '\0' + "UN" + '\0' + "0,50" + '\0';
  EXPECT_EQ(exchange(block(4, 193, Bytes(item.begin(), item.end()), 4)), Bytes{0x06});
  EXPECT_EQ(printer.printed().back(), "001 0000001 PAO 3,000UN X 0,50 1,50");
  bool sawGrandTotal = false;
  for (const auto& change : printer.registerChanges()) {
    if (change.name == "GT") {
      EXPECT_EQ(change.before, 0);
      EXPECT_EQ(change.after, 150);
      sawGrandTotal = true;
    }
  }
  EXPECT_TRUE(sawGrandTotal);
  EXPECT_EQ(printer.value("T20"), 150);
}

TEST_F(SimulatorTest, AnAmountWithADotIsNotTheSameAsWithAComma) {
  exchange(block(1, 198, dotText(), 1));
  exchange(block(2, 161, {2}, 2));
  exchange(block(3, 141, {0}, 3));
  const std::string item = std::string("\x14") + "0000001" + '\0' + "PAO" + '\0' + '\0' + "3.000" +
                           '\0' + "UN" + '\0' + "0.50" + '\0';
  EXPECT_EQ(exchange(block(4, 193, Bytes(item.begin(), item.end()), 4)), Bytes{0x15});
  EXPECT_EQ(printer.lastError(), 65);
}

}  // namespace
