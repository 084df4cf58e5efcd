// Non-fiscal receipts, registers, rates, cash in and out, the day totals.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "kx/ecfmp2550/bcd.h"
#include "kx/ecfmp2550/station.h"
#include "kx/fiscal/text.h"
#include "kx/kxaux/numbers.h"
#include "mp20_driver.h"

namespace kx::ecfmp20 {
namespace {

using ecfmp2550::BcdToDate;
using ecfmp2550::BcdToDouble;
using ecfmp2550::Digits;
using ecfmp2550::PutDouble;
using ecfmp2550::PutText;

constexpr std::uint32_t kLongMs = 30000;
constexpr std::uint32_t kLinkedMs = 2000;
constexpr std::uint32_t kLineMs = 10000;
constexpr std::uint32_t kLinkedReadyMs = 20000;
constexpr std::uint32_t kRateMs = 10000;
constexpr std::uint32_t kTotalsMs = 5000;
constexpr std::size_t kTotalsBlock = 308;
constexpr std::size_t kTotalsRecord = 394;
constexpr std::uint8_t kSt1PaperLow = 0x40;
constexpr std::uint32_t kDrawerPauseMs = 500;

std::string Padded(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

void Put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v & 0xFF);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i) & 0xFF);
}

void PutD(std::uint8_t* at, double v) { std::memcpy(at, &v, sizeof v); }

}  // namespace

// The receipt takes the next COO: when the answer to its opening went
// missing, the counter tells whether the printer opened it, and a retry
// never asks for a second one the printer would refuse.
bool Mp20::openLinked(unsigned form) {
  const auto before = readCoo();
  if (!before) return false;
  if (!link_.execute(kCmdLinked, Padded(formName(form), 16), kLinkedMs)) {
    if (link_.answered() || !link_.waitReady(kLinkedReadyMs)) return false;
    const auto now = readCoo();
    if (!now || *now != *before + 1) {
      link_.markNoAnswer();
      return false;
    }
    logError("Comando ESC %d executado sem resposta", kCmdLinked);
  }
  if (!link_.waitReady(kLinkedReadyMs)) return false;
  line_.setTextMode(true);
  char head[128];
  std::snprintf(head, sizeof head, "Loja: %03u Super.: %s (%.15s)",
                static_cast<unsigned>(dadosPdv().Loja), supervisorCode().c_str(),
                supervisorName().c_str());
  // The receipt is open on the printer whatever became of its head line:
  // failing here would have the host ask for a second one, which the
  // printer refuses.
  if (fiscal::AlignLine(*this, head, IMP_CENTRALIZA | IMP_FIMLINHA) != 0) {
    logError("Cabecalho do comprovante sem resposta");
  }
  return true;
}

std::int32_t Mp20::AbreNaoFiscal(std::int32_t kind) {
  line_.setTextMode(false);
  if (tipoVinculado_ == 0) return 0;
  if (kind == NAOFISCAL_GERENCIAL) {
    if (lastDocument_ < 0) {
      if (lastDocument_ != kLastReduced) line_.setTextMode(true);
      return 0;
    }
    CancelaCupom(nullptr);
    lastDocument_ = kLastNone;
  } else {
    if (lastDocument_ < 0) {
      if (lastDocument_ != kLastReduced) line_.setTextMode(true);
      return 0;
    }
    if (lastDocument_ > 0 && kind == NAOFISCAL_VINCULADO) {
      return openLinked(firstPaymentIndex_) ? 0 : DRVRET_ERRO;
    }
  }
  if (tipoVinculado_ == 1) return LeituraX(1);
  char head[8];
  std::snprintf(head, sizeof head, "%02u", static_cast<unsigned>(tituloVinculado_));
  const bool receipt =
      link_.execute(kCmdCash, head + Digits(0.01, 14, 2) + Padded("COMPROVANTE", 16), kLongMs) &&
      link_.waitReady(kLongMs);
  const bool stand = receipt || (link_.execute(kCmdLinked, Padded("COMPROVANTE", 16), kLinkedMs) &&
                                 link_.waitReady(kLinkedReadyMs));
  if (!stand) return DRVRET_ERRO;
  return openLinked(6) ? 0 : DRVRET_ERRO;
}

