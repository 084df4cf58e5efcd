// The simulated printer: its clock, day, registers and journal, the field
// readers of command data, and the dispatch of the commands it runs.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "kx/platform/calendar_days.h"
#include "pos4000_sim_impl.h"

namespace kx::testing::pos4000 {
namespace {

// Days since 1970-01-01 of a civil date, and back.
std::int64_t daysOf(const Date& d) {
  return kx::platform::daysFromCivil(d.year, static_cast<unsigned>(d.month),
                                     static_cast<unsigned>(d.day));
}

Date dateOf(std::int64_t days) {
  const kx::platform::CivilDate date = kx::platform::civilFromDays(days);
  return Date{static_cast<int>(date.year), static_cast<int>(date.month),
              static_cast<int>(date.day)};
}

}  // namespace

// ---- field readers ----

std::optional<std::uint8_t> Parser::byte() {
  if (atEnd()) return std::nullopt;
  return data_[pos_++];
}

std::optional<std::uint16_t> Parser::word() {
  if (left() < 2) return std::nullopt;
  const auto w = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
  pos_ += 2;
  return w;
}

std::string Parser::text() {
  std::string out;
  sawNul_ = false;
  while (pos_ < data_.size()) {
    const std::uint8_t b = data_[pos_++];
    if (b == 0) {
      sawNul_ = true;
      break;
    }
    out.push_back(static_cast<char>(b));
  }
  return out;
}

std::optional<std::string> Parser::fixed(std::size_t n) {
  if (left() < n) return std::nullopt;
  std::string out(data_.begin() + static_cast<std::ptrdiff_t>(pos_),
                  data_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
  pos_ += n;
  return out;
}

std::optional<std::int64_t> parseAmount(std::string_view text, int decimals) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos || comma == 0 || comma > 15) return std::nullopt;
  if (text.size() - comma - 1 != static_cast<std::size_t>(decimals)) return std::nullopt;
  std::int64_t value = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == comma) continue;
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

std::string formatCents(std::int64_t cents) {
  char buffer[32];
  const std::int64_t whole = (cents < 0 ? -cents : cents);
  std::snprintf(buffer, sizeof buffer, "%s%lld,%02lld", cents < 0 ? "-" : "",
                static_cast<long long>(whole / 100), static_cast<long long>(whole % 100));
  return buffer;
}

std::string dateText(const Date& d) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d%02d%04d", d.day % 100, d.month % 100, d.year % 10000);
  return buffer;
}

std::optional<Date> parseDate(std::string_view t) {
  if (t.size() != 8) return std::nullopt;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  auto num = [&](std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (t[i] - '0');
    return v;
  };
  const Date d{num(4, 4), num(2, 2), num(0, 2)};
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.year < 1900) return std::nullopt;
  if (dateOf(daysOf(d)) != d) return std::nullopt;
  return d;
}

std::int64_t Sale::subtotal() const {
  std::int64_t sum = 0;
  for (const Item& i : items) {
    if (!i.cancelled) sum += i.net();
  }
  for (const auto& a : amounts) sum += a.second;
  return sum;
}

// ---- the printer ----

Simulator::Impl::Impl(SerialLink& p, Options o) : port(p), options(std::move(o)) {
  port.setModemStatus(kx::platform::kModemCts | kx::platform::kModemDsr);
  rates = options.rates;
  for (const char* name : {"GT", "GTINI", "COO", "COOINI", "CRZ", "GNF", "VENDABRUTA", "CANCEL",
                           "DESCONTO", "OUTROS", "F", "I", "N"}) {
    values[name] = 0;
  }
  const Date now = today();
  if (options.dayOpen) {
    open = true;
    fiscalDate = now;
    openingDate = now;
  } else {
    fiscalDate = dateOf(daysOf(now) - 1);
    reducedDate = fiscalDate;
  }
}

