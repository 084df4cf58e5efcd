// The records the printer answers: model, queue, status, flags, paper and
// day, document state, information, stations, serial number, registers,
// tax rates, values and the day's opening date.
#include <cstdio>

#include "pos4000_sim_impl.h"

namespace kx::testing::pos4000 {
namespace {

void appendText(std::vector<std::uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

std::string valueText(std::int64_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%014lld", static_cast<long long>(value));
  return buffer;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> Simulator::Impl::answer(
    std::uint8_t command, const std::vector<std::uint8_t>& payload, std::uint8_t* refusal) {
  Parser in(payload);
  std::vector<std::uint8_t> out;
  auto refuse = [&](std::uint8_t code) {
    *refusal = code;
    return std::nullopt;
  };
  switch (command) {
    case 1:
      out = {options.model};
      break;
    case 2:
      out = {queueState()};
      break;
    case 3:
      out.assign(11, 0);
      out[0] = power;
      out[1] = error;
      out[2] = errorCommand;
      out[3] = docStateByte();
      out[4] = paperOut ? 2 : paperLow ? 1 : 0;
      break;
    case 4:
      out = {0, static_cast<std::uint8_t>(postReduction()), 1, 1,
             1, static_cast<std::uint8_t>(daylight),        1, 1};
      break;
    case 5:
      out.assign(8, 0);
      out[5] = paperLow || paperOut ? 1 : 0;
      out[6] = postReduction() ? 1 : 0;
      break;
    case 6:
      out = {docStateByte(), 0};
      break;
    case 10: {
      VirtualClock* clock = VirtualClock::current();
      const auto wall = clock != nullptr ? clock->wall() : kx::platform::CalendarTime{};
      char hhmm[8];
      std::snprintf(hhmm, sizeof hhmm, "%02u%02u", wall.hour % 100u, wall.minute % 100u);
      out = {static_cast<std::uint8_t>(options.checkout & 0xFF),
             static_cast<std::uint8_t>(options.checkout >> 8)};
      std::string version = options.firmware;
      version.resize(5, ' ');
      appendText(out, version);
      out.push_back(daylight ? 1 : 0);
      appendText(out, dateText(today()));
      appendText(out, hhmm);
      out.push_back(open ? 0 : 1);  // the last day has been reduced
      appendText(out, dateText(fiscalDate));
      break;
    }
    case 15:
      out.assign(7, 0);
      out[6] = doc == Doc::kNone && open ? 1 : 0;
      break;
    case 21:
      out = {1};
      appendText(out, options.serial);
      out.push_back(0);
      break;
    case 33: {
      const auto reg = in.byte();
      if (!reg) return refuse(kErrDataSize);
      if (*reg < 40 || *reg > 59) return refuse(kErrBadRegister);
      out = {*reg};
      auto it = names.find(*reg);
      if (it == names.end()) {
        out.push_back(0);
        out.push_back(0);
      } else {
        out.push_back('+');
        out.push_back('0');
        appendText(out, it->second);
      }
      out.push_back(0);
      break;
    }
    case 36: {
      const auto index = in.byte();
      if (!index) return refuse(kErrDataSize);
      if (*index < 20 || *index > 39) return refuse(kErrBadRegister);
      out = {*index};
      const std::size_t i = *index - 20u;
      if (i < rates.size()) {
        char text[8];
        std::snprintf(text, sizeof text, "%02u,%02u", rates[i] / 100 % 100, rates[i] % 100);
        appendText(out, text);
      }
      break;
    }
    case 72:
      out = {static_cast<std::uint8_t>(docInserted ? 1 : 0)};
      break;
    case 96:
      out = {static_cast<std::uint8_t>(drawer ? 1 : 0)};
      break;
    case 133:
    case 135:
    case 136: {
      const auto index = in.byte();
      if (!index) return refuse(kErrDataSize);
      std::int64_t value = 0;
      const unsigned i = *index;
      if (command == 133) {
        static const char* const kNamed[] = {"VENDABRUTA", "GT",    "GNF",    "COO",     "CRZ",
                                             nullptr,      nullptr, "CANCEL", "DESCONTO"};
        if (i < 9 && kNamed[i] != nullptr) value = get(kNamed[i]);
        if (i == 11) value = get("F");
        if (i == 12) value = get("I");
        if (i == 13) value = get("N");
        if (i == 16) value = get("OUTROS");
        if (i >= 20 && i <= 34) value = get("T" + std::to_string(i));
        if (i >= 40 && i <= 59) value = get("NF" + std::to_string(i));
        if (i >= 60 && i <= 79) value = get("PG" + std::to_string(i));
      } else if (command == 135) {
        if (i == 1) value = get("GTINI");
        if (i == 3) value = get("COOINI");
      } else if (i >= 20 && i - 20 < rates.size()) {
        value = (get("T" + std::to_string(i)) * rates[i - 20] + 5000) / 10000;
      }
      out = {*index};
      appendText(out, valueText(value));
      break;
    }
    case 138: {
      const std::int64_t total = sale ? sale->total() : 0;
      appendText(out, valueText(total));
      break;
    }
    case 139:
      out = {static_cast<std::uint8_t>(open ? 1 : 0)};
      appendText(out, dateText(openingDate));
      break;
    default:
      return refuse(kErrInvalidCommand);
  }
  return out;
}

}  // namespace kx::testing::pos4000
