// What the driver reads and prints with the printer's commands: totals and
// counters, the clock, the tax registers, the units, text lines and the
// item line.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kx/ecf375ep/protocol.h"
#include "kx/fiscal/host_records.h"

namespace kx::ecf375ep {

struct Totals {
  bool valid = false;
  double grandTotalAtStart = 0;
  double grandTotal = 0;
  double grossSales = 0;
  double cancellations = 0;
  double surcharges = 0;
  double discounts = 0;
  double further = 0;
  // Field 0 of 'o': the counter the events take for each of theirs.
  std::int32_t counter = 0;
  std::int32_t firstDocument = 0;
  std::int32_t documents = 0;
  std::string date;  // DDMMYY of 'l'
  bool daylight = false;
  int hour = 0;
  int minute = 0;
  std::int32_t checkout = 0;
  std::string serial;
  std::string firmware;
};

struct DateTime {
  int day = 0, month = 0, year = 0;  // year with the century
  int hour = 0, minute = 0;
  bool daylight = false;
  std::int32_t counter = 0;
  double value = 0;
};

struct TaxEntry {
  int reg = 0;
  char kind = 0;  // 'T', 'F', 'I', 'N', 'S', 'D'
  int rate = 0;   // percent x 100, for 'T'
  double amount = 0;
};

struct TaxTable {
  bool known = false;
  std::vector<TaxEntry> rates;   // 'T' with a rate, at most 9
  std::vector<TaxEntry> others;  // 'F', 'I', 'N', 'S', 'D'
  int firstRegister = 0;

  const TaxEntry* other(char kind) const;
};

struct Unit {
  int index = 0;
  std::string name;
};

struct ItemLine {
  std::string data;  // the command's data
  std::string code;
  std::string text;
  double unitPrice = 0;
  double total = 0;
  char taxLetter = 0;
  int rate = 0;
};

inline constexpr std::size_t kLineWidth = 40;

class CommandLayer {
 public:
  explicit CommandLayer(Protocol& protocol) : protocol_(protocol) {}

  bool readTotals(bool force);
  void forgetTotals() { totals_.valid = false; }
  const Totals& totals() const { return totals_; }
  std::optional<DateTime> readDateTime();
  bool readTaxTotals();
  const TaxTable& taxTable() const { return taxes_; }
  bool readUnits();
  int unitIndex(std::string_view name) const;
  // The open coupon's total from 'C', when it answers.
  std::optional<double> subtotal();

  // The item line of a sale or cancellation; nothing when a number does not
  // fit its field.
  std::optional<ItemLine> itemLine(const fiscal::Item& item, bool usaEan) const;

  // Text lines: `letter` 'j' or 'J'.
  bool printTextLine(char letter, std::string_view text);
  bool feedLines(char letter, int count);
  // 'K' (or 'k' when it fails with an answer); clears nothing itself.
  int closeReport(bool force);

  Protocol& protocol() { return protocol_; }

 private:
  Protocol& protocol_;
  Totals totals_;
  TaxTable taxes_;
  std::vector<Unit> units_;
};

}  // namespace kx::ecf375ep
