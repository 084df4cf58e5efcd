#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

#include "kx/platform/serial.h"
#include "kx/testing/ifs_simulator.h"
#include "kx/testing/virtual_clock.h"

namespace kx::testing::ifs {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint32_t kReplyMs = 2;
constexpr std::size_t kStatusLength = 125;

std::uint32_t now() { return VirtualClock::current()->now(); }

std::string digits(std::int64_t value, int width) {
  char out[40];
  std::snprintf(out, sizeof out, "%0*lld", width, static_cast<long long>(value < 0 ? 0 : value));
  std::string s = out;
  return s.size() > static_cast<std::size_t>(width) ? s.substr(s.size() - width) : s;
}

// -1 when the part is missing or not all digits.
std::int64_t number(const std::string& text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return -1;
  std::int64_t v = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

void put(std::string& area, std::size_t at, const std::string& text) {
  if (area.size() < at + text.size()) area.resize(at + text.size(), '0');
  area.replace(at, text.size(), text);
}

struct Item {
  std::string text;
  std::string tax;
  std::int64_t cents = 0;
  bool cancelled = false;
};

// kNonFiscal takes entries (07) and payments (10); kLinked, a receipt
// linked to a paid document, and kReport take text lines only.
enum class Doc { kNone, kCoupon, kPaying, kNonFiscal, kLinked, kReport };

}  // namespace

struct Simulator::Impl {
  Impl(SerialLink& l, Options o) : link(l), options(std::move(o)) {
    sequence = options.sequence % 10000;
    reduction = options.dayOpen ? 'N' : 'S';
    for (std::size_t i = 0; i < options.rates.size() && i < 15; ++i) rates[i] = options.rates[i];
    names = {"&SANGRIA", "&SUPRIMENTO", "&RECEBIMENTO", "+DINHEIRO", "+REC"};
    link.setModemStatus(kx::platform::kModemCts | kx::platform::kModemDsr);
    link.onWire([this](std::uint8_t b) { onByte(b); });
  }
  ~Impl() { link.onWire(nullptr); }

  SerialLink& link;
  Options options;

  // Link state
  bool inFrame = false;
  bool sawDot = false;
  std::string frame;
  std::uint32_t deadUntil = 0;

  // Printer state
  int sequence = 0;
  bool paper = true;
  char reduction = 'S';  // 'S' done (day closed), 'N' day open
  Doc doc = Doc::kNone;
  std::string lastName = "REDUCAO ";
  std::uint32_t docEndsAt = 0;
  std::uint32_t slowEndMs = 0;
  std::vector<Item> items;
  std::int64_t couponDiscount = 0;
  std::int64_t paid = 0;
  bool lastCouponCancellable = false;
  std::int64_t lastCouponTotal = 0;
  std::int64_t gt = 0, cancelled = 0, discounts = 0;
  int coo = 0, crz = 0;
  bool drawer = false;
  bool dst = false;
  int linkable = 0;  // the paid document a receipt may be linked to, 0 none
  std::int64_t entries = 0;
  int chequeBank = 0;
  std::int64_t rates[15] = {};
  std::map<std::string, std::int64_t> taxTotals;
  std::vector<std::string> names;

  std::vector<JournalEntry> journal;
  std::vector<std::string> printed;
  std::vector<std::string> received;
  std::map<int, unsigned> runs;

  struct Armed {
    Fault fault;
    bool triggered = false;
    unsigned left = 0;
  };
  std::vector<Armed> armed;
  std::map<int, unsigned> seen;
  unsigned seenAny = 0;

  // The link ------------------------------------------------------------------

  void onByte(std::uint8_t b) {
    if (static_cast<std::int32_t>(now() - deadUntil) < 0) return;
    if (b == kEsc) {
      inFrame = true;
      sawDot = false;
      frame.clear();
      return;
    }
    if (!inFrame) return;
    if (!sawDot) {
      sawDot = b == '.';
      if (!sawDot) inFrame = false;
      return;
    }
    if (b == '}') {
      inFrame = false;
      onRequest(frame);
      return;
    }
    frame.push_back(static_cast<char>(b));
  }

