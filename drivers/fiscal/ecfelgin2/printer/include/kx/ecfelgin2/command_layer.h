// The routines on top of the exchange: typed register reads, the printer's
// state, its payment methods, and the composition of printed text into
// blocks of lines.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kx/ecfelgin2/protocol.h"
#include "kx/fiscal/text.h"

namespace kx::ecfelgin2 {

inline constexpr std::uint32_t kReadTimeoutMs = 5000;
inline constexpr std::uint32_t kMethodTimeoutMs = 1000;
inline constexpr std::size_t kPendingMax = 99;
inline constexpr std::size_t kBlockMax = 482;
inline constexpr std::int32_t kNoCashMethod = -2;

// "Indicadores" bits.
inline constexpr std::uint32_t kIndIntervention = 0x1;
inline constexpr std::uint32_t kIndDayOpen = 0x40;
inline constexpr std::uint32_t kIndReductionDue = 0x80;
inline constexpr std::uint32_t kIndDocumentOpen = 0x400;

class CommandLayer : public kx::fiscal::LinePrinter {
 public:
  explicit CommandLayer(Protocol& protocol) : protocol_(protocol) {}

  Protocol& protocol() { return protocol_; }

  // One read each; nothing when it failed (the last error says why).
  std::optional<std::int64_t> readInteger(std::string_view name);
  std::optional<bool> readFlag(std::string_view name);
  std::optional<double> readMoney(std::string_view name);
  std::optional<std::string> readText(std::string_view name, std::size_t max = 255);
  bool readDate(std::string_view name, REGDATA* date);
  bool readTime(std::string_view name, REGHORA* time);

  // The driver state of "Indicadores" (TERMINAL_*), or -4.
  std::int32_t ReadState();
  // Fills the linked flags and the cash method; with defineCash, a free
  // method becomes "Dinheiro" when none is.
  bool ReadPaymentMethods(bool defineCash);
  bool linked(std::int32_t method) const {
    return method >= 0 && method < 10 && linked_[static_cast<std::size_t>(method)];
  }
  std::int32_t cashMethod() const { return cashMethod_; }

  // Text lines: see LinePrinter. A text that fills the pending line to 99
  // characters ends it; ended lines gather in blocks printed by
  // "ImprimeTexto".
  std::int32_t printLine(const char* text, std::uint32_t flags) override;
  bool AppendLine(std::uint32_t flags, const char* text);
  bool FeedLines(std::int32_t count);
  bool FlushText();
  void clearText() {
    pending_.clear();
    block_.clear();
  }
  bool linePending() const { return !pending_.empty(); }
  const std::string& block() const { return block_; }

 private:
  bool exec(std::string_view command, std::string_view nameParam, std::string_view name,
            std::uint32_t timeoutMs);
  bool finishLine();

  Protocol& protocol_;
  std::array<bool, 10> linked_{};
  std::int32_t cashMethod_ = kNoCashMethod;
  std::string pending_;
  std::string block_;
};

}  // namespace kx::ecfelgin2
