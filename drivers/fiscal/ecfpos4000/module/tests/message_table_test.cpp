// Messages of the fiscal set, one row each, as a host sends them through
// DriverProc: the answer, what reached the printer byte for byte, the
// values handed back and the event records, read at their byte offsets.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pos4000_fixture.h"

namespace pos4000drv {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
// Appends the NUL that ends a text field in the printer's command data.
Bytes textNul(const std::string& s) {
  Bytes b = text(s);
  b.push_back(0);
  return b;
}
// The left operand is taken by value, so the constants used in the rows are not changed by
// appending to them.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Reads low byte first, whatever the host's own byte order: 0A 00 00 00 gives 10. at() throws if
// the record is too short.
std::int32_t i32(const Bytes& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | b.at(at + static_cast<std::size_t>(i));
  return static_cast<std::int32_t>(v);
}
// The cast brings back the sign after the bytes are joined as int: 08 07 gives 0x0708, which is
// 1800.
std::int16_t i16(const Bytes& b, std::size_t at) {
  return static_cast<std::int16_t>(b.at(at) | b.at(at + 1) << 8);
}
// Rebuilds the bit pattern and copies it into a double, because event fields sit at unaligned
// offsets such as 27 and 53.
double f64(const Bytes& b, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | b.at(at + static_cast<std::size_t>(i));
  double d = 0;
  std::memcpy(&d, &v, sizeof d);
  return d;
}
// A date record at `at`: "yyyy-mm-dd".
std::string date(const Bytes& b, std::size_t at) {
  // The year takes two bytes, low one first, then month and day take one each: EA 07 0C 11 gives
  // 2026-12-17.
  char out[16];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d", b.at(at) | b.at(at + 1) << 8, b.at(at + 2),
                b.at(at + 3));
  return out;
}

// The events the host's callback got, each as its 170 bytes.
std::vector<Bytes> g_events;
// The callback receives nothing but the record, so the events have to be collected in a global.
// The bytes are copied, which leaves the checks independent of the driver's record after the
// callback returns. The same 170 bytes are taken whatever the event's type.
void KX_STDCALL keepEvent(const FISCAL_EVENTO* event) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(event);
  g_events.emplace_back(p, p + 170);
}

// The printer commands that print, end or change something (queries and
// station selection are left out).
bool watched(std::uint8_t command) {
  // A command that is not listed here is dropped by sentSince without notice, so a new printing
  // command must be added before a row can expect it or show that it is absent.
  switch (command) {
    case 8:
    case 24:
    case 25:
    case 34:
    case 95:
    case 130:
    case 140:
    case 141:
    case 153:
    case 157:
    case 158:
    case 159:
    case 160:
    case 161:
    case 162:
    case 163:
    case 165:
    case 169:
    case 185:
    case 188:
    case 189:
      return true;
    default:
      return false;
  }
}

// The defaulted comparison covers the command and its data, and lets EXPECT_EQ compare whole
// vectors of Sent.
struct Sent {
  std::uint8_t command;
  Bytes data;
  bool operator==(const Sent&) const = default;
};

// GoogleTest uses this to show a failed row readably: a line end prints as \xd\xa\x0. The casts to
// int keep a byte from being written as a character, and std::dec undoes std::hex for the next
// command number.
std::ostream& operator<<(std::ostream& out, const Sent& s) {
  out << static_cast<int>(s.command) << " [";
  for (std::uint8_t b : s.data) {
    if (b >= 0x20 && b < 0x7F) {
      out << static_cast<char>(b);
    } else {
      out << "\\x" << std::hex << static_cast<int>(b) << std::dec;
    }
  }
  return out << "]";
}

// Turns the fixture into a plain object, so that one test can build a fresh printer and driver for
// each row. The framework does not run SetUp and TearDown on such an object, so start() and the
// destructor call them. The empty TestBody makes the class concrete, and the using declarations
// make the fixture's members reachable from the row lambdas.
class Checkout final : public Pos4000Test {
 public:
  Checkout() : Pos4000Test() {}
  // Also runs when a row leaves early, and before the base class is destroyed.
  ~Checkout() override { TearDown(); }
  void TestBody() override {}