  std::optional<Fault> faultFor(int cmd) {
    for (auto& a : armed) {
      if (a.triggered && a.left > 0 && (a.fault.command == kAnyCommand || a.fault.command == cmd)) {
        --a.left;
        return a.fault;
      }
    }
    const unsigned mine = ++seen[cmd];
    const unsigned any = ++seenAny;
    for (auto& a : armed) {
      if (a.triggered) continue;
      const unsigned n = a.fault.command == kAnyCommand ? any : a.fault.command == cmd ? mine : 0;
      if (n != a.fault.occurrence) continue;
      a.triggered = true;
      a.left = a.fault.times > 0 ? a.fault.times - 1 : 0;
      return a.fault;
    }
    return std::nullopt;
  }

  void reply(const std::string& body, const std::string& before = {}) {
    link.send(bytesOf(before + "." + body + "}"), kReplyMs);
  }
  bool quattro() const { return options.personality == Personality::kQuattro; }

  std::string done(const std::string& data = {}) {
    sequence = (sequence + 1) % 10000;
    return "+" + digits(sequence, 4) + data;
  }
  std::string refuse(const std::string& text) const {
    if (!quattro() || text.rfind("ERRO - ", 0) == 0) return "-0000" + text;
    struct Numbered {
      const char* text;
      int number;
    };
    static constexpr Numbered kNumbers[] = {
        {"ERRO-CUPOM NAO ABERTO", 17},           {"ERRO-DOCUMENTO ABERTO", 28},
        {"ERRO-REDUCAO Z JA EMITIDA", 45},       {"ERRO-COMANDO INVALIDO", 77},
        {"ERRO-PARAMETRO INVALIDO", 85},         {"ERRO-ITEM INEXISTENTE", 83},
        {"ERRO-ITEM JA CANCELADO", 84},          {"ERRO-CANCELAMENTO NAO PERMITIDO", 60},
        {"ERRO-TOTAL: NAO HOUVE LANCAMENTO", 17}};
    int n = 19;
    for (const auto& k : kNumbers)
      if (text == k.text) n = k.number;
    return "-0000ERRO - " + digits(n, 4) + " " + text;
  }

  void onRequest(const std::string& request) {
    received.push_back(request);
    const auto cmd = static_cast<int>(number(request, 0, 2));
    const std::string data = request.size() > 2 ? request.substr(2) : std::string();
    const auto fault = faultFor(cmd);
    if (fault) {
      switch (fault->kind) {
        case FaultKind::kRefuse:
          return reply(refuse(fault->text));
        case FaultKind::kSilent:
          return;
        case FaultKind::kStateReport:
          return reply("-P00000" + digits(sequence, 4));
        case FaultKind::kDsrLow:
          link.setModemStatus(kx::platform::kModemCts);
          VirtualClock::current()->at(now() + fault->durationMs, [this] {
            link.setModemStatus(kx::platform::kModemCts | kx::platform::kModemDsr);
          });
          return;
        case FaultKind::kPowerLost:
          deadUntil = now() + fault->durationMs;
          link.setModemStatus(0);
          VirtualClock::current()->at(deadUntil, [this] {
            link.setModemStatus(kx::platform::kModemCts | kx::platform::kModemDsr);
          });
          return;
        case FaultKind::kSlowEnd:
          slowEndMs = fault->durationMs;
          break;
        default:
          break;
      }
    }
    std::string answer = run(cmd, data);
    slowEndMs = 0;
    if (!fault) return reply(answer);
    switch (fault->kind) {
      case FaultKind::kAnswerLost:
        return;
      case FaultKind::kJunk:
        return reply(answer, fault->text);
      case FaultKind::kOversized:
        return reply(answer + std::string(1100, 'X'));
      case FaultKind::kBrokenStart:
        link.send(bytesOf(".X"), kReplyMs);
        return;
      case FaultKind::kCut:
        link.send(bytesOf(("." + answer).substr(0, fault->keep)), kReplyMs);
        return;
      default:
        return reply(answer);
    }
  }

