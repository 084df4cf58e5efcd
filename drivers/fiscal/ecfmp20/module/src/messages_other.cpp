// The fiscal memory reading, rates, daylight saving, the clock and line feeds.
#include <cstring>
#include <string>

#include "kx/ecfmp2550/bcd.h"
#include "mp20_driver.h"

namespace kx::ecfmp20 {
namespace {

using ecfmp2550::BcdDigits;
using ecfmp2550::BcdToDate;
using ecfmp2550::BcdToDouble;
using ecfmp2550::PutDouble;

// Five minutes, granted to the command and then again to the ready wait.
constexpr std::uint32_t kMemoryMs = 300000;
constexpr std::uint32_t kRatesMs = 2000;
constexpr std::uint32_t kDaylightMs = 20000;

}  // namespace

std::int32_t Mp20::LeituraMF(const char* start, const char* end) {
  // No date has the year 0000, so that prefix marks a reduction counter. One such bound is enough
  // to have both taken as counters.
  const bool startCounter = start != nullptr && std::strncmp(start, "0000", 4) == 0;
  const bool endCounter = end != nullptr && std::strncmp(end, "0000", 4) == 0;
  auto field = [](const char* text, const char* fallback) {
    std::string s = text != nullptr ? text : fallback;
    // A missing or short bound takes the fallback, which also keeps the substr() calls below
    // within the text.
    if (s.size() < 8) s = fallback;
    return s;
  };
  std::string params;
  if (startCounter || endCounter) {
    // The last six of eight digits: "00000012" with no end gives "000012009999".
    params = field(start, "00000001").substr(2, 6) + field(end, "00009999").substr(2, 6);
  } else {
    for (const std::string& date : {field(start, "19960101"), field(end, "19531231")}) {
      // Sent as ddmmyy: "20261217" becomes "171226". The century is dropped, so the fallback end
      // goes out as "311253".
      params += date.substr(6, 2) + date.substr(4, 2) + date.substr(2, 2);
    }
  }
  params += 'I';
  if (!link_.execute(kCmdMemoryReading, params, kMemoryMs) || !link_.waitReady(kMemoryMs)) {
    return DRVRET_ERRO;
  }
  return 0;
}

std::int32_t Mp20::LeAliquota(std::uint16_t index, double* out) {
  // Zeroed first, so each error exit and an index past the printer's count leave 0 in the result.
  PutDouble(out, 0);
  if (index < 1 || index > 16) return DRVRET_PARAMETRO;
  if (!ratesHeld_) {
    // The block is kept only if it all decodes as BCD; otherwise ratesHeld_ stays false and the
    // next call asks the printer again.
    if (!link_.execute(kCmdRates, {}, rates_.size(), rates_.data(), kRatesMs) ||
        BcdDigits(rates_.data(), rates_.size()).empty()) {
      return DRVRET_ERRO;
    }
    ratesHeld_ = true;
  }
  // The first byte counts the rates and two bytes follow for each: index 3 starts at offset 5,
  // where 18 00 reads as 18.00. Index 16 ends at the last of the 33 bytes.
  const auto count = BcdToDouble(rates_.data(), 1, 0);
  if (count && index <= *count) {
    if (const auto rate = BcdToDouble(rates_.data() + 1 + (index - 1) * 2, 2, 2)) {
      PutDouble(out, *rate);
    }
  }
  return 0;
}

std::int32_t Mp20::HorarioVerao(std::int32_t mode) {
  switch (mode) {
    case 0:
      // Answered from the driver's own day state, without asking the printer.
      return day_.aberto ? 0 : 1;
    case 1: {
      std::uint8_t flags = 0;
      if (!link_.readVariable(kVarFlags, 1, &flags)) return DRVRET_ERRO;
      return (flags & kFlagDaylight) != 0 ? 2 : 3;
    }
    case 2: {
      // The command switches back and forth: one whose answer went missing
      // is done when the flag moved, and the host must not send it again.
      std::uint8_t before = 0;
      if (!link_.readVariable(kVarFlags, 1, &before)) return DRVRET_ERRO;
      if (link_.execute(kCmdDaylight, {}, kDaylightMs)) return 0;
      // An answered failure is a refusal and final; only silence leads on to comparing the flag.
      if (link_.answered() || !link_.waitReady(kDaylightMs)) return DRVRET_ERRO;
      std::uint8_t after = 0;
      // The XOR keeps only what changed and the mask only the daylight bit, so other flags moving
      // meanwhile prove nothing.
      if (!link_.readVariable(kVarFlags, 1, &after) || ((after ^ before) & kFlagDaylight) == 0) {
        link_.markNoAnswer();
        return DRVRET_ERRO;
      }
      return 0;
    }
    default:
      return DRVRET_ERRO;
  }
}

// The seconds are left as the host had them.
std::int32_t Mp20::LeDataHora(REGTEMPO* record) {
  auto* out = reinterpret_cast<std::uint8_t*>(record);
  if (out == nullptr) return 0;
  // Clears the date alone: when the clock cannot be read, the host gets a zero date and its own
  // hour and minute back.
  std::memset(out, 0, 4);
  std::uint8_t clock[6] = {};
  if (!link_.readVariable(kVarClock, 6, clock)) return 0;
  const auto date = BcdToDate(clock);
  const std::string time = BcdDigits(clock + 3, 2);
  if (!date || time.empty()) return 0;
  const auto year = static_cast<std::uint16_t>(date->year);
  std::memcpy(out, &year, sizeof year);
  out[2] = static_cast<std::uint8_t>(date->month);
  out[3] = static_cast<std::uint8_t>(date->day);
  // Four digits, hour then minute: "1435" gives 14 here and 35 below.
  out[4] = static_cast<std::uint8_t>((time[0] - '0') * 10 + (time[1] - '0'));
  out[5] = static_cast<std::uint8_t>((time[2] - '0') * 10 + (time[3] - '0'));
  return 1;
}

std::int32_t Mp20::AvancaLinhas(std::uint16_t count, std::uint16_t kind) {
  if (tipoVinculado_ == 0) return 0;
  // Kind 2 feeds nothing and still answers 0, as does a driver with no linked document type set.
  if (kind != 2) line_.feed(count);
  return 0;
}

}  // namespace kx::ecfmp20
