// The day: state, paper, opening, readings, reduction, clock.
#include <cstdlib>
#include <cstring>

#include "elgin_driver.h"
#include "kx/kxaux/dates.h"

namespace kx::ecfelgin2 {
namespace {

constexpr std::uint32_t kReportMs = 30000;
constexpr std::uint32_t kReductionMs = 1200000;  // a reduction may take 20 minutes
// Bit 15 of "EstadoGeralECF"; set, it means the printer has run out of paper.
constexpr std::uint32_t kPaperOut = 0x8000;

}  // namespace

std::int32_t Elgin2::Estado() { return layer_.ReadState(); }

// Answers 0 only when the state was read and the paper-out bit is set. A state that could not be
// read counts as paper present, so a failed read is not reported as missing paper.
std::int32_t Elgin2::TemPapel() {
  const std::optional<std::int64_t> state = layer_.readInteger("EstadoGeralECF");
  return state && (static_cast<std::uint32_t>(*state) & kPaperOut) != 0 ? 0 : 1;
}

// The results of both commands are ignored, since the document is already printed by now and a
// failed cut or feed must not turn it into a failure. Each command clears the shared parameter
// list first, or "TipoCorte" would go out with "AvancaPapel" too.
void Elgin2::afterDocument(bool feed) {
  if (cortarPapel_) {
    params().clear();
    params().AddIntParam("TipoCorte", 1);
    exec("CortaPapel");
  }
  if (feed && linhasEntreCupons_ != 0) {
    params().clear();
    params().AddIntParam("Avanco", static_cast<std::int32_t>(linhasEntreCupons_));
    exec("AvancaPapel");
  }
}

std::int32_t Elgin2::LeituraX(std::int32_t) {
  forgetLinked();
  params().clear();
  addOperator(supervisorCode());
  if (!exec("EmiteLeituraX", kReportMs)) return DRVRET_NAOPRONTO;
  afterDocument(true);
  return 0;
}

// Runs only from TERMINAL_FECHADO; any other readable state is refused as blocked. The reading X
// comes before the management report is opened, so a failure of "AbreGerencial" returns an error
// with the reading already on paper.
std::int32_t Elgin2::AbreCaixa(std::int32_t flag) {
  logTrace("Abertura de caixa (%d)", static_cast<int>(flag));
  layer_.clearText();
  const std::int32_t state = layer_.ReadState();
  if (state == DRVRET_NAOPRONTO) return DRVRET_NAOPRONTO;
  if (state != TERMINAL_FECHADO) return DRVRET_BLOQUEADO;
  layer_.ReadPaymentMethods(true);
  forgetLinked();
  if (LeituraX(0) != 0) return DRVRET_ERRO;
  // LeituraX left its own parameters, or those of the cut and feed, in the shared list.
  params().clear();
  params().AddIntParam("CodGerencial", 0);
  return exec("AbreGerencial", kReportMs) ? 0 : DRVRET_ERRO;
}

// The reading's own failure is the answer: a host told "done" would take
// a reading that never printed for the day's opening proof.
std::int32_t Elgin2::LeituraXSePronto(bool check) {
  // The paper is looked at only on request, and an unreadable state does not stop the reading:
  // LeituraX then decides the answer.
  if (check) {
    const std::optional<std::int64_t> state = layer_.readInteger("EstadoGeralECF");
    if (state && (static_cast<std::uint32_t>(*state) & kPaperOut) != 0) return DRVRET_ERRO;
  }
  return LeituraX(0) == 0 ? 0 : DRVRET_ERRO;
}

std::int32_t Elgin2::ReducaoZ(std::int32_t flag) {
  logTrace("Reducao Z (%d)", static_cast<int>(flag));
  const std::int32_t state = layer_.ReadState();
  if (state == DRVRET_NAOPRONTO) return DRVRET_NAOPRONTO;
  if (state != TERMINAL_ABERTO) return DRVRET_BLOQUEADO;
  params().clear();
  addOperator(supervisorCode());
  return exec("EmiteReducaoZ", kReductionMs) ? 0 : DRVRET_NAOPRONTO;
}

// The first four characters choose the kind of range: "0000" cannot be a year, so "00000012" is
// reduction 12, while "20240131" is 31 January 2024. One bound in the number form is enough to
// make the whole range one of reductions.
std::int32_t Elgin2::LeituraMF(const char* from, const char* to) {
  const auto number = [](const char* text) {
    return text == nullptr ? 0
                           : static_cast<std::int32_t>(std::strtol(
                                 std::string(text, strnlen(text, 8)).c_str(), nullptr, 10));
  };
  // Takes YYYYMMDD. A text under eight characters leaves the date as it was, so a short start
  // keeps 1 January 2004.
  const auto date = [](const char* text, REGDATA* d) {
    const std::string t(text, strnlen(text, 8));
    if (t.size() < 8) return;
    d->year = static_cast<std::uint16_t>(std::atoi(t.substr(0, 4).c_str()));
    d->month = static_cast<std::uint8_t>(std::atoi(t.substr(4, 2).c_str()));
    d->day = static_cast<std::uint8_t>(std::atoi(t.substr(6, 2).c_str()));
  };
  params().clear();
  if (from != nullptr && std::strncmp(from, "0000", 4) == 0) {
    params().AddIntParam("ReducaoInicial", number(from));
    params().AddIntParam("ReducaoFinal", to == nullptr ? 9999 : number(to));
  } else if (to != nullptr && std::strncmp(to, "0000", 4) == 0) {
    params().AddIntParam("ReducaoInicial", from == nullptr ? 1 : number(from));
    params().AddIntParam("ReducaoFinal", number(to));
  } else {
    REGDATA first{2004, 1, 1};
    if (from != nullptr) date(from, &first);
    REGDATA last{};
    if (to != nullptr) {
      date(to, &last);
    } else {
      KXAUX_DataAtual(&last);
    }
    params().AddDateParam("DataInicial", first);
    params().AddDateParam("DataFinal", last);
  }
  params().AddFlagParam("LeituraSimplificada", true);
  return exec("EmiteLeituraMF", kReportMs) ? 0 : DRVRET_NAOPRONTO;
}

// 0 when the indicators cannot be read, 2 when a reduction is due, 1 otherwise.
std::int32_t Elgin2::EstadoDia() {
  const std::optional<std::int64_t> bits = layer_.readInteger("Indicadores");
  if (!bits) return 0;
  return (static_cast<std::uint32_t>(*bits) & kIndReductionDue) != 0 ? 2 : 1;
}

std::int32_t Elgin2::HorarioVerao(std::int32_t action) {
  switch (action) {
    case 0:
      return layer_.ReadState() == TERMINAL_FECHADO ? 1 : 0;
    case 1: {
      const std::optional<bool> on = layer_.readFlag("HorarioVerao");
      if (!on) return DRVRET_ERRO;
      return *on ? 2 : 3;
    }
    case 2:
      params().clear();
      return exec("AcertaHorarioVerao", kReportMs) ? 0 : DRVRET_ERRO;
    default:
      return DRVRET_ERRO;
  }
}

std::int32_t Elgin2::LeDataHora(REGTEMPO* out) {
  // Unlike most messages here, 1 is success and 0 failure. The time is stored before the date is
  // read, so a failed date read returns 0 with the time already filled in.
  if (out == nullptr) return 0;
  std::memset(out, 0, 4);
  REGHORA time{};
  REGDATA date{};
  if (!layer_.readTime("Hora", &time)) return 0;
  out->time = time;
  if (!layer_.readDate("Data", &date)) return 0;
  out->date = date;
  return 1;
}

}  // namespace kx::ecfelgin2