  // The fiscal day -------------------------------------------------------------

  bool documentOpen() const { return doc != Doc::kNone; }
  char docState() const { return documentOpen() || now() < docEndsAt ? 'P' : 'C'; }

  void endDocument(const std::string& name) {
    lastName = name;
    doc = Doc::kNone;
    docEndsAt = now() + (slowEndMs ? slowEndMs : options.documentEndMs);
    ++coo;
    journal.push_back({JournalEntry::Kind::kDocument, name, 0});
  }
  void beginDocument(Doc d, const std::string& name) {
    doc = d;
    lastName = name;
  }

  std::int64_t couponTotal() const {
    std::int64_t t = -couponDiscount;
    for (const auto& i : items)
      if (!i.cancelled) t += i.cents;
    return t;
  }

  std::string run(int cmd, const std::string& data) {
    std::string answer = dispatch(cmd, data);
    if (!answer.empty() && answer[0] == '+') ++runs[cmd];
    return answer;
  }

  std::string dispatch(int cmd, const std::string& data) {
    switch (cmd) {
      case 1:
        return sellItem(data);
      case 2:
        return itemDiscount(data);
      case 3:
        return couponDiscountCmd(data);
      case 4:
        return cancelItem(data);
      case 5:
        return cancelCoupon();
      case 7:
        return nonFiscalEntry(data);
      case 8:
        return printLine(data);
      case 10:
        return pay(data);
      case 12:
        return endCoupon();
      case 13:
        return readingX(data);
      case 14:
        return reductionZ(data);
      case 17:
        return openCoupon();
      case 19:
        return openNonFiscal(data);
      case 9:
        journal.push_back({JournalEntry::Kind::kLine, data, 0});
        return done();
      case 16:
        return memoryReading(data);
      case 21:
      case 42:
        drawer = true;
        return done();
      case 22:
      case 43:
        // A state report like the short status: the sensor in byte 5, the
        // count of executed commands in bytes 8-11.
        return std::string("-L00") + (drawer ? '1' : '0') + "00" + digits(sequence, 4);
      case 24:
        return printCheque(data);
      case 25:
        return done();
      case 23:
        return std::string("-P00") + (paper ? '0' : '5') + "00" + digits(sequence, 4);
      case 27:
        return quattro() && data != "1" ? quattroRegisters(data) : registers(data);
      case 28:
        return quattro() ? quattroStatus() : fullStatus();
      case 29:
        return quattro() ? quattroTables(data) : tables(data);
      case 56:
        if (!quattro()) return refuse("ERRO-COMANDO INVALIDO");
        return quattroText(data);
      case 33:
        return programRate(data);
      case 36:
        dst = data == "S";
        return done();
      case 38:
        return programNames(data);
      case 44:
        return data.size() == 150 ? done() : refuse("ERRO-PARAMETRO INVALIDO");
      case 46: {
        const auto bank = number(data, 1, 3);
        if (data.size() != 4 || data[0] != 'S' || bank < 0)
          return refuse("ERRO-PARAMETRO INVALIDO");
        chequeBank = static_cast<int>(bank);
        return done();
      }
      default:
        return refuse("ERRO-COMANDO INVALIDO");
    }
  }

  std::string openCoupon() {
    if (documentOpen()) return refuse("ERRO-DOCUMENTO ABERTO");
    if (reduction == 'S' && dayClosedToday) return refuse("ERRO-REDUCAO Z JA EMITIDA");
    reduction = 'N';
    linkable = 0;
    items.clear();
    couponDiscount = paid = 0;
    lastCouponCancellable = false;
    beginDocument(Doc::kCoupon, " VENDAS ");
    return done();
  }
  bool dayClosedToday = false;

