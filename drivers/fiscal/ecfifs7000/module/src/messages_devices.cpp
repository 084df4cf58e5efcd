// The drawer, the cheque station, the clock, paper feeds and the day's
// state.
#include <cstdio>
#include <cstring>
#include <string>

#include "kx/kxaux/numbers.h"
#include "sweda_driver.h"

namespace kx::ecfifs7000 {
namespace {

constexpr std::uint32_t kChequeMs = 5000;
constexpr std::uint32_t kChequePrintMs = 45000;
constexpr std::uint32_t kEjectForMs = 50000;
constexpr std::size_t kBankAnswerLimit = 40;

}  // namespace

std::int32_t Sweda::AvancaLinhas(std::uint16_t lines, std::uint16_t) {
  if (tipoVinculado_ == 0) return 0;
  // A line still held back is printed first, or the feed would come out above it.
  if (layer_.hasPendingLine()) layer_.printLine(nullptr, 0);
  layer_.feedLines(lines);
  return 0;
}

// A zero argument opens the drawer before the state is asked; any other value only asks. Without
// an answer the result is 0.
std::int32_t Sweda::Gaveta(std::uint16_t open) {
  if (!gaveta_) return DRVRET_ERRO;
  // The command pair is 21 and 22 by setting, or when the printer reports model B and no cheque
  // station is configured; otherwise it is 42 and 43.
  const bool mode9002 = modelo9002_ || (model_ == 'B' && !cheque_);
  if (open == 0) protocol_.command(mode9002 ? 21 : 42, nullptr);
  if (!protocol_.commandPatient(mode9002 ? 22 : 43)) return 0;
  const bool sensor = protocol_.at(5) == '1';
  // Invertida swaps the meaning of the sensor: a '1' gives 1 normally and 0 when inverted.
  return (sensor != invertida_) ? 1 : 0;
}

// Answers 2 when the full status has 'F' at position 20, 0 when the printer is not ready or the
// paper test fails, and 1 otherwise. The 'F' test comes first, so it wins over the paper.
std::int32_t Sweda::EstadoDia() {
  if (!layer_.waitPrinterReady()) return 0;
  if (layer_.fullStatus() && protocol_.at(20) == 'F') return 2;
  if (testarPapel_ && protocol_.shortStatus() && protocol_.at(2) == 'P' && protocol_.at(5) == '1')
    return 0;
  return 1;
}

std::int32_t Sweda::HorarioVerao(std::int32_t mode) {
  switch (mode) {
    case 0:
      return terminalAberto() ? 0 : 1;
    case 1:
      // Zero means the state is not known yet, so a full status is requested before answering.
      if (layer_.daylightSaving() == 0) layer_.fullStatus();
      return layer_.daylightSaving();
    case 2:
      if (!layer_.fullStatus()) return DRVRET_ERRO;
      // Toggles the setting: state 2 sends "N" and any other state sends "S". The status is read
      // just before, so the choice follows the printer and not an old value.
      return protocol_.command(36, layer_.daylightSaving() == 2 ? "N" : "S") && protocol_.done()
                 ? 0
                 : DRVRET_ERRO;
    default:
      return DRVRET_ERRO;
  }
}

std::int32_t Sweda::LeDataHora(REGTEMPO* out) {
  if (out == nullptr || !layer_.fullStatus()) return 0;
  std::memset(out, 0, sizeof(REGDATA));
  // Date, hour and minute all come from the same full status answer, so they belong to one moment.
  const std::string date = protocol_.text(46, 6);
  const std::string hour = protocol_.text(52, 2);
  const std::string minute = protocol_.text(54, 2);
  KXAUX_AsciiParaData(&out->date, date.c_str());
  out->time.hour = static_cast<std::uint8_t>(KXAUX_StrZeroParaLong(hour.c_str(), 2));
  out->time.minute = static_cast<std::uint8_t>(KXAUX_StrZeroParaLong(minute.c_str(), 2));
  return 1;
}

// The first call sends the cheque's texts and bank and answers -3; the host
// calls again until the printer reports the cheque in place.
std::int32_t Sweda::PreparaCheque(const FISCAL_CHEQUE* cheque) {
  if (!cheque_) return 0;
  // Once the texts are sent, later calls only poll the status; the record is not read again and
  // may be null.
  if (chequeReady_) {
    if (!protocol_.shortStatus()) return DRVRET_ERRO;
    return protocol_.at(4) == '0' ? 0 : -3;
  }
  if (cheque == nullptr) return DRVRET_PARAMETRO;
  char texts[160];
  // The four columns add up to 150 characters. Each is padded and cut to its width, so a long name
  // cannot move the city or the currency names.
  std::snprintf(texts, sizeof texts, "%-80.80s%-30.30s%-20.20s%-20.20s",
                FieldText(cheque->Favorecido, sizeof cheque->Favorecido).c_str(),
                FieldText(cheque->Cidade, sizeof cheque->Cidade).c_str(),
                FieldText(cheque->MoedaSingular, sizeof cheque->MoedaSingular).c_str(),
                FieldText(cheque->MoedaPlural, sizeof cheque->MoedaPlural).c_str());
  if (!protocol_.command(44, texts, kChequeMs)) return -3;
  char bank[8];
  std::snprintf(bank, sizeof bank, "S%03u", static_cast<unsigned>(cheque->Banco % 1000));
  if (!protocol_.command(46, bank, kChequeMs)) return -3;
  // The length is tested first so that position 41 is read only from an answer that reaches it. A
  // character other than a blank there makes bank 1 the one kept for ImprimeCheque.
  chequeBank_ = protocol_.answerLength() <= kBankAnswerLimit || protocol_.at(41) == ' '
                    ? static_cast<std::uint32_t>(cheque->Banco % 1000)
                    : 1;
  chequeReady_ = true;
  return -3;
}

std::int32_t Sweda::ImprimeCheque(const FISCAL_CHEQUE* cheque) {
  if (!cheque_) return 0;
  if (!chequeReady_) return 0;
  if (cheque == nullptr) return DRVRET_PARAMETRO;
  const double value = cheque->Valor;
  // The negated comparison also refuses a value that is not a number. At 1e10 the amount in cents
  // would need thirteen digits and shift the fields after it.
  if (!(value >= 0) || value >= 1e10) return DRVRET_PARAMETRO;
  // The layout value the host keeps with the cheque's field positions.
  const std::uint16_t layout = cheque->LayoutExtra;
  char data[200];
  // The amount goes as twelve digits of cents: 123.45 becomes "000000012345".
  std::snprintf(data, sizeof data, "%03u%012.0fN%-120s%d%02u%02u%04u", chequeBank_ % 1000,
                value * 100, "", static_cast<int>(layout), static_cast<unsigned>(cheque->Dia % 100),
                static_cast<unsigned>(cheque->Mes % 100),
                static_cast<unsigned>(cheque->Ano % 10000));
  return protocol_.command(24, data, kChequePrintMs) && protocol_.done() ? 0 : DRVRET_ERRO;
}

std::int32_t Sweda::ExpulsaDocumento() {
  if (!cheque_) return 0;
  std::uint32_t deadline = kEjectForMs;
  yield(&deadline, 1);
  // Command 25 is repeated while the printer answers, has not finished and shows '6' at position
  // 5; a nonzero result from yield also ends the wait.
  while (protocol_.command(25, nullptr, kChequeMs) && !protocol_.done() && protocol_.at(5) == '6') {
    if (yield(&deadline, 0) != 0) break;
  }
  // Cleared however the loop ended, so the next PreparaCheque sends the texts and the bank afresh.
  chequeReady_ = false;
  return 0;
}

}  // namespace kx::ecfifs7000
