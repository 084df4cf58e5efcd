#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fs345_driver.h"
#include "kx/daruma/print_table.h"
#include "kx/daruma/shared.h"
#include "kx/fiscal/host_text.h"
#include "kx/fiscal/link_hooks.h"
#include "kx/kxaux/comm.h"
#include "kx/module_entry.h"

namespace kx::ecffs345 {
namespace {

using fiscal::Message;
using fiscal::OpenPurpose;
using fiscal::ProfileSection;
using module::lowWord;
using module::pointerParam;

constexpr std::uint32_t kQueueSize = 2048;

fiscal::DriverDescription describe() {
  fiscal::DriverDescription d{};
  d.section = kSection;
  d.tag = "DARU";
  d.errorTextMargin = 1;
  d.frameErrorTexts = false;
  d.defaultPort = "COM1:9600,N,8,1";
  d.resultCaption = kCaption;
  d.info = {};
  fiscal::putText(d.info.Modelo, "Daruma FS-345");
  d.info.Capacidades = 0x0000410B;
  d.info.Cheque = 0;
  d.info.Parametro1 = 999;
  d.info.Parametro2 = 6;
  d.info.Parametro3 = 8;
  d.lastSearchPort = 7;
  d.searchButton = 0;  // the Daruma search of configCommand
  d.inQueue = kQueueSize;
  d.outQueue = kQueueSize;
  d.supervisorOneOnOpen = true;
  d.strings = kErrorTexts;
  return d;
}

}  // namespace

Fs345::Fs345()
    : FiscalDriver(describe()),
      link_(fiscal::DriverLinkHooks<LinkHooks>(*this)),
      commands_(link_) {}

// The port is never left held by a module that is unloaded.
Fs345::~Fs345() { closePort(); }

// Settings and day state ---------------------------------------------------------

void Fs345::readOwnSettings(const ProfileSection& s) {
  settings_ = daruma::ReadSettings(s);
  link_.setDumps(traceOn());
}

void Fs345::writeOwnSettings(const ProfileSection& s) { daruma::WriteSettings(s, settings_); }

void Fs345::readOwnDayState(const ProfileSection& s) {
  const daruma::DayState day = daruma::ReadDayState(s);
  nOrdemInicial_ = day.nOrdemInicial;
  nReducoes_ = day.nReducoes;
  gtInicial_ = day.gtInicial;
}

bool Fs345::saveDay(bool open) {
  return writeDayState(open, daruma::DayKeys({open, gtInicial_, nOrdemInicial_, nReducoes_}));
}

// The port and the printer ------------------------------------------------------

std::int32_t Fs345::initPrinter(OpenPurpose) {
  link_.setDumps(traceOn());
  link_.attach(port());
  link_.setErrorCode(kNoError);
  link_.drain(false);
  commands_.discardPendingLine();
  commands_.dropCaches();
  if (!link_.status() || !commands_.identify()) {
    logError("Impressora nao responde em %s", portSettings().c_str());
    link_.detach();
    return DRVRET_NAOPRONTO;
  }
  if (commands_.probeMfd()) {
    logError("Modelo de ECF com MFD nao suportado por este Driver");
    link_.detach();
    return DRVRET_NAOPRONTO;
  }
  link_.setErrorCode(kNoError);
  salesperson_.clear();
  commands_.unloadTaxRates();
  commands_.closePending();
  context_ = kContextNone;
  return 0;
}

void Fs345::closingPort() {
  KXAUX_FlushComm(port(), 0);
  KXAUX_FlushComm(port(), 1);
  link_.detach();
}

std::int32_t Fs345::printLine(const char* text, std::uint32_t flags) {
  return commands_.printLine(text, flags, printingSkipped()) ? 0 : DRVRET_ERRO;
}

std::string Fs345::errorText() {
  const int code = link_.errorCode();
  if (code == kNoError) return FiscalDriver::errorText();
  const std::uint32_t id = static_cast<std::uint32_t>(999 + code);
  const char* text = code == kErrDateMismatch ? stringText(1201, nullptr) : stringText(id, nullptr);
  char line[300];
  std::snprintf(line, sizeof line, "Erro Daruma %d: %s", code,
                text != nullptr ? text : "Indeterminado");
  logError("Comando %d: %s", link_.currentCommand(), line);
  return line;
}

std::int32_t Fs345::refuse(const char* why) {
  logError("%s", why);
  link_.setErrorCode(kNoError);
  setLastError(DRVRET_PARAMETRO);
  return DRVRET_PARAMETRO;
}

void Fs345::runtimeInfo(FISCAL_INFODRIVER& info) {
  if (settings_.gaveta) info.Capacidades |= CAP_GAVETA;
}

bool Fs345::namePayment(const FISCAL_NOMEPAGAMENTO* name) {
  if (name == nullptr) {
    for (auto& n : paymentNames_) n.clear();
    return true;
  }
  FISCAL_NOMEPAGAMENTO copy;
  std::memcpy(&copy, name, sizeof copy);
  if (copy.Modalidade >= 1 && copy.Modalidade <= 4 && copy.SubModalidade == 0) {
    std::string text = daruma::TranslatePrint(fiscal::boundedText(copy.Nome));
    for (char& c : text) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    paymentNames_[copy.Modalidade] = text;
  }
  return true;
}

// Messages ----------------------------------------------------------------------

std::optional<std::int32_t> Fs345::onFiscalMessage(const Message& m) {
  switch (m.message) {
    case DrvFISCAL_Fecha:
      if (portOpen()) {
        KXAUX_FlushComm(port(), 0);
        KXAUX_FlushComm(port(), 1);
      }
      return std::nullopt;
    case DrvFISCAL_Operador:
      Operador(pointerParam<const char>(m.p1), pointerParam<const char>(m.p2));
      return std::nullopt;  // the frame keeps the codes and answers 0
    case DrvFISCAL_Estado:
      return Estado();
    case DrvFISCAL_TemPapel:
      return TemPapel();
    case DrvFISCAL_AbreCaixa:
      return AbreCaixa(m.p1);
    case DrvFISCAL_ReducaoZ:
      return ReducaoZ();
    case DrvFISCAL_LeituraX:
      return LeituraX(m.p1 != 0);
    case DrvFISCAL_LeituraXSePronto:
      return LeituraXSePronto(lowWord(m.p1));
    case DrvFISCAL_LeituraMF:
      return LeituraMF(pointerParam<const char>(m.p1), pointerParam<const char>(m.p2));
    case DrvFISCAL_AbreCupom:
      return AbreCupom(pointerParam<const FISCAL_CUPOM>(m.p1));
    case DrvFISCAL_VendeItem:
      return VendeItem(pointerParam<const FISCAL_ITEM>(m.p1));
    case DrvFISCAL_CancelaItem:
      return CancelaItem(pointerParam<double>(m.p1));
    case DrvFISCAL_CancelaCupom:
      return CancelaCupom(pointerParam<double>(m.p1));
    case DrvFISCAL_FechaCupom:
      return FechaCupom(pointerParam<const FISCAL_VENDA>(m.p1));
    case DrvFISCAL_AvancaLinhas:
      commands_.feedLines(lowWord(m.p1), printingSkipped());
      return 0;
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
    case DrvFISCAL_TextoErro:
      commands_.dropCaches();
      return std::nullopt;
    case DrvFISCAL_CancelaItemNumero:
      return CancelaItemNumero(pointerParam<const FISCAL_ITEM>(m.p1));
    case DrvFISCAL_DefineOpcao:
      // The payment names only; other options are not this driver's.
      if (lowWord(m.p1) == OPCAO_NOMEPAGAMENTO) {
        namePayment(pointerParam<const FISCAL_NOMEPAGAMENTO>(m.p2));
        return 1;
      }
      return 0;
    case DrvFISCAL_HorarioVerao:
      return HorarioVerao(m.p1);
    case DrvFISCAL_LeDataHora:
      return LeDataHora(pointerParam<REGTEMPO>(m.p1));
    case DrvFISCAL_CalculaItem:
      return CalculaItem(pointerParam<FISCAL_ITEM>(m.p1));
    case DrvFISCAL_Supervisor:
    case DrvFISCAL_Abre:
    case DrvFISCAL_ImprimeTexto:
    case DrvFISCAL_ImprimeValor:
    case DrvFISCAL_InfoDriver:
    case DrvFISCAL_Configura:
    case DrvFISCAL_Reservado117:
    case DrvFISCAL_Reservado11F:
    case DrvFISCAL_Reservado128:
    case DrvFISCAL_Reservado129:
    case DrvFISCAL_Reservado12A:
      return std::nullopt;
    default:
      // Every other message of the fiscal set answers 0 without I/O.
      if (m.message >= DrvFISCAL_Abre && m.message <= DrvFISCAL_Configura) return 0;
      return std::nullopt;
  }
}

}  // namespace kx::ecffs345

KX_MODULE_ENTRY(kx::ecffs345::Fs345)
