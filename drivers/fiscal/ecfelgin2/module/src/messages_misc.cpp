// Registers, tax rates, drawer and cheque.
#include <cstdio>
#include <cstring>

#include "elgin_driver.h"
#include "kx/fiscal/cheque_layout.h"
#include "kx/fiscal/host_text.h"

namespace kx::ecfelgin2 {
namespace {

constexpr std::int32_t kRateNotLoaded = 8005;
constexpr std::uint32_t kRateMs = 4000;
constexpr std::uint32_t kChequeMs = 60000;
constexpr std::uint32_t kLongMs = 30000;

}  // namespace

// Each case leaves its result in `value` and `ok`, which the common end hands to the host. A
// failed read still writes 0 to Valor, so the return code is what tells it from a true zero. An
// unknown Tipo, or a rate code outside the handled ones, also gives 0 but with success.
std::int32_t Elgin2::LeRegistrador(const FISCAL_REGISTRADOR* reg) {
  if (reg == nullptr) return DRVRET_PARAMETRO;
  double value = 0;
  bool ok = true;
  const auto money = [&](const char* name) {
    const std::optional<double> v = layer_.readMoney(name);
    ok = v.has_value();
    value = v.value_or(0);
  };
  const auto integer = [&](const char* name) {
    const std::optional<std::int64_t> v = layer_.readInteger(name);
    ok = v.has_value();
    // The cast through 32 unsigned bits keeps a counter from coming out negative: -1 would be
    // given as 4294967295.
    value = static_cast<double>(static_cast<std::uint32_t>(v.value_or(0)));
  };
  switch (reg->Tipo) {
    case TIPOREG_GT:
      money("GT");
      break;
    case TIPOREG_COO:
    case TIPOREG_DOCUMENTO:
      integer("COO");
      break;
    case TIPOREG_COOINICIAL:
      integer("COOInicioDia");
      break;
    case TIPOREG_CANCELAMENTOS:
      money("TotalDiaCancelamentosICMS");
      break;
    case TIPOREG_DESCONTOS:
      money("TotalDiaDescontos");
      break;
    case TIPOREG_TOTALALIQUOTA:
    case TIPOREG_IMPOSTOALIQUOTA: {
      const char code = reg->Texto != nullptr ? reg->Texto[0] : 0;
      char name[64];
      // The sixteen characters from '1' to '@' are consecutive in ASCII and stand for the
      // printer's rates 0 to 15: '1' gives index 0, '9' gives 8, ':' gives 9 and '@' gives 15.
      if (code >= '1' && code <= '@') {
        std::snprintf(name, sizeof name,
                      reg->Tipo == TIPOREG_TOTALALIQUOTA ? "TotalDiaValorAliquota[%d]"
                                                         : "TotalDiaImpostoAliquota[%d]",
                      code - '1');
        money(name);
      } else if (code == 'F') {
        money("TotalDiaSubstituicaoTributariaICMS");
      } else if (code == 'I') {
        money("TotalDiaIsencaoICMS");
      } else if (code == 'N') {
        money("TotalDiaNaoTributadoICMS");
      }
      break;
    }
    case TIPOREG_ITENS:
      value = itemCount_;
      break;
    case TIPOREG_COLUNAS:
      value = 48;
      break;
    case TIPOREG_TOTALDOC:
      money("TotalDocLiquido");
      break;
    case TIPOREG_CRZ:
      integer("CRZ");
      break;
    case TIPOREG_GTINICIAL:
      money("GTInicial");
      break;
    case TIPOREG_NUMECF:
      integer("ECF");
      break;
    case TIPOREG_NUMSERIE: {
      const std::optional<std::string> serial = layer_.readText("NumeroSerieECF", 24);
      ok = serial.has_value();
      // Here Texto is an output. Quotes are dropped before the cut to 20 characters, so they take
      // no room, and with the terminator the host's buffer needs 21 bytes.
      if (ok && reg->Texto != nullptr) {
        std::string plain;
        for (char c : *serial)
          if (c != '"') plain += c;
        plain = plain.substr(0, 20);
        std::memcpy(reg->Texto, plain.c_str(), plain.size() + 1);
      }
      break;
    }
    default:
      break;
  }
  if (reg->Valor != nullptr) std::memcpy(reg->Valor, &value, sizeof value);
  return ok ? 0 : DRVRET_ERRO;
}

// The host counts rates from 1, the printer from 0. The output is zeroed first, so an empty slot,
// a rate that is not ICMS and a failure all leave 0. Indexes 16 to 20 are accepted but answered
// without asking the printer.
std::int32_t Elgin2::LeAliquota(std::uint16_t index, double* out) {
  const double zero = 0;
  if (out != nullptr) std::memcpy(out, &zero, sizeof zero);
  if (index < 1 || index > 20) return DRVRET_PARAMETRO;
  if (index >= 16) return 0;
  // Index 1 starts a new scan. firstIcmsRate_ then keeps the printer's index of the first ICMS
  // rate met, which is the lowest one only if the host reads the rates in ascending order.
  if (index == 1) firstIcmsRate_.reset();
  params().clear();
  params().AddIntParam("CodAliquotaProgramavel", index - 1);
  if (!exec("LeAliquota", kRateMs))
    return protocol_.lastError() == kRateNotLoaded ? 0 : DRVRET_ERRO;
  if (!protocol_.reply().GetFlagParam("AliquotaICMS")) return 0;
  const double percent = protocol_.reply().GetMoneyParam("PercentualAliquota");
  if (out != nullptr) std::memcpy(out, &percent, sizeof percent);
  if (!firstIcmsRate_) firstIcmsRate_ = index - 1;
  return 0;
}

std::int32_t Elgin2::DefineAliquota(std::uint16_t percent) {
  params().clear();
  // The host sends hundredths of a percent: 1850 becomes 18.5.
  params().AddMoneyParam("PercentualAliquota", percent / 100.0);
  return exec("DefineAliquota", kLongMs) ? 0 : DRVRET_ERRO;
}

std::int32_t Elgin2::Gaveta(std::uint16_t action) {
  if (!gaveta_) return DRVRET_ERRO;
  if (action == 0) {
    params().clear();
    params().AddIntParam("TempoAcionamentoGaveta", 100);
    if (!exec("AbreGaveta")) return 0;
  }
  // A sensor that cannot be read counts as not set, so the answer is 0 normally and 1 when the
  // drawer is configured as inverted.
  const std::optional<bool> sensor = layer_.readFlag("SensorGaveta");
  if (!invertida_) return sensor.value_or(false) ? 1 : 0;
  return !sensor || !*sensor ? 1 : 0;
}

std::int32_t Elgin2::ImprimeCheque(const FISCAL_CHEQUE* cheque) {
  // Without cheque support configured the message succeeds and prints nothing, even for a null
  // record.
  if (!cheque_) return 0;
  if (cheque == nullptr) return DRVRET_PARAMETRO;
  const std::uint8_t* b = cheque->Layout;
  params().clear();
  params().AddTextParam("Cidade", std::string(fiscal::boundedText(cheque->Cidade)));
  REGDATA date{static_cast<std::uint16_t>(cheque->Ano), static_cast<std::uint8_t>(cheque->Mes),
               static_cast<std::uint8_t>(cheque->Dia)};
  params().AddDateParam("Data", date);
  params().AddTextParam("Favorecido", std::string(fiscal::boundedText(cheque->Favorecido)));
  double amount = 0;
  std::memcpy(&amount, &cheque->Valor, sizeof amount);
  params().AddMoneyParam("Valor", amount);
  if (model_ == Model::kTermoprinter) {
    const fiscal::ChequeLines l = fiscal::ChequeLayout(cheque->Layout, cheque->LayoutExtra);
    const auto& p = l.positions;
    const std::pair<const char*, int> fields[] = {
        {"ColunaNumerico", p[1]},   {"LinhaNumerico", p[0]},   {"ColunaExtenso1", p[3]},
        {"LinhaExtenso1", p[2]},    {"ColunaExtenso2", p[5]},  {"LinhaExtenso2", p[4]},
        {"ColunaFavorecido", p[7]}, {"LinhaFavorecido", p[6]}, {"ColunaCidade", p[9]},
        {"LinhaCidade", p[8]},      {"ColunaDia", p[11]},      {"ColunaMes", p[13]},
        {"ColunaAno", p[15]}};
    for (const auto& [name, v] : fields) params().AddIntParam(name, v);
  } else {
    const int base = b[18];
    // Heights are measured from the base and sent times ten: with base 70, a height of 66 gives 40
    // and 59 gives 110. A height beyond the base is held at 0 instead of going negative.
    const auto v = [base](std::uint8_t x) { return base - x < 0 ? 0 : (base - x) * 10; };
    params().AddIntParam("HPosAno", b[15] * 10);
    params().AddIntParam("HPosDia", b[11] * 10);
    params().AddIntParam("HPosMes", b[13] * 10);
    params().AddIntParam("HPosExtensoLinha1", b[3] * 10);
    params().AddIntParam("VPosExtensoLinha1", v(b[2]));
    params().AddIntParam("HPosExtensoLinha2", b[5] * 10);
    params().AddIntParam("VPosExtensoLinha2", v(b[4]));
    params().AddIntParam("HPosFavorecido", b[7] * 10);
    params().AddIntParam("VPosFavorecido", v(b[6]));
    params().AddIntParam("HPosValor", b[1] * 10);
    params().AddIntParam("VPosValor", v(b[0]));
    params().AddIntParam("HPosCidade", b[9] * 10);
    params().AddIntParam("VPosCidade", v(b[8]));
  }
  const std::int32_t tries = protocol_.tries();
  // The cheque gets a single try, whatever count is in force. The former count is put back before
  // the result is looked at, so a failed cheque does not leave later commands without their
  // retries.
  protocol_.setTries(1);
  const bool ok = exec("ImprimeCheque", kChequeMs);
  protocol_.setTries(tries);
  return ok ? 0 : DRVRET_ERRO;
}

// The printer's answer is ignored: the host gets 0 even when the command fails.
std::int32_t Elgin2::ExpulsaDocumento() {
  params().clear();
  exec("ExpulsaDocumento");
  return 0;
}

}  // namespace kx::ecfelgin2