  std::string sellItem(const std::string& d) {
    if (doc != Doc::kCoupon) return refuse("ERRO-CUPOM NAO ABERTO");
    const bool split = quattro() && d.size() == 108;
    if (d.size() != 68 && !split) return refuse("ERRO-PARAMETRO INVALIDO");
    const auto total = number(d, 29, 12);
    if (number(d, 0, 13) < 0 || number(d, 13, 7) < 0 || number(d, 20, 9) < 0 || total < 0)
      return refuse("ERRO-PARAMETRO INVALIDO");
    Item item{d.substr(41, 24), d.substr(65, 3), total, false};
    const auto end = item.text.find_last_not_of(' ');
    item.text = end == std::string::npos ? std::string() : item.text.substr(0, end + 1);
    items.push_back(item);
    taxTotals[item.tax] += total;
    journal.push_back({JournalEntry::Kind::kItem, item.text, total});
    if (split) journal.push_back({JournalEntry::Kind::kLine, d.substr(68), 0});
    return done();
  }

  std::string itemDiscount(const std::string& d) {
    if (doc != Doc::kCoupon || items.empty()) return refuse("ERRO-TOTAL: NAO HOUVE LANCAMENTO");
    const auto amount = d.size() >= 12 ? number(d, d.size() - 12, 12) : -1;
    if (amount < 0 || amount > items.back().cents) return refuse("ERRO-PARAMETRO INVALIDO");
    items.back().cents -= amount;
    discounts += amount;
    journal.push_back({JournalEntry::Kind::kDiscount, "ITEM", amount});
    return done();
  }

  std::string couponDiscountCmd(const std::string& d) {
    if (doc != Doc::kCoupon) return refuse("ERRO-CUPOM NAO ABERTO");
    const auto amount = d.size() >= 13 ? number(d, d.size() - 13, 12) : -1;
    if (amount < 0 || amount > couponTotal()) return refuse("ERRO-PARAMETRO INVALIDO");
    couponDiscount += amount;
    discounts += amount;
    journal.push_back({JournalEntry::Kind::kDiscount, "CUPOM", amount});
    return done();
  }

  std::string cancelItem(const std::string& d) {
    if (doc != Doc::kCoupon || items.empty()) return refuse("ERRO-TOTAL: NAO HOUVE LANCAMENTO");
    std::size_t index = items.size();
    if (!d.empty()) {
      const auto n = number(d, 0, 3);
      if (n < 1 || static_cast<std::size_t>(n) > items.size())
        return refuse("ERRO-ITEM INEXISTENTE");
      index = static_cast<std::size_t>(n);
    }
    Item& item = items[index - 1];
    if (item.cancelled) return refuse("ERRO-ITEM JA CANCELADO");
    item.cancelled = true;
    cancelled += item.cents;
    taxTotals[item.tax] -= item.cents;
    journal.push_back({JournalEntry::Kind::kItemCancelled, item.text, item.cents});
    return done();
  }

  std::string cancelCoupon() {
    if (doc == Doc::kCoupon || doc == Doc::kPaying) {
      for (const auto& i : items)
        if (!i.cancelled) {
          cancelled += i.cents;
          taxTotals[i.tax] -= i.cents;
        }
      endDocument(quattro() ? "CANCELOU" : "CANCELAM");
      return done();
    }
    if (lastCouponCancellable) {
      lastCouponCancellable = false;
      gt -= lastCouponTotal;
      cancelled += lastCouponTotal;
      endDocument(quattro() ? "CANCELOU" : "CANCELAM");
      return done();
    }
    return refuse("ERRO-CANCELAMENTO NAO PERMITIDO");
  }

