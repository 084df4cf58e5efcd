// The three forms of the Toledo frames and the stability rule they feed.
#include <string_view>

#include "kx/peripherals/scale_frame.h"
#include "kx/peripherals/weight_text.h"
#include "scale9094.h"

namespace kx::scale9094 {
namespace {

using peripherals::readWeight;
using peripherals::Rest;
using peripherals::Sign;

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kSo = 0x0E;
constexpr std::uint32_t kByteTimeoutMs = 300;
constexpr std::size_t kShortest = 4;
constexpr std::size_t kFewestDigits = 5;

}  // namespace

void Scale9094::readFrame() {
  const std::uint8_t terminator = mode() == Mode::kStx ? kEtx : kCr;
  const peripherals::ScaleFrame frame =
      peripherals::readScaleFrame(port().handle(), terminator, kByteTimeoutMs);
  if (!frame.complete() || !isEnabled() || frame.text.size() < kShortest) return;
  // The text after the first byte ends at a NUL, as the rules read it.
  const std::string text =
      frame.text.substr(0, 1) + std::string(peripherals::untilNul(frame.text.substr(1)));
  switch (mode()) {
    case Mode::kDefault:
      takeContinuous(text);
      break;
    case Mode::kStx:
      takeStx(text, frame.text.size());
      break;
    case Mode::kDigits:
      takeDigits(text, frame.text.size());
      break;
  }
}

bool Scale9094::settle(double w, bool notAboveZeroIsZero) {
  if (w == 0 || (notAboveZeroIsZero && w < 0)) {
    status_ = PESO_ZERO;
    counter_ = 0;
    return true;
  }
  double& previous = previous_[static_cast<std::size_t>(mode())];
  if (w != previous) {
    previous = w;
    counter_ = 0;
    return true;
  }
  ++counter_;
  if (counter_ == threshold_) {
    stable_ = w;
    status_ = PESO_ESTAVEL;
  } else if (counter_ > threshold_) {
    counter_ = threshold_;
    return false;
  } else {
    status_ = PESO_INSTAVEL;
  }
  return true;
}

// SO, then the weight up to 'k': blanks stand for zeros, commas are left out.
void Scale9094::takeContinuous(const std::string& text) {
  const std::size_t so = text.find(static_cast<char>(kSo));
  if (so == std::string::npos) return;
  std::string digits;
  for (std::size_t i = so + 1; i < text.size() && text[i] != 'k'; ++i) {
    if (text[i] == ',') continue;
    digits.push_back(text[i] == ' ' ? '0' : text[i]);
  }
  if (digits.size() != 6) return;
  const auto w = readWeight(digits, Sign::kMinusAllowed, Rest::kBlanks);
  if (!w) return;
  current_ = *w;
  settle(*w, false);
}

void Scale9094::takeStx(const std::string& text, std::size_t stored) {
  tracef("Leu: %d Bytes [%s]", static_cast<int>(stored), text.c_str() + 1);
  const std::size_t stx = text.find(static_cast<char>(kStx));
  const std::string_view number =
      stx == std::string::npos ? std::string_view() : std::string_view(text).substr(stx + 1);
  if (number.size() >= kShortest) {
    // A tare reads negative: not above 0, it is zero weight.
    if (const auto w = readWeight(number, Sign::kMinusAllowed, Rest::kAnything)) {
      const double weight = peripherals::hasDecimalSeparator(number) ? *w * 1000 : *w;
      current_ = weight;
      if (!settle(weight, true)) return;
    }
  }
  tracef("Estado Atual = %d", static_cast<int>(status_));
  if (status_ != PESO_ESTAVEL) sendEnq("NOTIF Mandou ENQ");
}

void Scale9094::takeDigits(const std::string& text, std::size_t stored) {
  tracef("Leu: %d Bytes [%s]", static_cast<int>(stored), text.c_str() + 1);
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  if (digits.size() < kFewestDigits) return;
  // Leading zeros add no digit to the weight: a long run of them is 0.
  const std::size_t first = digits.find_first_not_of('0');
  const std::string_view significant =
      first == std::string::npos ? std::string_view("0") : std::string_view(digits).substr(first);
  const auto w = readWeight(significant, Sign::kNone, Rest::kBlanks);
  if (!w) return;  // more digits than any weight has
  current_ = *w;
  if (!settle(*w, true)) return;
  tracef("Estado Atual = %d", static_cast<int>(status_));
}

}  // namespace kx::scale9094