std::int32_t Mp20::FechaNaoFiscal() {
  if (!line_.textMode()) return 0;
  // A close whose answer was lost is asked again. This printer tells no
  // error number: a refusal whose first status byte shows nothing else
  // (paper low at most) means there is nothing open to close any more, and
  // that is the close done.
  const bool closed = document(kCmdCloseNonFiscal, {}, kLongMs, [&] {
    if (link_.execute(kCmdCloseNonFiscal, {}, kLongMs)) return true;
    return link_.answered() && (link_.st1() & ~kSt1PaperLow) == 0;
  });
  if (!closed) return DRVRET_ERRO;
  lastDocument_ = kLastNone;
  line_.setTextMode(false);
  return 0;
}

std::int32_t Mp20::ImprimeTexto(const char* text, std::uint32_t flags) {
  if (!line_.textMode()) return 0;
  if (text == nullptr) return line_.print(nullptr, flags, kLineMs) ? 0 : DRVRET_ERRO;
  const std::string masked = fiscal::MaskTotal(text);
  const std::uint32_t lineFlags = flags & ~std::uint32_t{IMP_TRACO};
  if ((flags & IMP_TRACO) != 0) {
    if (!line_.print(masked.c_str(), lineFlags | IMP_FIMLINHA, kLineMs)) return DRVRET_ERRO;
    return fiscal::RepeatCharLine(*this, '-', static_cast<std::int32_t>(masked.size()),
                                  lineFlags) == 0
               ? 0
               : DRVRET_ERRO;
  }
  return fiscal::AlignLine(*this, masked, lineFlags, ecfmp2550::kLineColumns) == 0 ? 0
                                                                                   : DRVRET_ERRO;
}

// The amount right-aligned in its 13 columns, then placed on the line as
// a text is.
std::int32_t Mp20::ImprimeValor(const double* value, std::uint32_t flags) {
  if (!line_.textMode()) return 0;
  if (value == nullptr) return refuse("DrvFISCAL_ImprimeValor sem valor");
  double amount = 0;
  std::memcpy(&amount, value, sizeof amount);
  char number[64];
  KXAUX_FormatDecimalDouble(number, amount, dadosPdv().Decimais, decimalsFlag() ? 1 : 0);
  char field[96];
  std::snprintf(field, sizeof field, "%13s", number);
  return ImprimeTexto(field, flags & ~std::uint32_t{IMP_TRACO});
}

std::int32_t Mp20::LeRegistrador(const FISCAL_REGISTRADOR* host) {
  if (host == nullptr) return refuse("LeRegistrador sem registro");
  FISCAL_REGISTRADOR reg{};
  std::memcpy(&reg, host, sizeof reg);
  PutDouble(reg.Valor, 0);
  readTotals();
  auto bcd = [&](std::uint8_t variable, std::size_t length) {
    return link_.readBcd(variable, length, 0);
  };
  ecfmp2550::RegisterSource source;
  source.grandTotal = grandTotal_;
  source.coo = coo_;
  source.items = itemCount_;
  source.day = &day_;
  source.link = &link_;
  source.subtotal = [this] { return subtotal(); };
  if (const auto common = ecfmp2550::CommonRegister(reg, source)) return *common;
  switch (reg.Tipo) {
    case TIPOREG_NUMSERIE: {
      // Only the counters answer a failed read; an unread serial number is
      // an empty text.
      std::uint8_t text[15] = {};
      if (!link_.readVariable(kVarSerial, 15, text)) {
        PutText(reg.Texto, "", 20);
        break;
      }
      std::string serial(reinterpret_cast<const char*>(text), 15);
      while (!serial.empty() && (serial.back() == ' ' || serial.back() == '\0')) serial.pop_back();
      PutText(reg.Texto, serial, 20);
      break;
    }
    case 23:
      PutDouble(reg.Valor, static_cast<double>(link_.st1() * 256 + link_.st2()));
      break;
    case 24: {
      const auto v = bcd(kVarCounter10, 2);
      if (!v) return DRVRET_ERRO;
      PutDouble(reg.Valor, *v);
      break;
    }
    default:
      break;
  }
  return 0;
}

