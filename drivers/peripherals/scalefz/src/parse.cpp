// The frames of the three Filizola models, each with the STX that starts it
// as its first stored byte.
#include <string_view>

#include "kx/kxaux/numbers.h"
#include "kx/peripherals/weight_text.h"
#include "scalefz.h"

namespace kx::scalefz {
namespace {

using peripherals::readWeight;
using peripherals::Rest;
using peripherals::ScaleReading;
using peripherals::Sign;

constexpr std::int32_t kWrongForm = -1;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// BP-15: STX and five characters, a weight in grams (what follows the
// number, a unit, is not read) or a state word.
void parseBp15(std::string_view text, ScaleReading& r) {
  if (text.size() != 6) {
    r.status = kWrongForm;
    return;
  }
  const std::string_view field = peripherals::untilNul(text.substr(1));
  if (!field.empty() && (isDigit(field[0]) || field[0] == '-')) {
    const auto w = readWeight(field, Sign::kMinusAllowed, Rest::kAnything);
    if (!w) {
      r.status = kWrongForm;
      return;
    }
    r.current = *w;
    r.settle(*w);
    return;
  }
  r.stable = 0;
  r.counter = 0;
  if (field == "IIIII") {
    r.status = PESO_INSTAVEL;
  } else if (field == "NNNNN") {
    r.status = PESO_NNNNN;
  } else if (field == "SSSSS") {
    r.status = PESO_SSSSS;
  } else {
    r.status = kWrongForm;
  }
}

// MF-30 and CS line: STX, a blank and the weight (kilograms when it holds a
// decimal separator; a tare is negative), or anything but a blank while the
// load moves.
void parseBlankLed(std::string_view text, bool csLine, ScaleReading& r) {
  if (text.size() < 7) {
    r.status = kWrongForm;
    return;
  }
  if (text[1] != ' ') {
    r.counter = 0;
    r.stable = 0;
    r.status = PESO_INSTAVEL;
    return;
  }
  std::string_view field = text.substr(1);
  if (csLine) field = field.substr(0, 6);
  field = peripherals::untilNul(field);
  const auto w = readWeight(field, Sign::kMinusAllowed, Rest::kAnything);
  if (!w) {
    r.status = kWrongForm;
    return;
  }
  double weight = *w;
  if (peripherals::hasDecimalSeparator(field)) weight = KXAUX_AjustaDecimais(weight * 1000);
  r.current = weight;
  r.settle(weight);
}

}  // namespace

void parseFrame(const std::string& text, std::uint32_t model, ScaleReading& reading) {
  reading.current = 0;
  switch (model) {
    case kBp15:
      parseBp15(text, reading);
      break;
    case kMf30:
      parseBlankLed(text, false, reading);
      break;
    case kCsLine:
      parseBlankLed(text, true, reading);
      break;
    default:
      reading.status = kWrongForm;
      break;
  }
}

}  // namespace kx::scalefz