  void start() {
    // The clock is set before SetUp, so the driver comes up at 10:00 on 17 December 2026, the date
    // and time that the event checks expect.
    clock.setWall({2026, 12, 17, 10, 0, 0, 0, 4});
    SetUp();
    ASSERT_EQ(abre(), 0) << errorText();
  }
  // The section header and the port are written along with the extra lines. The driver is then
  // reloaded and opened again, so reload() and abre() must follow the file write.
  void withSettings(const std::string& lines) {
    checkout->writeFile("korvanix.ini",
                        "[ItautecPOS4000 V1.00]\r\nPortaDeComunicacao=COM1:9600,E,8,1\r\n" + lines);
    reload();
    ASSERT_EQ(abre(), 0) << errorText();
  }
  // Sets keepEvent as the host's callback; the answer to this option is the option's own number.
  // The list is cleared again afterwards so that an event raised by the registration itself is not
  // counted.
  void events() {
    g_events.clear();
    ASSERT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_EVENTOS, reinterpret_cast<DRVPARAM>(&keepEvent)),
              OPCAO_EVENTOS);
    g_events.clear();
  }
  void openDay() { ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText(); }
  // A management report left open for lines.
  void openReport() {
    openDay();
    ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0) << errorText();
  }
  // from is the length of commandsRun() noted before the message. Order is kept and repeats stay,
  // so a row fixes the exact sequence of watched commands.
  std::vector<Sent> sentSince(std::size_t from) const {
    std::vector<Sent> out;
    const auto& runs = simulator.commandsRun();
    for (std::size_t i = from; i < runs.size(); ++i) {
      if (watched(runs[i].command)) out.push_back({runs[i].command, Bytes(runs[i].data)});
    }
    return out;
  }

  using Pos4000Test::clock;
  using Pos4000Test::errorText;
  using Pos4000Test::send;
  using Pos4000Test::simulator;
  // Starts at -1, a value no row expects, so a 0.0 read here shows that the driver wrote it, even
  // when it answers DRVRET_PARAMETRO.
  double out = -1;
};

// prepare brings the checkout to the needed state, and its events and commands are not counted.
// message sends the message under test and returns its answer. sent lists the watched commands
// expected after it, where an empty list means that none may appear. check looks at events and
// values afterwards. prepare and check may be null.
struct Row {
  const char* name;
  std::function<void(Checkout&)> prepare;
  std::function<std::int32_t(Checkout&)> message;
  std::int32_t result;
  std::vector<Sent> sent;
  std::function<void(Checkout&)> check = nullptr;
};

