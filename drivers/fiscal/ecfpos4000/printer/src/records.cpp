#include "kx/ecfpos4000/records.h"

#include <cstdio>

#include "kx/ecfpos4000/fields.h"

namespace kx::ecfpos4000 {
namespace {

std::uint8_t at(std::span<const std::uint8_t> data, std::size_t i) {
  return i < data.size() ? data[i] : 0;
}

std::string textAt(std::span<const std::uint8_t> data, std::size_t from, std::size_t count) {
  std::string text;
  for (std::size_t i = from; i < from + count; ++i) text.push_back(static_cast<char>(at(data, i)));
  return text;
}

// From `from` to a NUL or the end.
std::string cText(std::span<const std::uint8_t> data, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < data.size() && data[i] != 0; ++i) {
    text.push_back(static_cast<char>(data[i]));
  }
  return text;
}

bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

bool isThreeStationModel(std::uint8_t model) { return model == 3 || model == 21 || model == 22; }

std::string modelText(std::uint8_t model) {
  switch (model) {
    case 1:
      return "1E: Uma Estação Modelo II";
    case 3:
      return "3E: 3 Estações Modelo II";
    case 20:
      return "1E: Uma Estação Itautec";
    case 21:
      return "3E: 3 Estações Olivette";
    case 22:
      return "3E/BR: 3 Estações Rima";
    case 23:
      return "1E/BR: Uma Estação";
    default: {
      char text[32];
      std::snprintf(text, sizeof text, "%d (Indeterminado)", model);
      return text;
    }
  }
}

QueueState decodeQueue(std::span<const std::uint8_t> data) {
  switch (at(data, 0)) {
    case 0:
      return QueueState::kEmpty;
    case 2:
      return QueueState::kStuck;
    default:
      return QueueState::kBusy;
  }
}

StatusRecord decodeStatus(std::span<const std::uint8_t> data) {
  StatusRecord status;
  status.power = at(data, 0);
  status.error = at(data, 1);
  status.failedCommand = at(data, 2);
  for (std::size_t i = 0; i < status.more.size(); ++i) status.more[i] = at(data, 3 + i);
  return status;
}

PowerState powerState(std::uint8_t power) {
  switch (power) {
    case 0:
      return PowerState::kNormal;
    case 21:
    case 234:
      return PowerState::kLossWithInit;
    case 22:
    case 235:
      return PowerState::kLossWithMaintenance;
    default:
      return PowerState::kUnknown;
  }
}

const char* powerStateText(std::uint8_t power) {
  switch (powerState(power)) {
    case PowerState::kNormal:
      return "Normal";
    case PowerState::kLossWithInit:
      return "Queda Com Inicialização";
    case PowerState::kLossWithMaintenance:
      return "Queda Com Manutenção";
    default:
      return "Indeterminada";
  }
}

FlagsRecord decodeFlags(std::span<const std::uint8_t> data) {
  FlagsRecord flags;
  flags.fiscal = at(data, 0) == 0;
  flags.postReduction = at(data, 1) != 0;
  flags.equipmentNumber = at(data, 2) != 0;
  flags.user = at(data, 3) != 0;
  flags.cliche = at(data, 4) != 0;
  flags.daylightSaving = at(data, 5) != 0;
  flags.cryptography = at(data, 6) != 0;
  flags.sequence = at(data, 7) != 0;
  return flags;
}

PaperDayRecord decodePaperDay(std::span<const std::uint8_t> data) {
  return PaperDayRecord{at(data, 5) != 0, at(data, 6) != 0};
}

DocStateRecord decodeDocState(std::span<const std::uint8_t> data) {
  return DocStateRecord{at(data, 0), at(data, 1)};
}

int InfoRecord::hour() const {
  if (time.size() < 2 || !isDigit(time[0]) || !isDigit(time[1])) return 0;
  return (time[0] - '0') * 10 + (time[1] - '0');
}

int InfoRecord::minute() const {
  if (time.size() < 4 || !isDigit(time[2]) || !isDigit(time[3])) return 0;
  return (time[2] - '0') * 10 + (time[3] - '0');
}

InfoRecord decodeInfo(std::span<const std::uint8_t> data) {
  InfoRecord info;
  info.checkout = static_cast<std::uint16_t>(at(data, 0) | (at(data, 1) << 8));
  info.version = textAt(data, 2, 5);
  info.daylightSaving = at(data, 7) != 0;
  info.date = textAt(data, 8, 8);
  info.time = textAt(data, 16, 4);
  info.reductionDone = at(data, 20) != 0;
  info.fiscalDate = textAt(data, 21, 8);
  return info;
}

DocStationRecord decodeDocStation(std::span<const std::uint8_t> data) {
  DocStationRecord record;
  for (std::size_t i = 0; i < record.bytes.size(); ++i) record.bytes[i] = at(data, i);
  return record;
}

SerialRecord decodeSerial(std::span<const std::uint8_t> data) {
  SerialRecord serial;
  serial.defined = at(data, 0) != 0;
  if (serial.defined) serial.text = cText(data, 1);
  return serial;
}

RegisterNameRecord decodeRegisterName(std::span<const std::uint8_t> data) {
  RegisterNameRecord record;
  record.reg = at(data, 0);
  record.defined = at(data, 1) == '+';
  record.name = cText(data, 3);
  return record;
}

std::optional<TaxRateRecord> decodeTaxRate(std::span<const std::uint8_t> data) {
  if (data.size() < 5) return std::nullopt;
  auto digit = [&](std::size_t i) { return isDigit(data[i]) ? unsigned(data[i] - '0') : 0u; };
  // Bytes 1 to 5 read "12,34".
  const unsigned percent =
      digit(1) * 1000 + digit(2) * 100 + digit(4) * 10 + (data.size() > 5 ? digit(5) : 0u);
  return TaxRateRecord{data[0], percent};
}

bool decodeDocumentInserted(std::span<const std::uint8_t> data) { return at(data, 0) == 1; }
bool decodeDrawerClosed(std::span<const std::uint8_t> data) { return at(data, 0) == 0; }

double decodeValue(std::span<const std::uint8_t> data, bool indexed) {
  const std::size_t from = indexed ? 1 : 0;
  return parseValueText(cText(data, from));
}

std::string decodeOpeningDate(std::span<const std::uint8_t> data) {
  const std::string ddmmyyyy = textAt(data, 1, 8);
  return ddmmyyyy.substr(4, 4) + ddmmyyyy.substr(2, 2) + ddmmyyyy.substr(0, 2);
}

}  // namespace kx::ecfpos4000
