// The serial readers as device scripts over any SerialLink (the fake port or
// a pseudo-terminal): the CMC-7 document reader, in its line protocol (text
// ended by LF) and its block protocol (STX, text, ETX and a check byte that
// starts at 0x03, answered ACK or NAK), and the bar-code scanner (each code
// ended by one byte, CR by default).
#pragma once
#include <cstdint>
#include <string>

#include "kx/testing/serial_link.h"

namespace kx::testing {

class Cmc7Reader {
 public:
  enum class Protocol { kLine = 1, kBlock = 2 };
  Cmc7Reader(SerialLink& link, Protocol protocol);
  ~Cmc7Reader() { link_.onWire(nullptr); }
  Cmc7Reader(const Cmc7Reader&) = delete;
  Cmc7Reader& operator=(const Cmc7Reader&) = delete;

  // Faults of the block protocol: the next `count` blocks sent carry a
  // wrong check byte; after NAK a block is sent again with its STX (the
  // default) or without it.
  void badChecks(unsigned count) { badChecks_ = count; }
  void resendWithStx(bool with) { resendWithStx_ = with; }

  // One document through the reader: its line (`text` as the reader sends
  // it; the line protocol adds LF).
  void read(const std::string& text);
  // The first half of a document's frame, and then nothing.
  void readAndStall(const std::string& text);

  // Every byte the driver answered with (ACK, NAK).
  const Bytes& answers() const { return answers_; }
  unsigned blocksSent() const { return blocksSent_; }

 private:
  Bytes frameOf(const std::string& text, bool withStx);
  void sendBlock(bool withStx);

  SerialLink& link_;
  Protocol protocol_;
  unsigned badChecks_ = 0;
  bool resendWithStx_ = true;
  std::string pending_;  // the block being delivered
  Bytes answers_;
  unsigned blocksSent_ = 0;
};

class BarcodeScanner {
 public:
  explicit BarcodeScanner(SerialLink& link, std::uint8_t endByte = 0x0D)
      : link_(link), end_(endByte) {}

  // A code and its end byte.
  void scan(const std::string& code) { link_.send(withEnd(code)); }
  // The code in two parts, the second `gapMs` after the first.
  void scanWithGap(const std::string& code, std::size_t splitAt, std::uint32_t gapMs);
  // Raw bytes, as a faulty scanner sends them.
  void sendRaw(const Bytes& bytes, std::uint32_t delayMs = 0) { link_.send(bytes, delayMs); }

 private:
  Bytes withEnd(const std::string& text) const;

  SerialLink& link_;
  std::uint8_t end_;
};

}  // namespace kx::testing