const Bytes kLinesByte = {2};  // LinhasEntreCupons
const Bytes kDot = textNul(".");
const Bytes kLineEnd = text("\r\n") + Bytes{0};
// A reading X or a report end: the end command, then the cliche.
std::vector<Sent> ended(std::uint8_t command) { return {{command, kLinesByte}, {140, {}}}; }
// Joins the commands of a document's body to those of its end, as in a reading X: 160, then 161
// and 140.
std::vector<Sent> operator+(std::vector<Sent> a, const std::vector<Sent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(MessageTable, EachMessageAnswersAndSendsWhatTheHostExpects) {
  // The ImprimeValor row captures this by reference and sends its address, so it must live as long
  // as the rows.
  const double kAmount = 1234.5;
  const Row rows[] = {
      {"TemPapel with paper",
       nullptr,
       [](Checkout& c) { return c.send(DrvFISCAL_TemPapel); },
       1,
       {}},
      {"TemPapel near the end",
       [](Checkout& c) { c.simulator.setPaperLow(true); },
       [](Checkout& c) { return c.send(DrvFISCAL_TemPapel); },
       0,
       {}},
      {"LeituraXSePronto checked, paper near the end",
       [](Checkout& c) { c.simulator.setPaperLow(true); },
       [](Checkout& c) { return c.send(DrvFISCAL_LeituraXSePronto, 1); },
       DRVRET_ERRO,
       {}},
      {"LeituraXSePronto unchecked", [](Checkout& c) { c.simulator.setPaperLow(true); },
       [](Checkout& c) { return c.send(DrvFISCAL_LeituraXSePronto, 0); }, 0,
       std::vector<Sent>{{160, kDot}} + ended(161),
       [](Checkout&) {
         // Offset 0 holds the event's type and offset 4 the kind of document, 3 here against 1 for
         // the fiscal memory and 6 for a receipt.
         ASSERT_EQ(g_events.size(), 1u);
         EXPECT_EQ(i32(g_events[0], 0), 10);
         EXPECT_EQ(i32(g_events[0], 4), 3) << "a reading X";
       }},
      {"LeituraMF between two dates", nullptr,
       [](Checkout& c) {
         // The host gives yyyymmdd and the printer gets ddmmyyyy, both dates in one field:
         // 20261201 becomes 01122026.
         return c.send(DrvFISCAL_LeituraMF, param("20261201"), param("20261217"));
       },
       0, std::vector<Sent>{{165, textNul("0112202617122026")}} + ended(169),
       [](Checkout& c) {
         ASSERT_EQ(g_events.size(), 1u);
         const Bytes& e = g_events[0];
         EXPECT_EQ(i32(e, 0), 10);
         EXPECT_EQ(i32(e, 4), 1) << "a fiscal memory reading";
         EXPECT_EQ(i32(e, 8), 0);
         // The counters are compared with the simulator's values after the message, not with fixed
         // numbers, so the row does not depend on where the simulator starts.
         EXPECT_EQ(i32(e, 12), c.simulator.value("COO"));
         EXPECT_EQ(i32(e, 16), c.simulator.value("GNF"));
         EXPECT_EQ(i32(e, 20), 0);
         EXPECT_EQ(i32(e, 24), 0);
         EXPECT_EQ(i32(e, 28), c.simulator.value("CRZ"));
         EXPECT_EQ(date(e, 32), "2026-12-17");
         EXPECT_EQ(e.at(36), 10);
         EXPECT_EQ(e.at(37), 0);
       }},
      {"LeituraMF without dates", nullptr, [](Checkout& c) { return c.send(DrvFISCAL_LeituraMF); },
       0, std::vector<Sent>{{165, textNul("0101199631121999")}} + ended(169)},
      {"LeituraMF with a short date",
       nullptr,
       [](Checkout& c) { return c.send(DrvFISCAL_LeituraMF, param("2009")); },
       DRVRET_PARAMETRO,
       {}},
      {"ImprimeValor in a report",
       [](Checkout& c) { c.openReport(); },
       [&](Checkout& c) { return c.send(DrvFISCAL_ImprimeValor, param(&kAmount), IMP_FIMLINHA); },
       0,
       {{130, text("     1.234,50") + kLineEnd}}},
      {"AvancaLinhas in a report",
       [](Checkout& c) { c.openReport(); },
       [](Checkout& c) { return c.send(DrvFISCAL_AvancaLinhas, 2); },
       0,
       {{130, text(" ") + kLineEnd}, {130, kLineEnd}, {130, kLineEnd}}},
      {"AvancaLinhas with no document",
       nullptr,
       [](Checkout& c) { return c.send(DrvFISCAL_AvancaLinhas, 2); },
       0,
       {}},
      {"Gaveta without a drawer",
       nullptr,
       [](Checkout& c) { return c.send(DrvFISCAL_Gaveta, 0); },
       DRVRET_ERRO,
       {}},
      {"Gaveta opened",
       [](Checkout& c) { c.withSettings("Gaveta=1\r\n"); },
       [](Checkout& c) { return c.send(DrvFISCAL_Gaveta, 0); },
       0,
       {{95, {}}},
       [](Checkout& c) { EXPECT_TRUE(c.simulator.drawerOpen()); }},
      {"Gaveta read, closed",
       [](Checkout& c) { c.withSettings("Gaveta=1\r\n"); },
       [](Checkout& c) { return c.send(DrvFISCAL_Gaveta, 1); },
       1,
       {}},
      {"LeAliquota 2",
       nullptr,
       [](Checkout& c) { return c.send(DrvFISCAL_LeAliquota, 2, param(&c.out)); },
       0,
       {},
       [](Checkout& c) { EXPECT_DOUBLE_EQ(c.out, 12.00); }},
      {"LeAliquota past the rates",
       nullptr,
       [](Checkout& c) { return c.send(DrvFISCAL_LeAliquota, 16, param(&c.out)); },
       0,
       {},
       [](Checkout& c) { EXPECT_DOUBLE_EQ(c.out, 0.0); }},
      {"LeAliquota 21",
       nullptr,
       [](Checkout& c) { return c.send(DrvFISCAL_LeAliquota, 21, param(&c.out)); },
       DRVRET_PARAMETRO,
       {},
       [](Checkout& c) { EXPECT_DOUBLE_EQ(c.out, 0.0); }},
      {"HorarioVerao may change, day closed",
       nullptr,
       [](Checkout& c) { return c.send(DrvFISCAL_HorarioVerao, 0); },
       1,
       {}},
      {"HorarioVerao may change, day open",
       [](Checkout& c) { c.openDay(); },
       [](Checkout& c) { return c.send(DrvFISCAL_HorarioVerao, 0); },
       0,
       {}},
      {"HorarioVerao state",
       nullptr,
       [](Checkout& c) { return c.send(DrvFISCAL_HorarioVerao, 1); },
       3,
       {}},
      {"HorarioVerao toggled",
       nullptr,
       [](Checkout& c) { return c.send(DrvFISCAL_HorarioVerao, 2); },
       0,
       {{24, {}}},
       [](Checkout& c) {
         // State 3 before the toggle becomes 2 after it, so the answer is read again through the
         // driver as well as from the simulator.
         EXPECT_TRUE(c.simulator.daylightSaving());
         EXPECT_EQ(c.send(DrvFISCAL_HorarioVerao, 1), 2);
       }},
      {"HorarioVerao unknown mode",
       nullptr,
       [](Checkout& c) { return c.send(DrvFISCAL_HorarioVerao, 3); },
       DRVRET_ERRO,
       {}},
      {"DefineAliquota",
       nullptr,
       [](Checkout& c) { return c.send(DrvFISCAL_DefineAliquota, 1550); },
       1,
       {{34, Bytes{23} + textNul("15,50")}},
       [](Checkout& c) {
         // The rate travels in hundredths of a percent: 1550 is sent as 15,50. It goes to register
         // 23, the fourth counted from register 20, and so reads back as rate 4.
         EXPECT_EQ(c.send(DrvFISCAL_LeAliquota, 4, param(&c.out)), 0);
         EXPECT_DOUBLE_EQ(c.out, 15.50);
       }},
      {"AbreRecebimento",
       [](Checkout& c) { c.openDay(); },
       [](Checkout& c) { return c.send(DrvFISCAL_AbreRecebimento); },
       0,
       {{157, Bytes{0} + textNul("L:001 Super.:1-")}},
       [](Checkout&) {
         ASSERT_EQ(g_events.size(), 1u);
         EXPECT_EQ(i32(g_events[0], 0), 10);
         EXPECT_EQ(i32(g_events[0], 4), 6);
       }},
      {"ValorRecebimento",
       [](Checkout& c) {
         c.openDay();
         ASSERT_EQ(c.send(DrvFISCAL_AbreRecebimento), 0);
       },
       [](Checkout& c) {
         // The amount is the first 8 bytes and the text starts at 60. The zeroed record ends the
         // text, since only its 4 letters are copied.
         std::uint8_t record[120] = {};
         const double amount = 12.34;
         std::memcpy(record, &amount, 8);
         std::memcpy(record + 60, "AGUA", 4);
         return c.send(DrvFISCAL_ValorRecebimento, param(record));
       },
       0,
       {{159, Bytes{40, '0'} + textNul("12,34") + textNul("AGUA")}}},
      {"FechaRecebimento",
       [](Checkout& c) {
         c.openDay();
         ASSERT_EQ(c.send(DrvFISCAL_AbreRecebimento), 0);
         std::uint8_t record[120] = {};
         const double amount = 12.34;
         std::memcpy(record, &amount, 8);
         ASSERT_EQ(c.send(DrvFISCAL_ValorRecebimento, param(record)), 0);
       },
       [](Checkout& c) {
         // The HostSale temporary lives until the end of the full expression, so its record stays
         // valid while send() runs.
         return c.send(DrvFISCAL_FechaRecebimento,
                       param(HostSale(12.34, 0, {{1, 0, "DINHEIRO", 12.34}}).record()));
       },
       0,
       {{153, textNul(std::string(34, '-'))},
        // Modality 1 is entry (256, 2) of the default mapping: register 61.
        {185, Bytes{61} + textNul("12,34")},
        {188, {}},
        {189, Bytes{'O'}},
        {130, text(" ") + kLineEnd},
        {158, kLinesByte},
        {140, {}}}},
      {"Operador, then a coupon",
       [](Checkout& c) { c.openDay(); },
       [](Checkout& c) {
         // The operator's data shows only in the next coupon, so the row opens one inside the
         // message step. The answer to Operador is kept in r, since that is the result being
         // checked. Of the name, only the first word reaches the printer.
         const std::int32_t r = c.send(DrvFISCAL_Operador, param("22"), param("MARIA SILVA"));
         EXPECT_EQ(c.send(DrvFISCAL_AbreCupom), 0);
         return r;
       },
       0,
       {{141, textNul("L:001 Oper.:22-MARIA")}}},
  };
  // Each row gets its own Checkout, destroyed at the end of the pass, so an open day or a changed
  // rate cannot reach the next row.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Checkout c;
    c.start();
    // An ASSERT inside start() leaves only start(), so the failure has to be looked for here. It
    // stays set for the whole test: a fatal failure in one row's prepare or check also ends the
    // table at the next row.
    if (::testing::Test::HasFatalFailure()) return;
    if (row.prepare) row.prepare(c);
    // Hooked up after prepare, so the events of opening a day or a report are not in the list that
    // check reads.
    c.events();
    // Noted after events(), so that only commands caused by the message are compared.
    const std::size_t before = c.simulator.commandsRun().size();
    EXPECT_EQ(row.message(c), row.result) << c.errorText();
    EXPECT_EQ(c.sentSince(before), row.sent);
    if (row.check) row.check(c);
  }
}

