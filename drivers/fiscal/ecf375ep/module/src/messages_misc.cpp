// Non-fiscal text, the drawer, registers, rates, cheques and the clock.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "dataregis_driver.h"
#include "kx/ecf375ep/fields.h"
#include "kx/fiscal/host_text.h"

namespace kx::ecf375ep {
namespace {

// Gathers the host's text in pendingText_ until a line ends, then sends it under textCommand_, the
// letter AbreNaoFiscal or LeituraX chose; with no letter set, or tipoVinculado_ at 0, it is
// dropped and the call still succeeds. A cheque takes two calls: PreparaCheque checks the values
// and keeps them in prepared_, ImprimeCheque uses them up. The drawer, register, rate and clock
// calls stand alone and answer from the printer's status, totals, tax table or clock.
constexpr std::size_t kPendingLimit = 99;
constexpr std::uint32_t kCloseWaitMs = 20000;
constexpr std::uint32_t kDrawerPauseMs = 200;
constexpr std::uint32_t kChequeDocumentMs = 60000;
constexpr std::uint32_t kChequeWaitMs = 40000;

std::string upper(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed: accented bytes may be negative as char, and toupper is
  // undefined for those.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string aligned(std::string_view text, std::uint32_t flags) {
  // The cut comes first so that the width minus the size can't wrap below zero. A text five short
  // of the line gets two leading spaces when centred; with both flags set, right alignment wins.
  std::string t(text.substr(0, std::min(text.size(), kLineWidth)));
  if ((flags & IMP_DIREITA) != 0) return std::string(kLineWidth - t.size(), ' ') + t;
  if ((flags & IMP_CENTRALIZA) != 0) return std::string((kLineWidth - t.size()) / 2, ' ') + t;
  return t;
}

}  // namespace

// Text ---------------------------------------------------------------------------

bool Dataregis::sendPendingText() {
  if (pendingText_.empty()) return true;
  const std::string text = pendingText_;
  // Cleared before the send, so a line that fails is not repeated with the next one.
  pendingText_.clear();
  if (textCommand_ == 0 || tipoVinculado_ == 0) return true;
  return layer_.printTextLine(textCommand_, text);
}

bool Dataregis::printEndedLine(std::string_view text) {
  return printLine(std::string(text).c_str(), IMP_FIMLINHA) == 0;
}

std::int32_t Dataregis::printLine(const char* text, std::uint32_t flags) {
  const std::string add = aligned(text != nullptr ? text : "", flags);
  // The line is capped at 99 bytes: with 90 waiting, 9 more are taken and the rest is lost. The
  // inner min keeps the subtraction from wrapping.
  pendingText_ += add.substr(0, kPendingLimit - std::min(kPendingLimit, pendingText_.size()));
  if ((flags & IMP_FIMLINHA) == 0) return 0;
  if (textCommand_ == 0 || tipoVinculado_ == 0) {
    pendingText_.clear();
    return 0;
  }
  // sendPendingText skips an empty line, so a blank one is sent as a single space.
  if (pendingText_.empty()) pendingText_ = " ";
  return sendPendingText() ? 0 : DRVRET_ERRO;
}

std::int32_t Dataregis::ImprimeTexto(const char* text, std::uint32_t flags) {
  std::string t =
      text != nullptr ? std::string(fiscal::hostText(text, fiscal::kHostTextLimit)) : std::string();
  // Too long a text keeps its end here, whereas aligned keeps the beginning.
  if (t.size() > kLineWidth) t = t.substr(t.size() - kLineWidth);
  if ((flags & IMP_TRACO) != 0) {
    printEndedLine(t);
    return printEndedLine(std::string(t.size(), '-')) ? 0 : DRVRET_ERRO;
  }
  return printLine(t.c_str(), flags);
}

std::int32_t Dataregis::AvancaLinhas(std::uint16_t lines, std::uint16_t mode) {
  // Waiting text goes out first, or the feed would come above it; mode 2 has no feed.
  sendPendingText();
  if (mode != 2 && textCommand_ != 0 && tipoVinculado_ != 0) layer_.feedLines(textCommand_, lines);
  return 0;
}

// Non-fiscal receipts ------------------------------------------------------------

std::int32_t Dataregis::AbreNaoFiscal(std::int32_t kind) {
  if (tipoVinculado_ == 0) return 0;
  // reportMark_ tells what can carry the text: -2 a reduction and -1 a reading left open, 1 a
  // coupon closed with a linked receipt. When none fits, a reading is started for it.
  if (reportMark_ == -2) return 0;
  if (reportMark_ == -1) {
    textCommand_ = 'j';
  } else if (reportMark_ > 0 && kind == NAOFISCAL_VINCULADO) {
    textCommand_ = 'J';
    eventDocument(9);
  } else {
    const std::int32_t r = LeituraX(true);
    if (r != 0) return r;
  }
  if (tipoVinculado_ == 2) tipoVinculado_ = 1;
  // Text left from an earlier receipt must not head this one.
  pendingText_.clear();
  // The blank line shows whether the printer accepts text; on failure the status is read afresh
  // before the error returns.
  if (printEndedLine("")) return 0;
  protocol_.readStatus(true);
  return DRVRET_ERRO;
}

std::int32_t Dataregis::FechaNaoFiscal() {
  reportMark_ = 0;
  protocol_.waitExecuted(kCloseWaitMs);
  if (!protocol_.readStatus(true)) return DRVRET_ERRO;
  if (protocol_.status().state != 'R') return DRVRET_BLOQUEADO;
  sendPendingText();
  // Text sent with 'j' is closed with 'k', other text with 'K'. If that fails 'K' is sent, and 'k'
  // after it unless the answer to 'K' was lost.
  const char first = textCommand_ == 'j' ? 'k' : 'K';
  bool closed = protocol_.exec(first);
  if (!closed) {
    closed = protocol_.exec('K');
    if (!closed && protocol_.outcome() != kOutcomeNoAnswer) closed = protocol_.exec('k');
  }
  // Cleared even after a failed close, so later text is dropped until another receipt or reading
  // is opened for it.
  textCommand_ = 0;
  return closed ? 0 : DRVRET_ERRO;
}

// The drawer -----------------------------------------------------------------------

std::int32_t Dataregis::Gaveta(std::uint16_t mode) {
  if (!gaveta_) return DRVRET_ERRO;
  if (mode == 0) {
    // Success returns 1 and sets the remembered drawer reading to 0; any other mode reads the
    // status again.
    if (!protocol_.exec('N', {}, kPauseAfter)) return DRVRET_ERRO;
    protocol_.setDrawer(0);
    return 1;
  }
  protocol_.pause(kDrawerPauseMs);
  // Busy or unreadable, the status leaves the drawer of the last one read,
  // whichever message read it.
  protocol_.readStatus(true);
  return protocol_.status().drawer;
}

// Registers and rates --------------------------------------------------------------

std::int32_t Dataregis::LeRegistrador(const FISCAL_REGISTRADOR* reg) {
  if (reg == nullptr) return DRVRET_PARAMETRO;
  layer_.readTotals(false);
  const Totals& t = layer_.totals();
  const auto put = [&](double v) {
    if (reg->Valor != nullptr) *reg->Valor = v;
  };
  const auto text = [&](const std::string& v) {
    if (reg->Texto != nullptr) {
      // Texto needs room for 21 bytes: up to 20 characters and the terminator.
      const std::string cut = v.substr(0, 20);
      std::memcpy(reg->Texto, cut.c_str(), cut.size() + 1);
    }
  };
  switch (reg->Tipo) {
    case TIPOREG_GT:
      put(t.grandTotal);
      break;
    case TIPOREG_COO:
    case TIPOREG_DOCUMENTO:
      put(t.documents);
      break;
    case TIPOREG_COOINICIAL:
      put(t.firstDocument);
      break;
    case TIPOREG_CANCELAMENTOS:
      put(t.cancellations);
      break;
    case TIPOREG_DESCONTOS:
      put(t.discounts);
      break;
    case TIPOREG_ITENS:
      put(itemCount_);
      break;
    case TIPOREG_COLUNAS:
      put(40);
      break;
    case TIPOREG_TOTALDOC:
      // Outside state 'V' the host's value is left as it was; in 'V' a subtotal that can't be read
      // gives 0.
      if (protocol_.readStatus(true) && protocol_.status().state == 'V') {
        put(layer_.subtotal().value_or(0));
      }
      break;
    case TIPOREG_DATA:
      text(t.date);
      break;
    case TIPOREG_GTINICIAL:
      put(t.grandTotalAtStart);
      break;
    case TIPOREG_NUMECF:
      put(t.checkout);
      break;
    case TIPOREG_NUMSERIE:
      text(t.serial);
      break;
    default:
      put(0);
      break;
  }
  return 0;
}

std::int32_t Dataregis::LeAliquota(std::uint16_t index, double* out) {
  if (!layer_.taxTable().known && !layer_.readTaxTotals()) return DRVRET_ERRO;
  if (out == nullptr) return DRVRET_PARAMETRO;
  *out = 0;
  if (index < 1 || index > 10) return DRVRET_PARAMETRO;
  const auto& rates = layer_.taxTable().rates;
  // Positions count from 1; one within 10 but beyond the table succeeds with 0.
  if (index > rates.size()) return 0;
  // From 100 up the rate is in hundredths, so 1800 gives 18.0; a smaller one is passed on as it
  // is.
  const int rate = rates[index - 1].rate;
  *out = rate >= 100 ? rate / 100.0 : rate;
  return 0;
}

// Cheques ----------------------------------------------------------------------------

// Every converted line and column must fit its two-digit field, and the
// amount its fourteen digits, before anything goes to the printer.
std::int32_t Dataregis::PreparaCheque(const FISCAL_CHEQUE* cheque) {
  // Success below is DRVRET_NAOPRONTO, not 0: the cheque is ready but not printed. 0 means nothing
  // was prepared.
  if (!cheque_ || cheque == nullptr) return 0;
  PreparedCheque p;
  p.layout = fiscal::ChequeLayout(cheque->Layout, cheque->LayoutExtra);
  const auto amount = FormatFixed(14, cheque->Valor, 2);
  if (!p.layout.fitsTwoDigits() || !amount) return DRVRET_PARAMETRO;
  p.amount = *amount;
  char names[80];
  std::snprintf(names, sizeof names, "B%-30.30s%-30.30s",
                upper(fiscal::hostText(cheque->MoedaSingular, 20)).c_str(),
                upper(fiscal::hostText(cheque->MoedaPlural, 20)).c_str());
  if (!protocol_.exec('U', names)) return DRVRET_ERRO;
  p.favorecido = std::string(fiscal::hostText(cheque->Favorecido, 31));
  p.cidade = std::string(fiscal::hostText(cheque->Cidade, 20));
  char date[16];
  std::snprintf(date, sizeof date, "%02u%02u%02u", static_cast<unsigned>(cheque->Dia % 100),
                static_cast<unsigned>(cheque->Mes % 100), static_cast<unsigned>(cheque->Ano % 100));
  p.date = date;
  // Stored only after the printer took the names; a failure above leaves an earlier prepared_ in
  // place.
  prepared_ = std::move(p);
  return DRVRET_NAOPRONTO;
}

std::int32_t Dataregis::ImprimeCheque(const FISCAL_CHEQUE*) {
  if (!cheque_ || !prepared_) return 0;
  const PreparedCheque p = *prepared_;
  // Spent before printing: after a failed print, another call returns 0 and sends nothing until
  // PreparaCheque has run again.
  prepared_.reset();
  std::string data = "A";
  char field[8];
  for (std::size_t i = 0; i < 10; ++i) {
    // Ten positions of two digits each. PreparaCheque has checked that they fit, since a wider one
    // would shift the fields after it.
    std::snprintf(field, sizeof field, "%02u", static_cast<unsigned>(p.layout.positions[i]));
    data += field;
  }
  char rest[128];
  std::snprintf(rest, sizeof rest, "%s%-50.50s%-20.20s%-6.6s", p.amount.c_str(),
                p.favorecido.c_str(), p.cidade.c_str(), p.date.c_str());
  data += rest;
  if (!protocol_.exec('U', data)) return DRVRET_ERRO;
  protocol_.waitDocument(kChequeDocumentMs);
  protocol_.waitExecuted(kChequeWaitMs);
  return 0;
}

std::int32_t Dataregis::ExpulsaDocumento() {
  return protocol_.exec('U', "G", kPauseAfter) ? 0 : DRVRET_ERRO;
}

// The clock ---------------------------------------------------------------------------

std::int32_t Dataregis::HorarioVerao(std::int32_t mode) {
  // Changes nothing on the printer: mode 1 reports 2 with daylight time on and 3 with it off.
  if (mode == 0) return 0;
  if (mode != 1) return DRVRET_ERRO;
  const auto clock = layer_.readDateTime();
  if (!clock) return DRVRET_ERRO;
  return clock->daylight ? 2 : 3;
}

// 1 means out was filled; 0, for a null out or an unread clock, leaves it untouched. Seconds are
// given as 0.
std::int32_t Dataregis::LeDataHora(REGTEMPO* out) {
  if (out == nullptr) return 0;
  const auto clock = layer_.readDateTime();
  if (!clock) return 0;
  out->date = {static_cast<std::uint16_t>(clock->year), static_cast<std::uint8_t>(clock->month),
               static_cast<std::uint8_t>(clock->day)};
  out->time = {static_cast<std::uint8_t>(clock->hour), static_cast<std::uint8_t>(clock->minute), 0};
  return 1;
}

}  // namespace kx::ecf375ep
