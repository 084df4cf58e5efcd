// ecfmp2550.d32: the description, settings, day state, opening, error text
// and the message switch.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kx/ecfmp2550/station.h"
#include "kx/ecfmp2550/status.h"
#include "kx/fiscal/host_text.h"
#include "kx/fiscal/link_hooks.h"
#include "kx/kxaux/comm.h"
#include "kx/module_entry.h"
#include "mp2550_driver.h"

namespace kx::ecfmp2550 {
namespace {

using fiscal::Message;
using fiscal::OpenPurpose;
using fiscal::ProfileSection;
using module::lowWord;
using module::pointerParam;

constexpr const char* kCommFailure = "Falha de Comunicação com a Impressora";

fiscal::DriverDescription describe() {
  fiscal::DriverDescription d{};
  d.section = kSection;
  d.tag = "BMT3";
  d.defaultPort = "COM1:9600,N,8,1";
  d.resultCaption = "Atenção";
  d.info = {};
  fiscal::putText(d.info.Modelo, "BematechMP25");
  d.info.Capacidades = 0x031ED703;
  d.info.Cheque = 0;
  d.info.Parametro1 = 100;
  d.info.Parametro2 = 6;
  d.info.Parametro3 = 5;
  d.lastSearchPort = 7;
  d.configureParentWhole = true;
  d.searchButton = 0;  // the search of configCommand, with its own notices
  d.inQueue = 1024;
  d.outQueue = 1024;
  d.supervisorOneOnOpen = true;
  d.identificationOption = false;
  d.alignColumns = kLineColumns;  // DrvFISCAL_ImprimeValor aligns as ImprimeTexto does
  d.strings = kErrorTexts;
  return d;
}

}  // namespace

Mp2550::Mp2550()
    : FiscalDriver(describe()), link_(fiscal::DriverLinkHooks<LinkHooks>(*this)), line_(link_) {
  rates_[0] = 0xFF;
}

// The port is never left held by a module that is unloaded.
Mp2550::~Mp2550() { closePort(); }

// Settings and day state ---------------------------------------------------------

void Mp2550::readOwnSettings(const ProfileSection& s) {
  gaveta_ = s.getNumber("Gaveta", 0) != 0;
  gavetaInvertida_ = s.getNumber("GavetaInvertida", 0) != 0;
  modPadrao_ = s.getNumber("ModPadrao", 1);
  if (modPadrao_ == 0 || modPadrao_ > kPaymentNames) modPadrao_ = 1;
  usarApenasPadrao_ = s.getNumber("UsarApenasPadrao", 0) == 1;
  forcaAbertura_ = s.getNumber("ForcaAbertura", 0) != 0;
  testaDsr_ = s.getNumber("TestaDSR", 1) != 0;
  imprimeCheque_ = s.getNumber("ImprimeCheque", 0) != 0;
  mapeiaModalidade_ = s.getNumber("MapeiaModalidade", 0) != 0;
  const auto map = s.getNumbers("Mapeamento", kMappingEntries);
  const auto ecf = s.getNumbers("MapeamentoECF", kMappingEntries);
  for (std::size_t i = 0; i < kMappingEntries; ++i) {
    mapeamento_[i] = i < map.size() ? map[i] : 0;
    mapeamentoEcf_[i] = i < ecf.size() ? ecf[i] : 0;
  }
  link_.setTestDsr(testaDsr_);
  link_.setTraces(traceOn());
}

void Mp2550::writeOwnSettings(const ProfileSection& s) {
  s.writeNumber("Gaveta", gaveta_ ? 1 : 0);
  s.writeNumber("GavetaInvertida", gavetaInvertida_ ? 1 : 0);
  s.writeNumber("ModPadrao", modPadrao_);
  s.writeNumber("UsarApenasPadrao", usarApenasPadrao_ ? 1 : 0);
  s.writeNumber("ForcaAbertura", forcaAbertura_ ? 1 : 0);
  s.writeNumber("TestaDSR", testaDsr_ ? 1 : 0);
  s.writeNumber("ImprimeCheque", imprimeCheque_ ? 1 : 0);
  s.writeNumber("MapeiaModalidade", mapeiaModalidade_ ? 1 : 0);
  s.writeNumbers("Mapeamento", {mapeamento_.begin(), mapeamento_.end()});
  s.writeNumbers("MapeamentoECF", {mapeamentoEcf_.begin(), mapeamentoEcf_.end()});
}

void Mp2550::readOwnDayState(const ProfileSection& s) { day_.read(s); }

bool Mp2550::saveDay() {
  if (!day_.save(kSection)) {
    logError("Estado do dia nao gravado em devstat.ini");
    return false;
  }
  return true;
}

// The port and the printer ------------------------------------------------------

std::int32_t Mp2550::initPrinter(OpenPurpose) {
  link_.setTestDsr(testaDsr_);
  link_.setTraces(traceOn());
  link_.attach(port());
  line_.clear();
  if (!link_.readStatus() || !dayCheck()) {
    logError("Impressora nao responde em %s", portSettings().c_str());
    link_.detach();
    return DRVRET_NAOPRONTO;
  }
  line_.setTextMode(false);
  link_.readStatus();
  namesHeld_ = readPaymentNames();
  totalisersHeld_ = readTotaliserNames();
  return 0;
}

void Mp2550::closingPort() { link_.detach(); }

std::int32_t Mp2550::printLine(const char* text, std::uint32_t flags) {
  return line_.print(text, flags, 10000) ? 0 : DRVRET_ERRO;
}

std::string Mp2550::errorText() {
  if (lastError() != 0) return FiscalDriver::errorText();
  const std::uint16_t e = link_.errorNumber();
  char text[400];
  if (e != 0 && e != kNoAnswer) {
    const char* s = stringText(1000u + e, nullptr);
    std::snprintf(text, sizeof text, "Erro Bematech %03d: %s", e,
                  s != nullptr ? s : "Indeterminado");
    logError("Erro Bematech %d no Comando ESC %d", e, link_.lastCommand());
    return text;
  }
  const std::string what = e == kNoAnswer || link_.st1() == 0xFF
                               ? std::string(kCommFailure)
                               : StatusErrorText(link_.st1(), link_.st2());
  std::snprintf(text, sizeof text, "Erro Bematech %02X/%02X: %s", link_.st1(), link_.st2(),
                what.c_str());
  logError("%s no Comando ESC %d", text, link_.lastCommand());
  return text;
}

std::int32_t Mp2550::refuse(const char* why) {
  logError("%s", why);
  setLastError(DRVRET_PARAMETRO);
  return DRVRET_PARAMETRO;
}

std::int32_t Mp2550::dayClosed() {
  link_.setErrorNumber(kErrDayClosed);
  return DRVRET_BLOQUEADO;
}

void Mp2550::runtimeInfo(FISCAL_INFODRIVER& info) {
  if (gaveta_) info.Capacidades |= CAP_GAVETA;
  if (imprimeCheque_) {
    info.Capacidades |= 0x10;
    info.Cheque = 1;
  }
}

// Messages ----------------------------------------------------------------------

std::optional<std::int32_t> Mp2550::onFiscalMessage(const Message& m) {
  if (m.message != DrvFISCAL_TextoErro) clearLastError();
  switch (m.message) {
    case DrvFISCAL_Abre:
      // The host's opening takes the settings as the files hold them now.
      if (!portOpen()) readSettings();
      return std::nullopt;
    case DrvFISCAL_Estado:
      return Estado();
    case DrvFISCAL_TemPapel:
      return TemPapel();
    case DrvFISCAL_AbreCaixa:
      return AbreCaixa(m.p1 != 0);
    case DrvFISCAL_ReducaoZ:
      return ReducaoZ(m.p1 != 0);
    case DrvFISCAL_LeituraX:
      return LeituraX(m.p1 != 0);
    case DrvFISCAL_LeituraXSePronto:
      return LeituraXSePronto(lowWord(m.p1));
    case DrvFISCAL_LeituraMF:
      return LeituraMF(pointerParam<const char>(m.p1), pointerParam<const char>(m.p2));
    case DrvFISCAL_AbreCupom:
      return AbreCupom(pointerParam<const FISCAL_CUPOM>(m.p1));
    case DrvFISCAL_VendeItem:
      return VendeItem(pointerParam<FISCAL_ITEM>(m.p1));
    case DrvFISCAL_CancelaItem:
      return CancelaItem(pointerParam<double>(m.p1));
    case DrvFISCAL_CancelaItemNumero:
      return CancelaItemNumero(pointerParam<const FISCAL_ITEM>(m.p1));
    case DrvFISCAL_DescontoItem:
      return DescontoItem(pointerParam<const FISCAL_ITEM>(m.p1));
    case DrvFISCAL_CancelaCupom:
      return CancelaCupom(pointerParam<double>(m.p1));
    case DrvFISCAL_FechaCupom:
      return FechaCupom(pointerParam<const FISCAL_VENDA>(m.p1));
    case DrvFISCAL_ImprimeTexto:
      return ImprimeTexto(pointerParam<const char>(m.p1), lowWord(m.p2));
    case DrvFISCAL_ImprimeValor:
      return ImprimeValor(pointerParam<const double>(m.p1), lowWord(m.p2));
    case DrvFISCAL_AvancaLinhas:
      return AvancaLinhas(m.p1);
    case DrvFISCAL_Gaveta:
      return Gaveta(lowWord(m.p1));
    case DrvFISCAL_LeRegistrador:
      return LeRegistrador(pointerParam<const FISCAL_REGISTRADOR>(m.p1));
    case DrvFISCAL_LeAliquota:
      return LeAliquota(lowWord(m.p1), pointerParam<double>(m.p2));
    case DrvFISCAL_EstadoDia:
      return EstadoDia();
    case DrvFISCAL_AbreNaoFiscal:
      return AbreNaoFiscal(static_cast<std::int32_t>(m.p1));
    case DrvFISCAL_FechaNaoFiscal:
      return FechaNaoFiscal();
    case DrvFISCAL_PreparaCheque:
      return PreparaCheque(pointerParam<const FISCAL_CHEQUE>(m.p1));
    case DrvFISCAL_ImprimeCheque:
      return ImprimeCheque();
    case DrvFISCAL_ExpulsaDocumento:
      return ExpulsaDocumento();
    case DrvFISCAL_HorarioVerao:
      return HorarioVerao(m.p1);
    case DrvFISCAL_LeDataHora:
      return LeDataHora(pointerParam<std::uint8_t>(m.p1));
    case DrvFISCAL_DefineAliquota:
      return DefineAliquota(lowWord(m.p1));
    case DrvFISCAL_CalculaItem:
      return CalculaItem(pointerParam<FISCAL_ITEM>(m.p1));
    case DrvFISCAL_Suprimento: {
      const auto amount = SupplyAmount(pointerParam<const double>(m.p1));
      return amount ? Caixa(true, *amount) : refuse("Suprimento sem valor");
    }
    case DrvFISCAL_Sangria: {
      const auto amount = WithdrawalAmount(pointerParam<const FISCAL_SANGRIA>(m.p1));
      return amount ? Caixa(false, *amount) : refuse("Sangria sem valores");
    }
    case DrvFISCAL_LeNomePagamento:
      return LeNomePagamento(m.p1, pointerParam<char>(m.p2));
    case DrvFISCAL_LeNomeTotalizador:
      return LeNomeTotalizador(m.p1, pointerParam<char>(m.p2));
    case DrvFISCAL_DefineTotalizador:
      return DefineTotalizador(pointerParam<const char>(m.p1));
    case DrvFISCAL_ExecutaFiscal:
      return ExecutaFiscal(pointerParam<FISCAL_EXECUTAFISCAL>(m.p1));
    case DrvFISCAL_Reservado13E:
      return DRVRET_NAOSUPORTADO;
    case DrvFISCAL_Fecha:
    case DrvFISCAL_Supervisor:
    case DrvFISCAL_Operador:
    case DrvFISCAL_TextoErro:
    case DrvFISCAL_InfoDriver:
    case DrvFISCAL_DefineOpcao:
    case DrvFISCAL_Configura:
      return std::nullopt;
    default:
      // Every other message of the fiscal set answers 0 without I/O.
      if (m.message >= DrvFISCAL_Abre && m.message <= DrvFISCAL_Configura) return 0;
      return std::nullopt;
  }
}

}  // namespace kx::ecfmp2550

KX_MODULE_ENTRY(kx::ecfmp2550::Mp2550)