std::int32_t Mp20::Gaveta(std::uint16_t mode) {
  if (!gaveta_) return DRVRET_ERRO;
  if (mode == 0) {
    link_.execute(kCmdDrawer, "d", 4000);
    // The drawer needs its time before the sensor tells anything.
    std::uint32_t pause = kDrawerPauseMs;
    yield(&pause, 1);
    while (yield(&pause, 0) == 0) {
    }
  }
  std::uint8_t sensor = 0;
  if (!link_.execute(kCmdDrawerSensor, {}, 1, &sensor, 2000)) return 0;
  return sensor != 0 ? 1 : 0;
}

std::int32_t Mp20::DefineAliquota(std::uint16_t rate) {
  char text[8];
  std::snprintf(text, sizeof text, "%04u", static_cast<unsigned>(rate % 10000));
  return link_.execute(kCmdDefineRate, text, kRateMs) ? 1 : DRVRET_ERRO;
}

// A supply or withdrawal the printer refused is not reported as done.
std::int32_t Mp20::Suprimento(const double* value) {
  const auto amount = ecfmp2550::SupplyAmount(value);
  return amount ? Caixa(true, *amount) : refuse("Suprimento sem valor");
}

std::int32_t Mp20::Sangria(const FISCAL_SANGRIA* record) {
  const auto amount = ecfmp2550::WithdrawalAmount(record);
  return amount ? Caixa(false, *amount) : refuse("Sangria sem valores");
}

std::int32_t Mp20::Caixa(bool supply, double amount) {
  const std::string value = Digits(amount, 14, 2);
  if (value.empty()) return refuse("Suprimento/Sangria: valor fora do campo");
  const bool done =
      link_.execute(kCmdCash, (supply ? "SU" : "SA") + value, kLongMs) && link_.waitReady(kLongMs);
  return done ? 0 : DRVRET_ERRO;
}

std::int32_t Mp20::TotaisDia(std::uint8_t* record) {
  if (record == nullptr) return refuse("TotaisDia sem registro");
  std::memset(record, 0, kTotalsRecord);
  std::uint8_t block[kTotalsBlock] = {};
  if (!link_.execute(kCmdChequeStation, "7", kTotalsBlock, block, kTotalsMs)) return DRVRET_ERRO;
  const auto crz = link_.readBcd(kVarCrz, 2, 0);
  if (!crz) return DRVRET_ERRO;
  auto value = [&](std::size_t at, std::size_t length) -> std::optional<double> {
    return BcdToDouble(block + at, length, 2);
  };
  // A block with a nibble that is not BCD is not a day's totals.
  const auto gt = value(1, 9);
  const auto number = BcdToDouble(block + 284, 3, 0);
  const auto date = BcdToDate(block + 291);
  if (!gt || !number || !date) return DRVRET_ERRO;
  Put32(record, 1);
  PutD(record + 4, day_.gtInicial);
  PutD(record + 12, *gt);
  Put32(record + 20, day_.nOrdemInicial);
  Put32(record + 24, static_cast<std::uint32_t>(*number));
  Put16(record + 28, static_cast<std::uint16_t>(*crz));
  for (std::size_t i = 0; i < 16; ++i) {
    const auto sold = value(56 + 7 * i, 7);
    const auto rate = value(24 + 2 * i, 2);
    if (!sold || !rate) return DRVRET_ERRO;
    PutD(record + 30 + 8 * i, *sold);
    PutD(record + 230 + 8 * i, KXAUX_TruncaDecimaisCasas(*rate * *sold / 100, 2));
  }
  const std::size_t sources[5] = {168, 175, 182, 10, 17};
  for (std::size_t i = 0; i < 5; ++i) {
    const auto v = value(sources[i], 7);
    if (!v) return DRVRET_ERRO;
    PutD(record + 190 + 8 * i, *v);
  }
  Put16(record + 390, static_cast<std::uint16_t>(date->year));
  record[392] = static_cast<std::uint8_t>(date->month);
  record[393] = static_cast<std::uint8_t>(date->day);
  return 0;
}

}  // namespace kx::ecfmp20
