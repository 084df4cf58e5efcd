// Readings, reductions, the day opening, the identification document and
// the commands for the stations, drawer, clock, rates and cheques.
#include "pos4000_sim_impl.h"

namespace kx::testing::pos4000 {
namespace {

bool isDot(Parser& in) {
  const std::string text = in.text();
  return text == ".";
}

}  // namespace

std::uint8_t Simulator::Impl::executeReport(std::uint8_t command, Parser& in) {
  const std::uint8_t busy = doc == Doc::kNone     ? 0
                            : doc == Doc::kCoupon ? kErrInsideCoupon
                                                  : kErrInvalidCommand;
  auto end = [&](Doc kind) -> std::uint8_t {
    if (doc != kind) return kErrInvalidCommand;
    endDocument(LastDoc::kOther);
    return 0;
  };
  switch (command) {
    case 198: {
      if (busy != 0) return busy;
      if (unusedLock) return kErrDateAfterLast;
      if (open) return kErrNotAfterReduction;
      if (today() <= reducedDate) return kErrReducedToday;
      if (!isDot(in)) return kErrBadAscii;
      open = true;
      fiscalDate = today();
      openingDate = fiscalDate;
      set("GTINI", get("GT"));
      set("COOINI", get("COO") + 1);
      openDocument(Doc::kReadingX);
      print("ABERTURA DO DIA " + dateText(fiscalDate));
      print("LEITURA X");
      print("GT " + formatCents(get("GT")));
      return 0;
    }
    case 160: {
      if (busy != 0) return busy;
      if (unusedLock) return kErrDateAfterLast;
      if (!isDot(in)) return kErrBadAscii;
      openDocument(Doc::kReadingX);
      print("LEITURA X");
      print("GT " + formatCents(get("GT")));
      return 0;
    }
    case 162: {
      if (busy != 0) return busy;
      if (!open) return postReduction() ? kErrReducedToday : kErrOpeningReading;
      if (!isDot(in)) return kErrBadAscii;
      openDocument(Doc::kReduction);
      add("CRZ", 1);
      memory.push_back(Reduction{get("CRZ"), fiscalDate, get("GT")});
      print("REDUCAO Z " + dateText(fiscalDate));
      print("CRZ " + std::to_string(get("CRZ")));
      print("VENDA BRUTA " + formatCents(get("VENDABRUTA")));
      // The day's totals start again; the grand total and counters go on.
      std::vector<std::string> dayTotals = {"VENDABRUTA", "CANCEL", "DESCONTO", "OUTROS",
                                            "F",          "I",      "N"};
      for (const auto& [name, value] : values) {
        if (name.size() > 1 &&
            (name[0] == 'T' || name.rfind("NF", 0) == 0 || name.rfind("PG", 0) == 0)) {
          dayTotals.push_back(name);
        }
      }
      for (const std::string& name : dayTotals) set(name, 0);
      // The next day's sales count from the grand total the day closed with.
      set("GTINI", get("GT"));
      open = false;
      reducedDate = fiscalDate;
      return 0;
    }
    case 165: {
      if (busy != 0) return busy;
      const std::string dates = in.text();
      if (dates.size() != 16) return kErrBadDate;
      const auto from = parseDate(std::string_view(dates).substr(0, 8));
      const auto to = parseDate(std::string_view(dates).substr(8, 8));
      if (!from || !to || *to < *from) return kErrBadDate;
      openDocument(Doc::kMemoryReading);
      print("LEITURA DA MEMORIA FISCAL " + dateText(*from) + " A " + dateText(*to));
      for (const Reduction& r : memory) {
        if (r.date < *from || *to < r.date) continue;
        print("CRZ " + std::to_string(r.crz) + " " + dateText(r.date) + " GT " +
              formatCents(r.grandTotal));
      }
      return 0;
    }
    case 155: {
      if (busy != 0) return busy;
      const std::string text = in.text();
      if (const std::uint8_t e = refuseText(text)) return e;
      openDocument(Doc::kIdentification);
      print("IDENTIFICACAO");
      if (!text.empty()) print(text);
      return 0;
    }
    case 161:
      return end(Doc::kReadingX);
    case 163:
      return end(Doc::kReduction);
    case 169:
      return end(Doc::kMemoryReading);
    case 3:  // with the lines byte: ends the document left in state 3
    case 156:
      return end(Doc::kIdentification);
    default:
      return kErrInvalidCommand;
  }
}

std::uint8_t Simulator::Impl::executeDevice(std::uint8_t command, Parser& in) {
  const bool threeStations = options.model == 3 || options.model == 21 || options.model == 22;
  switch (command) {
    case 24:
    case 25: {
      const bool on = command == 24;
      if (daylight == on) return on ? kErrDaylightAlready : kErrDaylightInvalid;
      if (open) return kErrDaylightHour;
      daylight = on;
      return 0;
    }
    case 34: {
      const auto index = in.byte();
      const std::string text = in.text();
      if (!index) return kErrDataSize;
      if (rates.size() >= 15 || *index != 20u + rates.size()) return kErrBadRegister;
      const auto percent = parseAmount(text, 2);
      if (!percent || text.size() != 5) return kErrBadAscii;
      for (unsigned r : rates) {
        if (r == *percent) return kErrRateRepeated;
      }
      rates.push_back(static_cast<unsigned>(*percent));
      return 0;
    }
    case 70:
      if (!threeStations) return kErrBadDevice;
      stationSelected = '6';
      return 0;
    case 71:
      docInserted = false;
      return 0;
    case 75: {
      const auto two = in.byte();
      const auto n = in.byte();
      if (!two || !n) return kErrDataSize;
      if (*two != '2') return kErrBadAscii;
      if (*n < 9 || *n > 12) return kErrBadSpacing;
      spacing = *n;
      return 0;
    }
    case 79: {
      const auto station = in.byte();
      if (!station) return kErrDataSize;
      if (*station == '6' && !threeStations) return kErrBadDevice;
      if (*station != '2' && *station != '6') return kErrBadAscii;
      stationSelected = *station;
      return 0;
    }
    case 95:
      drawer = true;
      return 0;
    case 97: {
      const auto text = in.fixed(8);
      if (!text || !in.atEnd()) return kErrDataSize;
      const auto date = parseDate(*text);
      if (!date) return kErrBadDate;
      if (unusedLock) {
        if (*date != today()) return kErrReleaseDate;
        unusedLock = false;
      }
      return 0;
    }
    case 104: {
      if (!threeStations) return kErrBadDevice;
      if (stationSelected != '6' || !docInserted) return kErrNoDocument;
      const auto layout = in.fixed(29);
      if (!layout) return 163;  // cheque: package format
      const auto amount = parseAmount(in.text(), 2);
      const std::string city = in.text();
      const std::string date = in.text();
      const std::string payee = in.text();
      if (!amount) return 161;  // cheque: amount field
      if (date.size() != 8) return 164;
      print("CHEQUE " + formatCents(*amount) + " " + payee + " " + city + " " + date);
      return 0;
    }
    case 140:
      if (doc != Doc::kNone) return doc == Doc::kCoupon ? kErrInsideCoupon : kErrInvalidCommand;
      print("CLICHE");
      return 0;
    default:
      return kErrInvalidCommand;
  }
}

}  // namespace kx::testing::pos4000