  std::string pay(const std::string& d) {
    if (doc != Doc::kCoupon && doc != Doc::kPaying && doc != Doc::kNonFiscal)
      return refuse("ERRO-CUPOM NAO ABERTO");
    if (d.empty() || d.size() % 14 != 0) return refuse("ERRO-PARAMETRO INVALIDO");
    const std::int64_t due = doc == Doc::kNonFiscal ? entries : couponTotal();
    if (paid >= due && due > 0) return refuse("ERRO-TOTAL JA PAGO");
    for (std::size_t at = 0; at < d.size(); at += 14) {
      if (number(d, at, 2) < 0 || number(d, at + 2, 12) < 0)
        return refuse("ERRO-PARAMETRO INVALIDO");
    }
    if (doc == Doc::kCoupon) doc = Doc::kPaying;
    for (std::size_t at = 0; at < d.size(); at += 14) {
      const auto amount = number(d, at + 2, 12);
      paid += amount;
      journal.push_back({JournalEntry::Kind::kPayment, d.substr(at, 2), amount});
    }
    return done();
  }

  std::string endCoupon() {
    if (doc == Doc::kCoupon || doc == Doc::kPaying) {
      if (paid < couponTotal()) return refuse("ERRO-TOTAL NAO PAGO");
      lastCouponTotal = couponTotal();
      gt += lastCouponTotal;
      lastCouponCancellable = true;
      endDocument(" VENDAS ");
      linkable = paid > 0 ? coo : 0;
      return done();
    }
    if (doc == Doc::kNonFiscal) {
      if (paid < entries) return refuse("ERRO-TOTAL NAO PAGO");
      endDocument("N.FISCAL");
      linkable = paid > 0 ? coo : 0;
      return done();
    }
    if (doc == Doc::kLinked || doc == Doc::kReport) {
      endDocument(doc == Doc::kReport ? lastName : "N.FISCAL");
      return done();
    }
    return refuse("ERRO-NAO HA DOCUMENTO ABERTO");
  }

  // "00" + document number + payment code: a receipt linked to that paid
  // document; otherwise a register number: a non-fiscal document with
  // entries and payments.
  std::string openNonFiscal(const std::string& d) {
    if (documentOpen()) return refuse("ERRO-DOCUMENTO ABERTO");
    const auto reg = number(d, 0, 2);
    if (reg < 0) return refuse("ERRO-PARAMETRO INVALIDO");
    if (reg == 0) {
      const auto document = number(d, 2, 4);
      if (document < 0 || number(d, 6, 2) < 0) return refuse("ERRO-PARAMETRO INVALIDO");
      if (linkable == 0 || document != linkable) return refuse("ERRO-DOCUMENTO NAO VINCULAVEL");
      linkable = 0;
      lastCouponCancellable = false;
      beginDocument(Doc::kLinked, "N.FISCAL");
      journal.push_back({JournalEntry::Kind::kLine, "VINCULADO " + d.substr(2, 6), 0});
      return done();
    }
    lastCouponCancellable = false;
    linkable = 0;
    entries = paid = 0;
    beginDocument(Doc::kNonFiscal, "N.FISCAL");
    return done();
  }

  std::string memoryReading(const std::string& d) {
    if (d.size() != 12 || number(d, 0, 12) < 0) return refuse("ERRO-PARAMETRO INVALIDO");
    if (documentOpen()) return refuse("ERRO-DOCUMENTO ABERTO");
    endDocument("LEIT. MF");
    journal.push_back({JournalEntry::Kind::kLine, "MF " + d, 0});
    return done();
  }

  // Bank, amount, "N", 120 blanks, then the layout value and the date.
  std::string printCheque(const std::string& d) {
    const auto bank = number(d, 0, 3);
    const auto amount = number(d, 3, 12);
    if (bank < 0 || amount < 0 || d.size() < 16 + 120 + 9 || d[15] != 'N')
      return refuse("ERRO-PARAMETRO INVALIDO");
    journal.push_back({JournalEntry::Kind::kCheque, digits(bank, 3) + " " + d.substr(136), amount});
    return done();
  }

  std::string nonFiscalEntry(const std::string& d) {
    if (doc != Doc::kNonFiscal) return refuse("ERRO-DOCUMENTO NAO ABERTO");
    const auto amount = number(d, 2, 12);
    if (number(d, 0, 2) < 0 || amount < 0) return refuse("ERRO-PARAMETRO INVALIDO");
    entries += amount;
    journal.push_back({JournalEntry::Kind::kLine, d.substr(14), amount});
    return done();
  }

