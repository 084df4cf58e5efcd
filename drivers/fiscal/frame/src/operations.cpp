// Each message of the fiscal set decoded once, in one table: its parameters
// taken from p1 and p2 as the host passes them, and the operation that
// carries it out. A driver only overrides operations.
#include <cstring>

#include "kx/fiscal/driver.h"
#include "kx/fiscal/host_text.h"

namespace kx::fiscal {
namespace {

using kx::module::highWord;
using kx::module::lowWord;
using kx::module::pointerParam;

}  // namespace

std::int32_t FiscalDriver::Supervisor(const char* code, const char* name) {
  if (code != nullptr) supervisorCode_ = std::string(hostText(code, kCodeLength));
  if (name != nullptr) supervisorName_ = std::string(hostText(name, kNameLength));
  return 0;
}

std::int32_t FiscalDriver::Operador(const char* code, const char* name) {
  if (code != nullptr) operatorCode_ = std::string(hostText(code, kCodeLength));
  if (name != nullptr) operatorName_ = std::string(hostText(name, kNameLength));
  return 0;
}

std::optional<std::int32_t> FiscalDriver::runOperation(const Message& m) {
  const DRVPARAM p1 = m.p1;
  const DRVPARAM p2 = m.p2;
  switch (m.message) {
    case DrvFISCAL_Abre:
      return Abre(pointerParam<const FISCAL_DADOSPDV>(p1));
    case DrvFISCAL_Fecha:
      return Fecha();
    case DrvFISCAL_Supervisor:
      return Supervisor(pointerParam<const char>(p1), pointerParam<const char>(p2));
    case DrvFISCAL_Operador:
      return Operador(pointerParam<const char>(p1), pointerParam<const char>(p2));
    case DrvFISCAL_Estado:
      return Estado();
    case DrvFISCAL_TemPapel:
      return TemPapel();
    case DrvFISCAL_AbreCaixa:
      return AbreCaixa(static_cast<std::int32_t>(p1));
    case DrvFISCAL_ReducaoZ:
      return ReducaoZ(static_cast<std::int32_t>(p1));
    case DrvFISCAL_LeituraX:
      return LeituraX(static_cast<std::int32_t>(p1));
    case DrvFISCAL_LeituraXSePronto:
      return LeituraXSePronto(lowWord(p1) != 0);
    case DrvFISCAL_LeituraMF:
      return LeituraMF(pointerParam<const char>(p1), pointerParam<const char>(p2));
    case DrvFISCAL_AbreCupom:
      return AbreCupom(pointerParam<const FISCAL_CUPOM>(p1));
    case DrvFISCAL_VendeItem:
      return VendeItem(pointerParam<FISCAL_ITEM>(p1));
    case DrvFISCAL_CancelaItem:
      return CancelaItem(pointerParam<double>(p1));
    case DrvFISCAL_CancelaCupom:
      return CancelaCupom(pointerParam<double>(p1));
    case DrvFISCAL_FechaCupom:
      return FechaCupom(pointerParam<const FISCAL_VENDA>(p1));
    case DrvFISCAL_ImprimeTexto:
      return ImprimeTexto(pointerParam<const char>(p1), lowWord(p2));
    case DrvFISCAL_ImprimeValor:
      return ImprimeValor(pointerParam<const double>(p1), lowWord(p2));
    case DrvFISCAL_AvancaLinhas:
      return AvancaLinhas(lowWord(p1), highWord(p1));
    case DrvFISCAL_Reservado117:
      return Reservado117();
    case DrvFISCAL_Gaveta:
      return Gaveta(lowWord(p1));
    case DrvFISCAL_LeRegistrador:
      return LeRegistrador(pointerParam<const FISCAL_REGISTRADOR>(p1));
    case DrvFISCAL_LeAliquota:
      return LeAliquota(lowWord(p1), pointerParam<double>(p2));
    case DrvFISCAL_EstadoDia:
      return EstadoDia();
    case DrvFISCAL_AbreNaoFiscal:
      return AbreNaoFiscal(static_cast<std::int32_t>(p1));
    case DrvFISCAL_FechaNaoFiscal:
      return FechaNaoFiscal();
    case DrvFISCAL_TextoErro:
      return TextoErro(pointerParam<char>(p1), lowWord(p2));
    case DrvFISCAL_PreparaCheque:
      return PreparaCheque(pointerParam<const FISCAL_CHEQUE>(p1));
    case DrvFISCAL_ImprimeCheque:
      return ImprimeCheque(pointerParam<const FISCAL_CHEQUE>(p1));
    case DrvFISCAL_ExpulsaDocumento:
      return ExpulsaDocumento();
    case DrvFISCAL_InfoDriver:
      return InfoDriver(pointerParam<FISCAL_INFODRIVER>(p1));
    case DrvFISCAL_CancelaItemNumero:
      return CancelaItemNumero(pointerParam<const FISCAL_ITEM>(p1));
    case DrvFISCAL_DefineOpcao:
      return DefineOpcao(lowWord(p1), p2);
    case DrvFISCAL_HorarioVerao:
      return HorarioVerao(static_cast<std::int32_t>(p1));
    case DrvFISCAL_LeDataHora:
      return LeDataHora(pointerParam<REGTEMPO>(p1));
    case DrvFISCAL_TotaisDia:
      return TotaisDia(pointerParam<std::uint8_t>(p1));
    case DrvFISCAL_ImprimeIdentificacao:
      return ImprimeIdentificacao(pointerParam<double>(p1));
    case DrvFISCAL_DefineAliquota:
      return DefineAliquota(lowWord(p1));
    case DrvFISCAL_CalculaItem:
      return CalculaItem(pointerParam<FISCAL_ITEM>(p1));
    case DrvFISCAL_AbreRecebimento:
      return AbreRecebimento();
    case DrvFISCAL_ValorRecebimento:
      return ValorRecebimento(pointerParam<const void>(p1));
    case DrvFISCAL_FechaRecebimento:
      return FechaRecebimento(pointerParam<const FISCAL_VENDA>(p1));
    case DrvFISCAL_Suprimento:
      return Suprimento(pointerParam<const double>(p1));
    case DrvFISCAL_Sangria:
      return Sangria(pointerParam<const FISCAL_SANGRIA>(p1));
    case DrvFISCAL_DescontoItem:
      return DescontoItem(pointerParam<const FISCAL_ITEM>(p1));
    case DrvFISCAL_ArquivoNFP:
      return ArquivoNFP(pointerParam<FISCAL_ARQNFP>(p1));
    case DrvFISCAL_LeNomePagamento:
      return LeNomePagamento(static_cast<std::int32_t>(p1), pointerParam<char>(p2));
    case DrvFISCAL_Reservado13E:
      return Reservado13E();
    case DrvFISCAL_LeNomeTotalizador:
      return LeNomeTotalizador(static_cast<std::int32_t>(p1), pointerParam<char>(p2));
    case DrvFISCAL_DefineTotalizador:
      return DefineTotalizador(pointerParam<const char>(p1));
    case DrvFISCAL_ExecutaFiscal:
      return ExecutaFiscal(pointerParam<FISCAL_EXECUTAFISCAL>(p1));
    case DrvFISCAL_Configura:
      return ConfiguraMessage(p1);
    case DrvFISCAL_Reservado11F:
    case DrvFISCAL_Reservado128:
    case DrvFISCAL_Reservado129:
    case DrvFISCAL_Reservado12A:
      return 0;
    default:
      break;
  }
  if (m.message >= DrvFISCAL_Abre && m.message <= description_.quietThrough) return 0;
  return std::nullopt;
}

std::optional<std::int32_t> FiscalDriver::onMessage(const Message& m) {
  beforeFiscalMessage(m.message);
  if (std::optional<std::int32_t> own = onOwnMessage(m)) return own;
  return runOperation(m);
}

}  // namespace kx::fiscal
