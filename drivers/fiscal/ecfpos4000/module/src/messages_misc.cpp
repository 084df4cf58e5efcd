// Drawer, registers, tax rates, cheques, clock and the identification
// document.
#include <algorithm>
#include <cstring>

#include "kx/fiscal/host_text.h"
#include "kx/kxaux/dates.h"
#include "kx/kxaux/numbers.h"
#include "pos4000_driver.h"

namespace kx::ecfpos4000 {
namespace {

// Text answers are cut to this many bytes and then terminated, so the host's buffer needs 21.
constexpr std::size_t kRegisterTextSize = 20;

void putOut(char* out, const std::string& text) {
  if (out == nullptr) return;
  const std::size_t n = std::min(text.size(), kRegisterTextSize);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

// Only mode 0 sends the opening command; other modes just ask. The answer is 1 for a closed drawer
// and 0 for an open one or one whose state cannot be read.
std::int32_t Pos4000::Gaveta(std::uint16_t mode) {
  if (!gaveta_) return DRVRET_ERRO;
  if (mode == 0) layer_.run(plainRequest(cmd::kOpenDrawer));
  const auto closed = layer_.drawerClosed();
  return closed && *closed ? 1 : 0;
}

std::int32_t Pos4000::LeRegistrador(const FISCAL_REGISTRADOR* record) {
  if (record == nullptr) {
    logError("DrvFISCAL_LeRegistrador sem registro");
    return DRVRET_PARAMETRO;
  }
  FISCAL_REGISTRADOR reg;
  std::memcpy(&reg, record, sizeof reg);
  // The record is copied but Valor still points into the host's memory, so the answer lands there.
  // It is zeroed first, and a failed read therefore leaves 0.
  double* out = reg.Valor;
  if (out != nullptr) *out = 0;
  const auto put = [out](double v) {
    if (out != nullptr) *out = v;
  };
  const auto value = [&](std::uint8_t command, std::optional<std::uint8_t> index,
                         bool divide) -> std::int32_t {
    const auto v = layer_.readValue(command, index, divide);
    if (!v) return DRVRET_ERRO;
    put(*v);
    return 0;
  };
  switch (reg.Tipo) {
    case TIPOREG_GT:
      return value(cmd::kRegisterValue, 1, true);
    case TIPOREG_COO:
    case TIPOREG_DOCUMENTO:
      return value(cmd::kRegisterValue, 3, false);
    case TIPOREG_COOINICIAL:
      return value(cmd::kStartValue, 3, false);
    case TIPOREG_CANCELAMENTOS:
      return value(cmd::kRegisterValue, 7, true);
    case TIPOREG_DESCONTOS:
      return value(cmd::kRegisterValue, 8, true);
    case TIPOREG_TOTALALIQUOTA:
    case TIPOREG_IMPOSTOALIQUOTA: {
      const char code = fiscal::hostText(reg.Texto, 1).empty() ? 0 : reg.Texto[0];
      const std::uint8_t r = code == 'F'   ? 11
                             : code == 'I' ? 12
                             : code == 'N' ? 13
                                           : layer_.taxRegister(code);
      if (r == 0) return 0;
      // Both types use the same register number, and the command decides between the total sold
      // and the tax on it.
      return value(reg.Tipo == TIPOREG_TOTALALIQUOTA ? cmd::kRegisterValue : cmd::kTaxAmount, r,
                   true);
    }
    case TIPOREG_ITENS:
      // This is the driver's own count of items sold on the coupon. Cancelling an item does not
      // lower it.
      put(itemCount_);
      return 0;
    case TIPOREG_COLUNAS:
      put(40);
      return 0;
    case TIPOREG_TOTALDOC:
      return value(cmd::kDocumentTotal, std::nullopt, true);
    case TIPOREG_DATA: {
      const auto date = layer_.readOpeningDate();
      if (!date) return DRVRET_ERRO;
      putOut(reg.Texto, *date);
      return 0;
    }
    case TIPOREG_CRZ:
      return value(cmd::kRegisterValue, 4, false);
    case TIPOREG_GTINICIAL:
      return value(cmd::kStartValue, 1, true);
    case TIPOREG_NUMECF: {
      const auto info = readInfo();
      // Unlike the date and the serial number, unreadable info is no error here: the value is 0
      // and the call succeeds.
      put(info ? info->checkout : 0);
      return 0;
    }
    case TIPOREG_NUMSERIE: {
      const auto serial = layer_.readSerial();
      if (!serial) return DRVRET_ERRO;
      putOut(reg.Texto, serial->text);
      return 0;
    }
    case 22: {
      const auto station = layer_.readDocStation();
      if (!station) return DRVRET_ERRO;
      put(station->identificationAllowed() ? 1 : 0);
      return 0;
    }
    case 23:
      put(protocol_.lastError());
      return 0;
    case 24:
      return value(cmd::kRegisterValue, 0, true);
    case 25:
      return value(cmd::kRegisterValue, 16, true);
    default:
      // Types not listed succeed, with the value left at 0.
      return 0;
  }
}

std::int32_t Pos4000::LeAliquota(std::uint16_t index, double* out) {
  if (out != nullptr) *out = 0;
  if (index < 1 || index > 20) return DRVRET_PARAMETRO;
  if (!layer_.loadTaxTable()) return DRVRET_ERRO;
  // The host counts rates from 1, so index 1 reads entry 0. An entry of 1750 is handed out as
  // 17.50.
  const TaxEntry& entry = layer_.taxTable()[index - 1u];
  if (out != nullptr) *out = KXAUX_AjustaDecimais(entry.percentTimes100 / 100.0);
  return 0;
}

std::int32_t Pos4000::PreparaCheque(const FISCAL_CHEQUE*) {
  return layer_.canPrintCheque() ? DRVRET_NAOPRONTO : 0;
}

std::int32_t Pos4000::ImprimeCheque(const FISCAL_CHEQUE* record) {
  if (record == nullptr) {
    logError("DrvFISCAL_ImprimeCheque sem cheque");
    return DRVRET_PARAMETRO;
  }
  FISCAL_CHEQUE cheque;
  std::memcpy(&cheque, record, sizeof cheque);
  // The order matters: the cheque station is selected, then prepared, and only then is the
  // document looked for. An unreadable sensor counts as no cheque.
  if (!taken(layer_.run(selectStationRequest('6')))) return DRVRET_ERRO;
  if (!taken(layer_.run(plainRequest(cmd::kPrepareCheque)))) return DRVRET_ERRO;
  if (!layer_.documentInserted().value_or(false)) return DRVRET_ERRO;

  const std::uint8_t* l = cheque.Layout;
  const int right = l[19];
  // Turns a column into its distance from the right edge, capped at 149, with 8 for columns at or
  // past the edge. With the edge at 160, column 40 gives 120 and column 5 gives 149.
  const auto h = [right](int x) -> std::uint8_t {
    return static_cast<std::uint8_t>(x < right ? std::min(right - x, 149) : 8);
  };
  const auto v = [](int y, int p) -> std::uint8_t {
    return static_cast<std::uint8_t>(y < p ? std::min(p - y, 35) : 1);
  };
  // The layout's 25th byte is the low byte of the field after the 24.
  const auto l24 = static_cast<std::uint8_t>(cheque.LayoutExtra & 0xFF);
  const std::uint8_t s = l24 >= 1 && l24 <= 4 ? l24 : 2;
  Cheque c;
  // Each vertical value is relative to the previous field's line, which is why l[2] is paired with
  // l[0], l[4] with l[2] and so on.
  c.layout = {8,        l[0],
              h(l[1]),  v(l[2], l[0]),
              h(l[3]),  v(l[4], l[2]),
              h(l[5]),  v(l[6], l[4]),
              h(l[7]),  v(l[8], l[6]),
              h(l[9]),  h(l[11]),
              h(l[13]), h(l[15]),
              2,        h(l[17]),
              2,        h(l[17]),
              4,        4,
              4,        4,
              4,        4,
              4,        4,
              s,        4,
              4};
  // Entry 13, made from l[15], is kept at least 8 above s: with s at 3, a value of 10 is raised to
  // 11.
  if (c.layout[13] - s < 8) c.layout[13] = static_cast<std::uint8_t>(s + 8);
  c.amount = cheque.Valor;
  const std::string city(fiscal::boundedText(cheque.Cidade));
  const std::string payee(fiscal::boundedText(cheque.Favorecido));
  c.city = city;
  c.payee = payee;
  c.day = cheque.Dia;
  c.month = cheque.Mes;
  c.year = cheque.Ano;
  return taken(layer_.run(printChequeRequest(c))) ? 0 : DRVRET_ERRO;
}

std::int32_t Pos4000::ExpulsaDocumento() {
  layer_.selectReceiptStation();
  // The answer is 1 while a document is still in, and 0 when there is none or the sensor cannot be
  // read.
  return layer_.documentInserted().value_or(false) ? 1 : 0;
}

// Mode 0 tells whether the day is closed, mode 1 answers 2 for daylight saving on and 3 for off,
// and mode 2 switches it over.
std::int32_t Pos4000::HorarioVerao(std::int32_t mode) {
  switch (mode) {
    case 0:
      return day_.terminalOpen ? 0 : 1;
    case 1:
      // Mode 1 is content with info read earlier and asks the printer only when there is none.
      if (!info_ && !readInfo()) return DRVRET_ERRO;
      return info_->daylightSaving ? 2 : 3;
    case 2: {
      const auto info = readInfo();
      if (!info) return DRVRET_ERRO;
      const std::uint8_t command = info->daylightSaving ? cmd::kDaylightOff : cmd::kDaylightOn;
      if (!taken(layer_.run(plainRequest(command)))) return DRVRET_ERRO;
      // Read again so that the next mode 1 call sees the new setting and not the one before the
      // switch.
      readInfo();
      return 0;
    }
    default:
      return DRVRET_ERRO;
  }
}

// Success is 1 here and failure 0. The host's record is copied in first because only the date,
// hour and minute are replaced.
std::int32_t Pos4000::LeDataHora(REGTEMPO* out) {
  const auto info = readInfo();
  if (!info || out == nullptr) return 0;
  REGTEMPO moment;
  std::memcpy(&moment, out, sizeof moment);
  KXAUX_AsciiParaDataEx(&moment.date, info->date.c_str());
  // The host's seconds stay as they were.
  moment.time.hour = static_cast<std::uint8_t>(info->hour());
  moment.time.minute = static_cast<std::uint8_t>(info->minute());
  std::memcpy(out, &moment, sizeof moment);
  return 1;
}

std::int32_t Pos4000::ImprimeIdentificacao(double* out) {
  const auto station = layer_.readDocStation();
  if (!station) return DRVRET_ERRO;
  if (!station->identificationAllowed()) return DRVRET_NAOPRONTO;
  if (out != nullptr) *out = 0.0;
  if (!taken(layer_.run(textRequest(cmd::kIdentification, layer_.identificationLine(true))))) {
    return DRVRET_ERRO;
  }
  return taken(layer_.endReport(cmd::kEndIdentification)) ? 0 : DRVRET_ERRO;
}

std::int32_t Pos4000::DefineAliquota(std::uint16_t percentTimes100) {
  // The table is read afresh because its count decides where the new rate goes: with 3 rates
  // programmed the next one is number 23. A full table is refused before anything is sent.
  layer_.forgetTaxTable();
  if (!layer_.loadTaxTable()) return DRVRET_ERRO;
  const std::size_t count = layer_.ratesProgrammed();
  if (count >= kTaxRatesMax) return DRVRET_ERRO;
  const ExecResult r =
      layer_.run(programRateRequest(static_cast<std::uint8_t>(20 + count), percentTimes100));
  // Reloaded whatever the result was, so the table matches what the printer now holds. Success
  // answers 1, not 0.
  layer_.forgetTaxTable();
  layer_.loadTaxTable();
  return taken(r) ? 1 : DRVRET_ERRO;
}

}  // namespace kx::ecfpos4000