  std::string printLine(const std::string& d) {
    if (d.empty() && quattro()) {
      // Without data: ends a report or non-fiscal document left open.
      if (doc == Doc::kReport) endDocument(lastName);
      if (doc == Doc::kLinked || doc == Doc::kNonFiscal) endDocument("N.FISCAL");
      return done();
    }
    if (d.empty()) return refuse("ERRO-PARAMETRO INVALIDO");
    if (d[0] == '9') return done();
    journal.push_back({JournalEntry::Kind::kLine, d.substr(1), 0});
    printed.push_back(d.substr(1));
    return done();
  }

  std::string readingX(const std::string& d) {
    if (documentOpen()) return refuse("ERRO-DOCUMENTO ABERTO");
    lastCouponCancellable = false;
    linkable = 0;
    if (!dayClosedToday) reduction = 'N';  // the day's first reading opens it
    if (d == "S") {
      beginDocument(Doc::kReport, "LEIT. X ");
      return done();
    }
    endDocument("LEIT. X ");
    return done();
  }

  // "S" keeps the report open for text lines until command 12 ends it.
  std::string reductionZ(const std::string& d) {
    if (documentOpen()) return refuse("ERRO-DOCUMENTO ABERTO");
    if (reduction == 'S') return refuse("ERRO-REDUCAO Z JA EMITIDA");
    reduction = 'S';
    dayClosedToday = true;
    ++crz;
    lastCouponCancellable = false;
    linkable = 0;
    dayStartGt = gt;
    if (!d.empty() && d[0] == 'S') {
      beginDocument(Doc::kReport, "REDUCAO ");
      return done();
    }
    endDocument("REDUCAO ");
    return done();
  }
  std::int64_t dayStartGt = 0;

  std::string fullStatus() {
    std::string a = done();
    a.insert(0, ".");
    a.resize(kStatusLength, '0');
    a[9] = docState();
    put(a, 10, lastName);
    a[20] = reduction;
    std::int64_t sub = 0;
    if (doc == Doc::kCoupon || doc == Doc::kPaying) sub = couponTotal();
    put(a, 21, digits(sub, 12));
    a[45] = '0';
    const auto w = VirtualClock::current()->wall();
    put(a, 46,
        digits(w.day, 2) + digits(w.month, 2) + digits(w.year % 100, 2) + digits(w.hour, 2) +
            digits(w.minute, 2));
    a[56] = dst ? 'S' : 'N';
    put(a, 92, "001");
    const std::int64_t left =
        doc == Doc::kPaying && paid < couponTotal() ? couponTotal() - paid : 0;
    put(a, 97, digits(left, 12));
    a[122] = 'N';
    a[123] = 'N';
    return a.substr(1);
  }

  // Byte 6 the document state, 7-14 its name, 17 the day, 18-29 the
  // subtotal, 43-52 date and time, 53 daylight saving, 94-96 the cashier.
  std::string quattroStatus() {
    std::string a = "." + done();
    a.resize(100, '0');
    a[6] = docState();
    put(a, 7, lastName);
    a[17] = reduction;
    std::int64_t sub = 0;
    if (doc == Doc::kCoupon || doc == Doc::kPaying) sub = couponTotal();
    put(a, 18, digits(sub, 12));
    a[42] = '0';
    const auto w = VirtualClock::current()->wall();
    put(a, 43,
        digits(w.day, 2) + digits(w.month, 2) + digits(w.year % 100, 2) + digits(w.hour, 2) +
            digits(w.minute, 2));
    a[53] = dst ? 'S' : 'N';
    put(a, 54, std::string(40, ' '));
    put(a, 94, "001");
    return a.substr(1);
  }

