// A serial line that damages what the device sends: between the device and
// the port, a share of its sends (each answer block or single byte) is cut
// short or has one byte changed, chosen by a seeded generator so a run can
// be repeated. What the library sends reaches the device untouched.
//
// One send can also be struck by its number: lost, sent late, or sent with
// one byte changed, so a test can walk a fault over every answer in turn.
#pragma once
#include <cstdint>
#include <random>

#include "kx/testing/serial_link.h"

namespace kx::testing {

class DamagingLink : public SerialLink {
 public:
  enum class Strike {
    kLost,     // never sent
    kLate,     // sent `lateMs` after the device meant to (what follows waits for it)
    kDamaged,  // sent with its middle byte changed
  };

  // `percent` of the device's sends are damaged (0 to 100).
  DamagingLink(SerialLink& line, unsigned percent, std::uint32_t seed)
      : line_(line), percent_(percent), random_(seed) {}

  void setPercent(unsigned percent) { percent_ = percent; }
  // Starts the generator again from `seed`: the damage of a run is repeated.
  void reseed(std::uint32_t seed) { random_.seed(seed); }
  unsigned damaged() const { return damaged_; }

  // The device's sends are counted from 0 again; the `at`th one from now
  // (1 = the next) is struck; `at` 0 strikes none.
  void strike(unsigned at, Strike how, std::uint32_t lateMs = 0) {
    sends_ = 0;
    strikeAt_ = at;
    strike_ = how;
    lateMs_ = lateMs;
  }
  // The device's sends since the last strike().
  unsigned sends() const { return sends_; }

  unsigned comNumber() const override { return line_.comNumber(); }
  void onWire(WireHandler handler) override { line_.onWire(std::move(handler)); }
  void send(const Bytes& bytes, std::uint32_t delayMs = 0) override {
    if (++sends_ == strikeAt_ && !bytes.empty()) {
      switch (strike_) {
        case Strike::kLost:
          return;
        case Strike::kLate:
          return line_.send(bytes, delayMs + lateMs_);
        case Strike::kDamaged: {
          Bytes changed = bytes;
          changed[changed.size() / 2] ^= 0x5A;
          return line_.send(changed, delayMs);
        }
      }
    }
    line_.send(damage(bytes), delayMs);
  }
  void sendEndless(const Bytes& pattern) override { line_.sendEndless(pattern); }
  void stopSending() override { line_.stopSending(); }
  bool hasModemLines() const override { return line_.hasModemLines(); }
  void setModemStatus(std::uint32_t bits) override { line_.setModemStatus(bits); }
  const Bytes& wire() const override { return line_.wire(); }
  void clearWire() override { line_.clearWire(); }

 private:
  Bytes damage(Bytes bytes) {
    if (bytes.empty() || pick(100) >= percent_) return bytes;
    ++damaged_;
    if (pick(2) == 0) {
      bytes.resize(pick(static_cast<std::uint32_t>(bytes.size())));  // cut short
    } else {
      bytes[pick(static_cast<std::uint32_t>(bytes.size()))] ^=
          static_cast<std::uint8_t>(1 + pick(255));  // one byte changed
    }
    return bytes;
  }
  std::uint32_t pick(std::uint32_t below) {
    return std::uniform_int_distribution<std::uint32_t>(0, below - 1)(random_);
  }

  SerialLink& line_;
  unsigned percent_;
  std::mt19937 random_;
  unsigned damaged_ = 0;
  unsigned sends_ = 0;
  unsigned strikeAt_ = 0;
  Strike strike_ = Strike::kLost;
  std::uint32_t lateMs_ = 0;
};

}  // namespace kx::testing