// The day's events: identification and opening at the day's opening, the
// reduction and one total per day total before the reduction is printed.
TEST(MessageTable, TheDaysEventsCarryThePrintersValues) {
  Checkout c;
  c.start();
  c.events();
  // Read before the opening, because the opening event must carry the total from before any sale
  // of the day.
  const std::int64_t grandTotal = c.simulator.value("GT");
  ASSERT_EQ(c.send(DrvFISCAL_AbreCaixa, 0), 0) << c.errorText();
  ASSERT_EQ(g_events.size(), 2u);
  EXPECT_EQ(i32(g_events[0], 0), 1);
  // These texts are read up to their NUL. The model at 33 has 20 characters, so its NUL is at 53
  // and the serial number follows at 54.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&g_events[0][4])), "ECF-IF");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&g_events[0][12])), "ITAUTEC");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&g_events[0][33])), "POS4000 ECF-IF/3E II");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&g_events[0][54])), "IT4000000123");
  EXPECT_EQ(i32(g_events[0], 75), 0);
  EXPECT_EQ(g_events[0].at(79), 1);
  EXPECT_EQ(g_events[0].at(80) | g_events[0].at(81) << 8, 7) << "the checkout number";
  // Read with a fixed length, so the check does not rely on a NUL after the text.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&g_events[0][82]), 3), "IPC");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&g_events[0][86]), 5), "01.00");

  const Bytes& opening = g_events[1];
  EXPECT_EQ(i32(opening, 0), 3);
  EXPECT_EQ(i32(opening, 4), c.simulator.value("COO"));
  EXPECT_EQ(i32(opening, 8), c.simulator.value("CRZ"));
  EXPECT_EQ(date(opening, 12), "2026-12-17");
  EXPECT_EQ(opening.at(16), 10);
  EXPECT_EQ(opening.at(17), 0);
  EXPECT_EQ(opening.at(18), 0);
  EXPECT_EQ(i32(opening, 19), 3);
  EXPECT_EQ(i32(opening, 23), 2);
  // The simulator counts in cents, while the event carries a double in whole currency units.
  EXPECT_DOUBLE_EQ(f64(opening, 53), static_cast<double>(grandTotal) / 100);
  EXPECT_EQ(date(opening, 61), "2026-12-17");

  ASSERT_EQ(c.send(DrvFISCAL_AbreCupom), 0) << c.errorText();
  // Two items with different rates, 2 x 10,00 at rate 1 and 1 x 3,00 at F, give a day of 23,00
  // split over two day totals.
  const HostItem rice("ARROZ", "1", 2, 10.00, '1');
  const HostItem salt("SAL", "2", 1, 3.00, 'F');
  ASSERT_EQ(c.send(DrvFISCAL_VendeItem, param(&rice.record)), 0) << c.errorText();
  ASSERT_EQ(c.send(DrvFISCAL_VendeItem, param(&salt.record)), 0) << c.errorText();
  ASSERT_EQ(
      c.send(DrvFISCAL_FechaCupom, param(HostSale(23.00, 0, {{1, 0, "DINHEIRO", 23.00}}).record())),
      0)
      << c.errorText();
  // Drops the opening's events and those of the sale, so that the reduction's event is at index 0.
  g_events.clear();
  // Moved to 22:15 so the reduction's time cannot be mistaken for the opening's 10:00.
  c.clock.setWall({2026, 12, 17, 22, 15, 0, 0, 4});
  // The counters are taken before the reduction is sent, because printing it raises CRZ while the
  // events carry the values from before.
  const std::int64_t coo = c.simulator.value("COO");
  const std::int64_t crz = c.simulator.value("CRZ");
  ASSERT_EQ(c.send(DrvFISCAL_ReducaoZ, 0), 0) << c.errorText();
  ASSERT_GE(g_events.size(), 3u);
  const Bytes& z = g_events[0];
  EXPECT_EQ(i32(z, 0), 4);
  EXPECT_EQ(i32(z, 4), coo);
  EXPECT_EQ(i32(z, 8), crz);
  EXPECT_EQ(i32(z, 12), 23) << "the day's gross sales, as an integer";
  EXPECT_EQ(date(z, 16), "2026-12-17");
  EXPECT_EQ(date(z, 20), "2026-12-17");
  EXPECT_EQ(z.at(24), 22);
  EXPECT_EQ(z.at(25), 15);
  EXPECT_DOUBLE_EQ(f64(z, 27), 23.00);
  // Day totals with an amount: the first rate (18 %, register 20) and F.
  ASSERT_EQ(g_events.size(), 3u);
  const Bytes& rate = g_events[1];
  EXPECT_EQ(i32(rate, 0), 5);
  EXPECT_EQ(i32(rate, 4), crz);
  EXPECT_EQ(rate.at(8), 'T');
  // 18 % in hundredths, as DefineAliquota takes its rate.
  EXPECT_EQ(i16(rate, 9), 1800);
  EXPECT_EQ(rate.at(11), 20);
  EXPECT_DOUBLE_EQ(f64(rate, 12), 20.00);
  const Bytes& f = g_events[2];
  EXPECT_EQ(i32(f, 0), 5);
  EXPECT_EQ(f.at(8), 'F');
  // With the 20,00 of the first rate this makes up the 23,00 of gross sales in the reduction's
  // event.
  EXPECT_DOUBLE_EQ(f64(f, 12), 3.00);
}