  std::string quattroRegisters(const std::string& d) {
    std::string a = "." + done();
    a.resize(130, '0');
    if (d == "2") {
      put(a, 18, digits(taxTotals["I  "], 12));
      put(a, 30, digits(taxTotals["N  "], 12));
      put(a, 42, digits(taxTotals["F  "], 12));
      put(a, 97, digits(taxTotals["T01"], 12));
    } else if (d == "3") {
      for (int i = 0; i < 7; ++i)
        put(a, 10 + 15 * i, digits(taxTotals["T" + digits(2 + i, 2)], 12));
    } else {
      return refuse("ERRO-PARAMETRO INVALIDO");
    }
    return a.substr(1);
  }

  // 16-byte entries: the code, four blanks, the percentage x 100 at 8-11.
  std::string quattroEntry(int slot) const {
    if (rates[slot] == 0) return "       00000    ";
    return "T" + digits(slot + 1, 2) + "     " + digits(rates[slot], 4) + "    ";
  }

  std::string quattroTables(const std::string& d) {
    std::string a = "." + done();
    a.resize(130, '0');
    if (d == "3") {
      for (int i = 0; i < 4; ++i) put(a, 48 + 16 * i, quattroEntry(i));
    } else if (d == "4") {
      for (int i = 0; i < 7; ++i) put(a, 7 + 16 * i, quattroEntry(4 + i));
    } else if (d == "5") {
      for (int i = 0; i < 4; ++i) put(a, 7 + 16 * i, quattroEntry(11 + i));
    } else {
      return refuse("ERRO-PARAMETRO INVALIDO");
    }
    return a.substr(1);
  }

  std::string quattroText(const std::string& d) {
    const auto n = number(d, 0, 2);
    std::string text;
    switch (n) {
      case 3:
        text = options.serial;
        break;
      case 4:
        text = options.version;
        break;
      case 5:
        text = doc == Doc::kReport ? "S" : "N";
        break;
      case 6:
        text = doc == Doc::kNonFiscal || doc == Doc::kLinked ? "SNS" : "NNN";
        break;
      case 9:
        text = digits(coo, 6);
        break;
      default:
        return refuse("ERRO-PARAMETRO INVALIDO");
    }
    // A read: the count of executed commands does not move.
    return "+" + digits(n, 2) + text;
  }

  std::string registers(const std::string& d) {
    std::string a = "." + done();
    a.resize(130, '0');
    if (d == "1") {
      put(a, 7, "000000");
      // A document is numbered when it opens.
      put(a, 13, digits(coo + (documentOpen() ? 1 : 0), 4));
      put(a, 19, digits(gt, 17));
      put(a, 40, digits(crz, 4));
      put(a, 44, digits(gt - dayStartGt, 12));
      put(a, 60, digits(cancelled, 12));
      put(a, 92, digits(discounts, 12));
      put(a, 120, digits(coo, 4));
      a[124] = 'A';
    } else if (d == "3") {
      put(a, 12,
          options.serial.substr(0, 9) +
              std::string(9 - std::min<std::size_t>(9, options.serial.size()), ' '));
      put(a, 21, digits(taxTotals["I  "], 12));
      put(a, 33, digits(taxTotals["N  "], 12));
      put(a, 45, digits(taxTotals["F  "], 12));
      put(a, 96, digits(taxTotals["T01"], 12));
    } else if (d == "4" || d == "5") {
      const int first = d == "4" ? 2 : 9;
      for (int i = 0; i < 7; ++i)
        put(a, 10 + 15 * i, digits(taxTotals["T" + digits(first + i, 2)], 12));
    } else {
      return refuse("ERRO-PARAMETRO INVALIDO");
    }
    return a.substr(1);
  }

  std::string rateEntry(int slot) const {
    if (rates[slot] == 0) return "   0000";
    return "T" + digits(slot + 1, 2) + digits(rates[slot], 4);
  }

