// The Urano lines: "* " and the weight, or in the UDC 30000 a first byte,
// "PESO:", a blank and the weight.
#include <string_view>

#include "kx/peripherals/weight_text.h"
#include "scaleudc.h"

namespace kx::scaleudc {
namespace {

constexpr std::int32_t kWrongForm = -1;

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The weight field, or nothing when the line is not of the variant's form.
// The number that starts the field is the reading, with its sign; a unit
// after it is not read.
std::optional<std::string_view> weightField(std::string_view text, bool udc30000) {
  if (udc30000) {
    if (text.size() < 8 || !sameLetters(text.substr(1, 5), "PESO:") || text[6] != ' ') {
      return std::nullopt;
    }
    return text.substr(7, 6);
  }
  if (text.size() < 7 || text[0] != '*' || text[1] != ' ') return std::nullopt;
  return text.substr(2, 6);
}

}  // namespace

void parseFrame(const std::string& text, bool udc30000, peripherals::ScaleReading& reading) {
  reading.current = 0;
  const auto field = weightField(text, udc30000);
  const auto w = field ? peripherals::readWeight(peripherals::untilNul(*field),
                                                 peripherals::Sign::kMinusAllowed,
                                                 peripherals::Rest::kAnything)
                       : std::nullopt;
  if (!w) {
    reading.status = kWrongForm;
    return;
  }
  reading.current = *w;
  reading.settle(*w);
}

}  // namespace kx::scaleudc