TEST(MessageTable, CapacidadesFollowTheDrawerAndTheReceiptRegister) {
  // Byte 0 of the record is set to its own size, 35, and the rest is zero. The flags are the 32
  // bits at offset 23; the cast to unsigned keeps the top bit from being taken as a sign.
  const auto capacidades = [](Checkout& c) {
    std::uint8_t record[35] = {35};
    EXPECT_EQ(c.send(DrvFISCAL_InfoDriver, param(record)), 1);
    return static_cast<std::uint32_t>(i32(Bytes(record, record + 35), 23));
  };
  Checkout c;
  c.start();
  // Both bits are cleared from the base value: no day is open yet, and no drawer is set.
  EXPECT_EQ(capacidades(c),
            0x0091390bu & ~std::uint32_t{CAP_RECEBIMENTO} & ~std::uint32_t{CAP_GAVETA});
  ASSERT_EQ(c.send(DrvFISCAL_AbreCaixa, 0), 0) << c.errorText();
  // Opening the day is enough to add the receipt flag, while the drawer flag stays off.
  EXPECT_EQ(capacidades(c), (0x0091390bu | CAP_RECEBIMENTO) & ~std::uint32_t{CAP_GAVETA});
  c.withSettings("Gaveta=1\r\n");
  // The drawer flag comes from the setting. The receipt flag is still there after the reload, with
  // the day left open.
  EXPECT_EQ(capacidades(c), 0x0091390bu | CAP_RECEBIMENTO | CAP_GAVETA);
}

}  // namespace
}  // namespace pos4000drv
