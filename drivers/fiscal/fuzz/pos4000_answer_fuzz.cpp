// Any bytes as a POS-4000's answers to one query, read by the driver's
// protocol through kxaux32 on a fake port and the virtual clock. The input's
// first byte is the query's command; the rest is what the printer sends, in
// up to three parts split at the byte 0xFE: the first after the ACK of the
// query's block, each next one after a NAK of the driver's.
// Oracles beyond a crash: the query ends within its tries and waits; an
// answer taken was sent whole, as the block the driver's own encoder makes
// of its fields; every record read from it keeps its layout's widths.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "kx/ecfpos4000/block.h"
#include "kx/ecfpos4000/protocol.h"
#include "kx/ecfpos4000/records.h"
#include "kx/kxaux.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/virtual_clock.h"

namespace {

using kx::ecfpos4000::Bytes;
namespace p4 = kx::ecfpos4000;

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "oracle failed: %s\n", what);
    std::abort();
  }
}

bool contains(const Bytes& haystack, const Bytes& needle) {
  if (needle.size() > haystack.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
    if (std::equal(needle.begin(), needle.end(), haystack.begin() + static_cast<long>(i))) {
      return true;
    }
  }
  return false;
}

// The printer: ACK and the first part once the query's block is in, the
// next part after each NAK.
class Printer {
 public:
  Printer(kx::testing::FakeSerialPort& port, std::vector<Bytes> parts)
      : port_(port), parts_(std::move(parts)) {
    port_.setModemStatus(kx::platform::kModemCts | kx::platform::kModemDsr);
    port_.onWire([this](std::uint8_t b) { take(b); });
  }

 private:
  void take(std::uint8_t b) {
    if (inBlock_ == 0 && b == p4::kSoh) {
      inBlock_ = 1;
      return;
    }
    if (inBlock_ > 0) {
      ++inBlock_;
      if (inBlock_ == 4)
        left_ = b + 1;  // the length byte, then data and check
      else if (inBlock_ > 4 && --left_ == 0) {
        inBlock_ = 0;
        port_.send({p4::kAck});
        next();
      }
      return;
    }
    if (b == p4::kNak) next();
  }
  void next() {
    if (sent_ < parts_.size()) port_.send(parts_[sent_++], 5);
  }

  kx::testing::FakeSerialPort& port_;
  std::vector<Bytes> parts_;
  std::size_t sent_ = 0;
  int inBlock_ = 0;
  int left_ = 0;
};

void checkRecords(std::span<const std::uint8_t> data) {
  const p4::InfoRecord info = p4::decodeInfo(data);
  require(info.version.size() == 5 && info.date.size() == 8 && info.time.size() == 4 &&
              info.fiscalDate.size() == 8,
          "information record widths");
  require(info.hour() >= 0 && info.minute() >= 0, "information record time");
  require(p4::decodeSerial(data).text.size() < data.size() + 1, "serial text inside the answer");
  require(p4::decodeRegisterName(data).name.size() <= data.size(),
          "register name inside the answer");
  require(p4::decodeOpeningDate(data).size() == 8, "opening date width");
  for (bool indexed : {false, true}) {
    const double value = p4::decodeValue(data, indexed);
    require(std::isfinite(value), "value finite");
  }
  if (const auto rate = p4::decodeTaxRate(data)) {
    require(rate->percentTimes100 <= 9999, "tax rate within 99,99");
  }
  require(!p4::modelText(data.empty() ? 0 : data[0]).empty(), "model text");
  (void)p4::decodeStatus(data);
  (void)p4::decodeFlags(data);
  (void)p4::decodeDocState(data);
  (void)p4::decodeQueue(data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::vector<Bytes> parts(1);
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0xFE && parts.size() < 3)
      parts.emplace_back();
    else
      parts.back().push_back(data[i]);
  }
  // The answers are read from these parts alone: a byte that is in none of
  // them cannot have been taken.
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());

  kx::testing::VirtualClock clock(1000);
  kx::testing::FakeSerialPort port{1};
  Printer printer(port, parts);
  const p4::ProtocolOptions options;  // kept by reference
  p4::Protocol protocol(p4::ProtocolHooks{}, options);
  std::int32_t handle = KXAUX_OpenComm(-1, "COM1:9600,E,8,1", nullptr, 2048, 2048);
  require(handle >= 0, "port opened");
  protocol.attach(handle);
  const std::uint8_t command = data[0] == 0 ? 1 : data[0];
  const std::uint32_t start = clock.now();
  const bool answered = protocol.query(command, {}, false);
  // 3 times: a block (6 tries, under 20 s) and its answer (3 tries, under 20 s).
  require(clock.now() - start <= 3 * (20000 + 20000), "query within its tries and waits");
  if (answered) {
    const p4::Answer& answer = protocol.lastAnswer();
    const std::span<const std::uint8_t> bytes = answer.bytes();
    const auto block = p4::encodeBlock(answer.sequence, answer.command, std::nullopt, bytes);
    require(block.has_value(), "answer re-encodes");
    bool whole = false;
    for (const Bytes& part : parts) whole = whole || contains(part, *block);
    require(whole, "answer taken as it was sent");
    checkRecords(bytes);
  }
  protocol.detach();
  KXAUX_CloseComm(&handle);
  return 0;
}
