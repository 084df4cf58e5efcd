// The records the printer answers, read byte by byte from an answer's data.
// A record shorter than its layout reads as zeros past its end.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kx::ecfpos4000 {

// Command 1.
struct ModelRecord {
  std::uint8_t model = 0;
};
bool isThreeStationModel(std::uint8_t model);
// "3E: 3 Estações Modelo II", ... or "%d (Indeterminado)".
std::string modelText(std::uint8_t model);

// Command 2.
enum class QueueState { kEmpty, kBusy, kStuck };
QueueState decodeQueue(std::span<const std::uint8_t> data);

// Command 3.
enum class PowerState { kNormal, kLossWithInit, kLossWithMaintenance, kUnknown };
struct StatusRecord {
  std::uint8_t power = 0;
  std::uint8_t error = 0;
  std::uint8_t failedCommand = 0;
  std::array<std::uint8_t, 8> more{};
};
StatusRecord decodeStatus(std::span<const std::uint8_t> data);
PowerState powerState(std::uint8_t power);
const char* powerStateText(std::uint8_t power);

// Command 4: each flag 0 or nonzero.
struct FlagsRecord {
  bool fiscal = false;  // the byte is 0 in fiscal mode
  bool postReduction = false;
  bool equipmentNumber = false;
  bool user = false;
  bool cliche = false;
  bool daylightSaving = false;
  bool cryptography = false;
  bool sequence = false;
};
FlagsRecord decodeFlags(std::span<const std::uint8_t> data);

// Command 5.
struct PaperDayRecord {
  bool paperLow = false;   // paper end or near end
  bool salesOver = false;  // the printer refuses further sales today
};
PaperDayRecord decodePaperDay(std::span<const std::uint8_t> data);

// Command 6.
struct DocStateRecord {
  std::uint8_t state = 0;
  std::uint8_t second = 0;
  bool fiscalCoupon() const { return state == 2 || (state >= 14 && state <= 16); }
  bool reportLeftOpen() const { return state >= 3 && state <= 6; }
};
DocStateRecord decodeDocState(std::span<const std::uint8_t> data);

// Dates as the printer writes them.
struct PrinterDate {
  int day = 0, month = 0, year = 0;
};

// Command 10.
struct InfoRecord {
  std::uint16_t checkout = 0;
  std::string version;  // 5 characters
  bool daylightSaving = false;
  std::string date;  // DDMMYYYY
  std::string time;  // HHMM
  bool reductionDone = false;
  std::string fiscalDate;  // DDMMYYYY
  bool supportedVersion() const { return version.size() > 1 && version[1] == '1'; }
  // Hour and minute of `time`; 0 when not digits.
  int hour() const;
  int minute() const;
};
inline constexpr std::size_t kInfoSize = 29;
InfoRecord decodeInfo(std::span<const std::uint8_t> data);

// Command 15.
struct DocStationRecord {
  std::array<std::uint8_t, 7> bytes{};
  bool identificationAllowed() const { return bytes[6] != 0; }
};
DocStationRecord decodeDocStation(std::span<const std::uint8_t> data);

// Command 21.
struct SerialRecord {
  bool defined = false;
  std::string text;
};
SerialRecord decodeSerial(std::span<const std::uint8_t> data);

// Command 33.
struct RegisterNameRecord {
  std::uint8_t reg = 0;
  bool defined = false;
  std::string name;
};
RegisterNameRecord decodeRegisterName(std::span<const std::uint8_t> data);

// Command 36: nothing when the answer ends the table.
struct TaxRateRecord {
  std::uint8_t code = 0;
  unsigned percentTimes100 = 0;
};
std::optional<TaxRateRecord> decodeTaxRate(std::span<const std::uint8_t> data);

// Commands 72 and 96.
bool decodeDocumentInserted(std::span<const std::uint8_t> data);
bool decodeDrawerClosed(std::span<const std::uint8_t> data);

// Commands 133, 135, 136 (index echoed) and 138 (no index).
double decodeValue(std::span<const std::uint8_t> data, bool indexed);

// Command 139: YYYYMMDD from the answer's DDMMYYYY at byte 1.
std::string decodeOpeningDate(std::span<const std::uint8_t> data);

}  // namespace kx::ecfpos4000
