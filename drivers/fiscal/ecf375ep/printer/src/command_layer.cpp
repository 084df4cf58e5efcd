/*
 * Turns the printer's answer fields into totals, clock, tax and unit records, and builds the data
 * of the item and text lines. Every exchange goes through the one Protocol object, so an answer's
 * fields are parsed before the next command is sent. The tax and unit tables stay in memory and
 * itemLine works from them without asking the printer. They must therefore be read first: with
 * empty tables a line still comes out, with register 0 and unit 1.
 */
#include "kx/ecf375ep/command_layer.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kx/ecf375ep/fields.h"
#include "kx/fiscal/text.h"

namespace kx::ecf375ep {
namespace {

constexpr int kTries = 2;
constexpr std::size_t kMaxRates = 9;
constexpr std::size_t kMaxUnits = 20;
constexpr std::size_t kItemTextWidth = 36;

// Past the end of the text the answer is 0, which also keeps substr from throwing on a short
// field.
int digitsAt(const std::string& text, std::size_t at, std::size_t count) {
  if (at >= text.size()) return 0;
  return std::atoi(text.substr(at, count).c_str());
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

double round2(double v) { return std::round(v * 100.0) / 100.0; }
// Cuts to cents. The small addition saves products that land just under a whole cent: 0.29 * 100
// is 28.999999999999996 in a double and would otherwise give 0.28.
double trunc2(double v) { return std::floor(v * 100.0 + 1e-6) / 100.0; }

}  // namespace

const TaxEntry* TaxTable::other(char kind) const {
  for (const auto& e : others) {
    if (e.kind == kind) return &e;
  }
  return nullptr;
}

// Only 'V' is required. When 'o' or 'l' fails, its members stay zero or empty and the totals still
// count as valid. A failed 'V' clears the valid mark but leaves the former numbers in place.
bool CommandLayer::readTotals(bool force) {
  if (totals_.valid && !force) return true;
  if (!protocol_.exec('V')) {
    totals_.valid = false;
    return false;
  }
  Totals t;
  t.grandTotalAtStart = ParseValue(protocol_.field(0));
  t.grandTotal = ParseValue(protocol_.field(1));
  t.grossSales = ParseValue(protocol_.field(2));
  t.cancellations = ParseValue(protocol_.field(3));
  t.surcharges = ParseValue(protocol_.field(4));
  t.discounts = ParseValue(protocol_.field(5));
  t.further = ParseValue(protocol_.field(8));
  if (protocol_.exec('o')) {
    t.counter = std::atoi(protocol_.field(0).c_str());
    t.firstDocument = digitsAt(protocol_.field(8), 0, 6);
    t.documents = digitsAt(protocol_.field(9), 0, 6);
  }
  if (protocol_.exec('l')) {
    const std::string clock = protocol_.field(0);
    if (clock.size() >= 8) {
      // Positions 2 and 5 hold separators, so the six digits are picked around them; position 8 is
      // the daylight mark and the hour starts at 9.
      t.date = clock.substr(0, 2) + clock.substr(3, 2) + clock.substr(6, 2);
    }
    t.daylight = clock.size() > 8 && clock[8] == 'V';
    t.hour = digitsAt(clock, 9, 2);
    t.minute = digitsAt(clock, 12, 2);
    t.checkout = std::atoi(protocol_.field(1).c_str());
    t.serial = protocol_.field(4).substr(0, 7);
    t.firmware = protocol_.field(5).substr(0, 8);
  }
  t.valid = true;
  totals_ = t;
  return true;
}

std::optional<DateTime> CommandLayer::readDateTime() {
  if (!protocol_.exec('d')) return std::nullopt;
  const std::string date = protocol_.field(0);
  if (date.size() < 8) return std::nullopt;
  DateTime d;
  d.day = digitsAt(date, 0, 2);
  d.month = digitsAt(date, 3, 2);
  d.year = 2000 + digitsAt(date, 6, 2);
  d.daylight = !protocol_.field(1).empty() && protocol_.field(1)[0] == 'V';
  const std::string time = protocol_.field(2);
  d.hour = digitsAt(time, 0, 2);
  d.minute = digitsAt(time, 2, 2);
  d.counter = std::atoi(protocol_.field(3).c_str());
  d.value = ParseValue(protocol_.field(4));
  return d;
}

bool CommandLayer::readTaxTotals() {
  if (!protocol_.sendCommand('p', {}, kTries)) return false;
  TaxTable table;
  const auto& fields = protocol_.fields();
  // The register number is the field's position in the answer, so an empty field is skipped but
  // still counts.
  for (std::size_t reg = 0; reg < fields.size(); ++reg) {
    const std::string& f = fields[reg];
    if (f.empty()) continue;
    TaxEntry e;
    e.reg = static_cast<int>(reg);
    e.kind = f[0];
    e.amount = f.size() >= 16 ? ParseValue(std::string_view(f).substr(5)) : 0;
    if (e.kind == 'T') {
      e.rate = digitsAt(f, 1, 4);
      // A 'T' register with rate 0 goes into neither list, so the digits of itemLine count only
      // the rates in use.
      if (e.rate != 0 && table.rates.size() < kMaxRates) table.rates.push_back(e);
    } else if (e.kind == 'D' || e.kind == 'F' || e.kind == 'I' || e.kind == 'N' || e.kind == 'S') {
      table.others.push_back(e);
    }
  }
  table.firstRegister = table.rates.empty() ? 0 : table.rates.front().reg;
  table.known = true;
  // Replaced only after a full answer; a failed read keeps the former table.
  taxes_ = table;
  return true;
}

bool CommandLayer::readUnits() {
  if (!protocol_.sendCommand('m', {}, kTries)) return false;
  units_.clear();
  for (const auto& f : protocol_.fields()) {
    if (units_.size() >= kMaxUnits) break;
    if (f.size() < 4) continue;
    units_.push_back({digitsAt(f, 0, 2), upper(f.substr(2, 2))});
  }
  return true;
}

int CommandLayer::unitIndex(std::string_view name) const {
  const std::string wanted = name.empty() ? std::string("UN") : upper(name);
  for (const auto& u : units_) {
    if (u.name == wanted) return u.index;
  }
  // Without an exact match the last unit with the same first letter wins: with KG at 3 and KT at
  // 5, "KILO" gives 5. With none it is 1.
  int found = 1;
  for (const auto& u : units_) {
    if (!u.name.empty() && u.name[0] == wanted[0]) found = u.index;
  }
  return found;
}

std::optional<double> CommandLayer::subtotal() {
  if (!protocol_.exec('C')) return std::nullopt;
  const std::string mark = protocol_.field(0);
  if (mark.empty() || mark[0] != 'S') return std::nullopt;
  return ParseValue(protocol_.field(1));
}

std::optional<ItemLine> CommandLayer::itemLine(const fiscal::Item& item, bool usaEan) const {
  ItemLine line;
  const bool ean = usaEan && !item.codigoEan.empty();
  const std::string code = ean ? item.codigoEan : item.codigo;
  const std::size_t width = ean ? 13 : 8;
  std::string field = code;
  // Digits are filled with zeros and other codes with blanks, both on the left: "123" becomes
  // "00000123". A longer code is not cut here, only by the 36 columns of the whole text.
  if (allDigits(code) && code.size() < width) field = std::string(width - code.size(), '0') + code;
  if (field.size() < width) field = std::string(width - field.size(), ' ') + field;
  line.code = code;
  std::string text = field + " " + item.nome;
  if (text.size() > kItemTextWidth) text.resize(kItemTextWidth);
  line.text = fiscal::MaskTotal(text);

  int reg = taxes_.firstRegister;
  const char tax = item.aliquota;
  line.taxLetter = tax;
  if (tax >= '0' && tax <= '9') {
    // '0' and '1' both mean the first rate, '2' the second. A digit beyond the table keeps the
    // first rate's register and a rate of 0.
    const std::size_t n = tax == '0' ? 0 : static_cast<std::size_t>(tax - '1');
    if (n < taxes_.rates.size()) {
      reg = taxes_.rates[n].reg;
      line.rate = taxes_.rates[n].rate;
    }
    line.taxLetter = 'T';
  } else {
    const char kind = (tax == 'A' || tax == 'X') ? 'I' : tax;
    if (const TaxEntry* e = taxes_.other(kind)) reg = e->reg;
  }

  line.unitPrice = round2(item.precoUnitario - item.desconto);
  // The total comes from the rounded net price and is cut, not rounded: 1.5 x 0.33 = 0.495 gives
  // 0.49.
  line.total = trunc2(line.unitPrice * item.quantidade);
  const auto quantity = FormatFixed(6, item.quantidade, 3);
  const auto price = FormatFixed(9, line.unitPrice, 2);
  // FormatFixed gives nothing for a negative or too wide number, so a discount above the price
  // yields no line.
  if (!quantity || !price || reg < 0 || reg > 99) return std::nullopt;
  char data[128];
  std::snprintf(data, sizeof data, "%-36s%02u%s%s0000%02u", line.text.c_str(),
                static_cast<unsigned>(reg), quantity->c_str(), price->c_str(),
                static_cast<unsigned>(unitIndex(item.unidade) % 100));
  line.data = data;
  return line;
}

bool CommandLayer::printTextLine(char letter, std::string_view text) {
  std::string cut(text.substr(0, std::min(text.size(), kLineWidth)));
  char data[64];
  std::snprintf(data, sizeof data, "%02u%-40s", 1u, fiscal::MaskTotal(cut).c_str());
  return protocol_.exec(letter, data);
}

bool CommandLayer::feedLines(char letter, int count) {
  // An empty text prints as 40 blanks. At most 99 lines go out, and a count of zero or less
  // succeeds without sending.
  for (int i = 0; i < count && i < 99; ++i) {
    if (!printTextLine(letter, "")) return false;
  }
  return true;
}

// Without force, 'K' is sent only when a fresh status shows state 'R'; otherwise the result is 1
// with nothing closed. 'k' is tried only after a failure the printer answered, since silence gives
// 0 at once.
int CommandLayer::closeReport(bool force) {
  if (!force) {
    if (!protocol_.readStatus(true) || protocol_.status().state != 'R') return 1;
  }
  if (protocol_.sendCommand('K', {}, kTries)) return 1;
  if (protocol_.outcome() == kOutcomeNoAnswer) return 0;
  return protocol_.exec('k') ? 1 : 0;
}

}  // namespace kx::ecf375ep