Date Simulator::Impl::today() const {
  VirtualClock* clock = VirtualClock::current();
  if (clock == nullptr) return Date{2000, 1, 1};
  const auto wall = clock->wall();
  return Date{wall.year, wall.month, wall.day};
}

int Simulator::Impl::hourNow() const {
  VirtualClock* clock = VirtualClock::current();
  return clock != nullptr ? clock->wall().hour : 0;
}

// The day was reduced and it is still that day: no more sales today.
bool Simulator::Impl::postReduction() const { return !open && today() == reducedDate; }

// An open day whose date has passed, two hours into the next one.
bool Simulator::Impl::reductionDue() const {
  return open && today() > fiscalDate &&
         (today() > dateOf(daysOf(fiscalDate) + 1) || hourNow() >= 2);
}

std::uint8_t Simulator::Impl::canSell() const {
  if (unusedLock) return kErrDateAfterLast;
  if (!open) return postReduction() ? kErrReducedDay : kErrOpeningReading;
  if (reductionDue()) return kErrReductionDue;
  return 0;
}

std::uint8_t Simulator::Impl::docStateByte() const {
  switch (doc) {
    case Doc::kNone:
      return kDocNone;
    case Doc::kCoupon:
      switch (sale->phase) {
        case Sale::Phase::kSelling:
          return kDocCoupon;
        case Sale::Phase::kTotalled:
          return kDocCouponTotalled;
        case Sale::Phase::kPaying:
          return kDocCouponPaying;
        default:
          return kDocCouponPaid;
      }
    case Doc::kIdentification:
      return kDocIdentification;
    case Doc::kReadingX:
      return kDocReadingX;
    case Doc::kReduction:
      return kDocReduction;
    case Doc::kMemoryReading:
      return kDocMemoryReading;
    case Doc::kNonFiscal:
      return kDocNonFiscal;
    case Doc::kLinkedReceipt:
      return kDocLinkedReceipt;
  }
  return kDocNone;
}

void Simulator::Impl::openDocument(Doc kind) {
  doc = kind;
  add("COO", 1);
}

void Simulator::Impl::endDocument(LastDoc kind) {
  doc = Doc::kNone;
  lastDoc = kind;
  if (kind == LastDoc::kFiscalCoupon) {
    lastCouponTotal = sale->total();
    lastCouponItems = sale->items;
  }
  sale.reset();
}

void Simulator::Impl::print(std::string line) { printed.push_back(std::move(line)); }

std::int64_t Simulator::Impl::get(const std::string& name) const {
  auto it = values.find(name);
  return it != values.end() ? it->second : 0;
}

void Simulator::Impl::set(const std::string& name, std::int64_t value) {
  const std::int64_t before = get(name);
  if (before == value && values.count(name) != 0) return;
  values[name] = value;
  changes.push_back(RegisterChange{name, before, value});
}

// Printers refuse the word TOTAL in any text they did not write themselves.
std::uint8_t Simulator::Impl::refuseText(std::string_view text) const {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find("TOTAL") != std::string::npos ? kErrTotalWord : 0;
}

bool Simulator::Impl::carriesCounter(std::uint8_t command) { return command > 10 && command != 15; }

bool Simulator::Impl::isQuery(std::uint8_t command, std::size_t payloadSize) {
  switch (command) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 10:
    case 15:
    case 21:
    case 33:
    case 36:
    case 72:
    case 96:
    case 133:
    case 135:
    case 136:
    case 138:
    case 139:
      return true;
    case 3:
      return payloadSize == 0;
    default:
      return false;
  }
}

// How long a command keeps the print queue busy.
std::uint32_t Simulator::Impl::printMs(std::uint8_t command) {
  switch (command) {
    case 130:
    case 147:
    case 153:
    case 178:
    case 180:
    case 185:
      return 40;
    case 193:
      return 80;
    case 140:
    case 141:
    case 155:
    case 157:
    case 159:
      return 200;
    case 3:
    case 142:
    case 154:
    case 156:
    case 158:
    case 161:
    case 163:
    case 169:
      return 300;
    case 8:
    case 160:
    case 162:
    case 165:
    case 198:
      return 600;
    case 104:
      return 2000;
    default:
      return 0;
  }
}

