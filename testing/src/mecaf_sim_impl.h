// Inside the Mecaf simulator: the Daruma printer's fiscal day driven by the
// Mecaf commands, and the frames that carry them.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "daruma_sim_impl.h"
#include "kx/testing/mecaf_simulator.h"
#include "sim_core.h"

namespace kx::testing::mecaf {

static_assert(kAnyCommand == sim::kAnyCommand);

// What a Mecaf command did: 0 done, else the printer's error number; the
// answer text and how long the printer works before answering.
struct Result {
  int error = 0;
  std::string text;
  std::uint32_t delayMs = 0;
};

// The Mecaf command set on the day of a Daruma printer.
struct Machine {
  explicit Machine(const Options& o);

  Result run(unsigned command, const std::string& params);
  std::string statusText() const;

  Options options;
  daruma::Printer printer;
  bool daylight = false;
  bool intervention = false;
  bool printerError = false;
  bool chequeIn = false;
  bool chequeAsked = false;
  std::uint32_t restarts = 0;
  std::array<std::string, 16> paymentNames;

 private:
  Result fromPrinter(unsigned command, std::uint8_t fs345, const std::string& data);
  Result sellItem(const std::string& params);
  Result readRegister(const std::string& params) const;
};

struct Simulator::Impl {
  Impl(SerialLink& l, Options o);

  SerialLink& link;
  Machine machine;
  sim::Later later;

  using Armed = sim::ArmedFaults<Fault>::Armed;
  sim::ArmedFaults<Fault> faults;
  std::vector<Request> requests;

  Bytes rx;
  bool expectCheck = false;
  std::uint32_t lastByte = 0;
  sim::Outage dead;
  sim::Outage deaf;
  Bytes lastFrame;
  Bytes lastAnswer;

  void onByte(std::uint8_t byte);
  void onFrame();
  Armed* fault(FaultKind kind) { return faults.firing(kind); }

  // Last, so that no byte reaches a half-built or half-gone simulator.
  sim::WireHook wire{link, [this](std::uint8_t byte) { onByte(byte); }};
};

Bytes AnswerFrame(std::uint8_t sequence, std::uint8_t status, const std::string& text);

}  // namespace kx::testing::mecaf