  std::string tables(const std::string& d) {
    std::string a = "." + done();
    a.resize(130, '0');
    if (d == "3") {
      for (int i = 0; i < 4; ++i) put(a, 48 + 7 * i, rateEntry(i));
    } else if (d == "4") {
      for (int i = 0; i < 7; ++i) put(a, 7 + 7 * i, rateEntry(4 + i));
    } else if (d == "5") {
      for (int i = 0; i < 4; ++i) put(a, 7 + 7 * i, rateEntry(11 + i));
    } else if (d.size() == 1 && d[0] >= '7' && d[0] <= 'D') {
      const int page = d[0] <= '9' ? d[0] - '7' : d[0] - 'A' + 3;
      for (int i = 0; i < 8; ++i) {
        const std::size_t n = static_cast<std::size_t>(page * 8 + i);
        std::string name = n < names.size() ? names[n] : std::string();
        name.resize(15, ' ');
        put(a, 7 + 15 * i, name);
      }
    } else {
      return refuse("ERRO-PARAMETRO INVALIDO");
    }
    return a.substr(1);
  }

  std::string programRate(const std::string& d) {
    const auto slot = number(d, 1, 2);
    const auto value = number(d, 3, 4);
    if (d.size() != 7 || d[0] != 'T' || slot < 1 || slot > 15 || value < 0)
      return refuse("ERRO-PARAMETRO INVALIDO");
    if (reduction == 'N') return refuse("ERRO-DIA ABERTO");
    rates[slot - 1] = value;
    return done();
  }

  std::string programNames(const std::string& d) {
    if (d.size() != 31 || d[0] != 'N') return refuse("ERRO-PARAMETRO INVALIDO");
    auto trim = [](std::string s) {
      const auto e = s.find_last_not_of(' ');
      return e == std::string::npos ? std::string() : s.substr(0, e + 1);
    };
    names.push_back(trim(d.substr(1, 15)));
    names.push_back(trim(d.substr(16, 15)));
    return done();
  }
};

Simulator::Simulator(SerialLink& link, Options options)
    : impl_(std::make_unique<Impl>(link, std::move(options))) {}
Simulator::~Simulator() = default;

void Simulator::inject(const Fault& fault) { impl_->armed.push_back({fault, false, 0}); }
void Simulator::clearFaults() {
  impl_->armed.clear();
  impl_->seen.clear();
  impl_->seenAny = 0;
}
void Simulator::setPaper(bool ok) { impl_->paper = ok; }
void Simulator::setSequence(int value) { impl_->sequence = value % 10000; }
int Simulator::sequence() const { return impl_->sequence; }
const std::vector<JournalEntry>& Simulator::journal() const { return impl_->journal; }
const std::vector<std::string>& Simulator::printed() const { return impl_->printed; }
std::size_t Simulator::count(JournalEntry::Kind kind, const std::string& text) const {
  std::size_t n = 0;
  for (const auto& e : impl_->journal)
    if (e.kind == kind && (text.empty() || e.text == text)) ++n;
  return n;
}
const std::vector<std::string>& Simulator::received() const { return impl_->received; }
unsigned Simulator::timesRun(int command) const {
  const auto it = impl_->runs.find(command);
  return it == impl_->runs.end() ? 0 : it->second;
}
bool Simulator::dayOpen() const { return impl_->reduction == 'N'; }
bool Simulator::documentOpen() const { return impl_->documentOpen(); }
bool Simulator::drawerOpen() const { return impl_->drawer; }
void Simulator::closeDrawer() { impl_->drawer = false; }
bool Simulator::daylight() const { return impl_->dst; }
std::int64_t Simulator::value(const std::string& name) const {
  const Impl& s = *impl_;
  if (name == "GT") return s.gt;
  if (name == "COO") return s.coo;
  if (name == "CRZ") return s.crz;
  if (name == "SUBTOTAL") return s.couponTotal();
  if (name == "CANCEL") return s.cancelled;
  if (name == "DESCONTO") return s.discounts;
  const auto it = s.taxTotals.find(name);
  return it == s.taxTotals.end() ? 0 : it->second;
}

}  // namespace kx::testing::ifs