std::uint8_t Simulator::Impl::execute(std::uint8_t command,
                                      const std::vector<std::uint8_t>& payload, bool lineError100,
                                      bool printedAnyway) {
  Parser in(payload);
  if (command == 7) {
    power = 0;
    error = 0;
    errorCommand = 0;
    return 0;
  }
  if (paperOut && printMs(command) != 0) return kErrPaperEnd;
  if (command == 130) {
    const bool inCoupon = doc == Doc::kCoupon;
    if (doc == Doc::kNone) return kErrOutsideCoupon;
    if (inCoupon && sale->phase != Sale::Phase::kFooter) return kErrBadPrint;
    std::string text = in.text();
    if (!in.sawNul()) return kErrNoNul;
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) return kErrBadPrint;
    text.resize(text.size() - 2);
    if (text.size() > 48) return kErrLineTooLong;
    if (const std::uint8_t e = refuseText(text)) return e;
    if (lineError100) {
      if (printedAnyway) print(text);
      return kErrLineFeed;
    }
    print(text);
    return 0;
  }
  switch (command) {
    case 8:
    case 141:
    case 142:
    case 147:
    case 153:
    case 154:
    case 178:
    case 180:
    case 185:
    case 188:
    case 189:
    case 193:
      return executeFiscal(command, in);
    case 32:
    case 157:
    case 158:
    case 159:
      return executeNonFiscal(command, in);
    case 3:
    case 155:
    case 156:
    case 160:
    case 161:
    case 162:
    case 163:
    case 165:
    case 169:
    case 198:
      return executeReport(command, in);
    default:
      return executeDevice(command, in);
  }
}

// ---- the surroundings and what tests read ----

void Simulator::setPaperLow(bool low) { impl_->paperLow = low; }
void Simulator::setPaperOut(bool out) { impl_->paperOut = out; }
void Simulator::insertDocument(bool inserted) { impl_->docInserted = inserted; }
bool Simulator::documentInserted() const { return impl_->docInserted; }
void Simulator::closeDrawer() { impl_->drawer = false; }
bool Simulator::drawerOpen() const { return impl_->drawer; }
void Simulator::setUnusedLock(bool locked) { impl_->unusedLock = locked; }
void Simulator::defineRegister(unsigned number, const std::string& name) {
  impl_->names[number] = name;
}

const std::vector<std::string>& Simulator::printed() const { return impl_->printed; }
const std::vector<RegisterChange>& Simulator::registerChanges() const { return impl_->changes; }
const std::vector<RunCommand>& Simulator::commandsRun() const { return impl_->run; }

unsigned Simulator::timesRun(std::uint8_t command) const {
  return static_cast<unsigned>(
      std::count_if(impl_->run.begin(), impl_->run.end(),
                    [command](const RunCommand& r) { return r.command == command; }));
}

std::uint8_t Simulator::docState() const { return impl_->docStateByte(); }
bool Simulator::dayOpen() const { return impl_->open; }
std::uint8_t Simulator::lastError() const { return impl_->error; }
std::int64_t Simulator::value(const std::string& name) const { return impl_->get(name); }
std::vector<unsigned> Simulator::rates() const { return impl_->rates; }

std::string Simulator::registerName(unsigned number) const {
  auto it = impl_->names.find(number);
  return it != impl_->names.end() ? it->second : std::string();
}

std::uint8_t Simulator::station() const { return impl_->stationSelected; }
bool Simulator::daylightSaving() const { return impl_->daylight; }
int Simulator::lineSpacing() const { return impl_->spacing; }

}  // namespace kx::testing::pos4000
