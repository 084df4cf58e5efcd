#include <cstdio>
#include <cstring>

#include "dataregis_driver.h"
#include "kx/fiscal/host_text.h"
#include "kx/fiscal/link_hooks.h"
#include "kx/kxaux/dates.h"
#include "kx/module_entry.h"
#include "printer_errors.h"

namespace kx::ecf375ep {
namespace {

using fiscal::OpenPurpose;
using fiscal::ProfileSection;

constexpr std::uint32_t kHostQueue = 512;
constexpr std::uint32_t kRetryQueue = 2048;
constexpr int kErrorNone = 'K';

fiscal::DriverDescription describe() {
  fiscal::DriverDescription d{};
  d.section = kSection;
  d.tag = "DTR4";
  d.defaultPort = "COM2:9600,N,8,1";
  d.resultCaption = "Resposta Dataregis";
  d.info = {};
  fiscal::putText(d.info.Modelo, "Dataregis 4");
  d.info.Capacidades = 0x0080410b;
  d.info.Cheque = 0;
  d.info.Parametro1 = 100;
  d.info.Parametro2 = 0;
  d.info.Parametro3 = 15;
  d.lastSearchPort = 7;
  d.searchButton = 0;  // the driver's own search: its texts differ
  d.inQueue = kHostQueue;
  d.outQueue = kHostQueue;
  d.valueWidth = 12;
  d.acceptsEvents = true;
  d.supervisorOneOnOpen = true;
  d.strings = kPrinterErrorTexts;
  d.frameErrorTexts = false;
  return d;
}

Hooks hooksFor(fiscal::FiscalDriver& driver) {
  Hooks hooks = fiscal::DriverLinkHooks<Hooks>(driver);
  hooks.reopen = [&driver] { return driver.reopenPort(kRetryQueue, kRetryQueue); };
  return hooks;
}

}  // namespace

Dataregis::Dataregis()
    : FiscalDriver(describe()), protocol_(hooksFor(*this), settings_), layer_(protocol_) {}

// The port is never left held by a module that is unloaded.
Dataregis::~Dataregis() { closePort(); }

// Settings ---------------------------------------------------------------------

void Dataregis::readOwnSettings(const ProfileSection& s) {
  gaveta_ = s.getNumber("Gaveta", 0) != 0;
  cheque_ = s.getNumber("Cheque", 1) != 0;
  usaEan_ = s.getNumber("UsaEAN", 1) != 0;
  settings_.gavetaInvertida = s.getNumber("GavetaInvertida", 0) != 0;
  naoCancelarFracao_ = s.getNumber("NaoCancelarFracao", 1) != 0;
  settings_.timeOut = s.getNumber("TimeOut", 150);
  tipoVinculado_ = static_cast<std::uint16_t>(s.getNumber("TipoVinculado", 1));
  tituloVinculado_ = static_cast<std::uint16_t>(s.getNumber("TituloVinculado", 1));
  modalidadeVinculado_ = static_cast<std::uint16_t>(s.getNumber("ModalidadeVinculado", 1));
  settings_.trace = traceOn();
}

void Dataregis::writeOwnSettings(const ProfileSection& s) {
  s.writeNumber("Gaveta", gaveta_ ? 1 : 0);
  s.writeNumber("Cheque", cheque_ ? 1 : 0);
  s.writeNumber("UsaEAN", usaEan_ ? 1 : 0);
  s.writeNumber("GavetaInvertida", settings_.gavetaInvertida ? 1 : 0);
  s.writeNumber("NaoCancelarFracao", naoCancelarFracao_ ? 1 : 0);
  s.writeNumber("TimeOut", settings_.timeOut);
  s.writeNumber("TipoVinculado", tipoVinculado_);
  s.writeNumber("TituloVinculado", tituloVinculado_);
  s.writeNumber("ModalidadeVinculado", modalidadeVinculado_);
}

void Dataregis::readOwnDayState(const ProfileSection& s) {
  grandeTotalInicial_ = s.getString("GrandeTotalInicial", "0.00");
  nOrdemInicial_ = s.getNumber("NOrdemInicial", 0);
  abertura_ = s.getString("Abertura", "");
  if (abertura_.empty()) {
    REGDATA today{};
    KXAUX_DataAtual(&today);
    char text[8] = {};
    KXAUX_DataParaAscii(&today, text);
    abertura_ = text;
  }
}

bool Dataregis::saveDay(bool open) {
  return writeDayState(open, {{"GrandeTotalInicial", grandeTotalInicial_},
                              {"NOrdemInicial", std::to_string(nOrdemInicial_)},
                              {"Abertura", abertura_}});
}

// The port and the printer ----------------------------------------------------------

std::int32_t Dataregis::initPrinter(OpenPurpose purpose) {
  settings_.trace = traceOn();
  protocol_.attach(port());
  layer_.forgetTotals();
  // Only the host starting over forgets its coupon and report; a reopen
  // after the configuration dialog or a probe keeps them.
  const bool hostStarts = purpose == OpenPurpose::kHost;
  if (hostStarts) {
    // The day file may have changed since the module was loaded: what the
    // day opening and the reduction write back must be what it holds now.
    readDay();
    forgetCoupon();
    prepared_.reset();
    unsureItem_.clear();
  }
  if (!protocol_.readStatus(true) || !layer_.readTaxTotals() || !layer_.readUnits() ||
      !layer_.readTotals(true)) {
    logError("Impressora nao responde em %s (erro %d)", portSettings().c_str(),
             protocol_.lastError());
    protocol_.detach();
    return DRVRET_NAOPRONTO;
  }
  if (!hostStarts) return 0;
  if (protocol_.sendCommand('K', {}, 2)) {
    reportMark_ = 0;
    textCommand_ = 0;
  } else if (protocol_.outcome() != kOutcomeNoAnswer) {
    protocol_.exec('k');
  }
  return 0;
}

void Dataregis::closingPort() { protocol_.detach(); }

std::string Dataregis::errorText() {
  int code = protocol_.lastError();
  if (code == 0 || code == kErrorNone) {
    if (code == 0) return FiscalDriver::errorText();
    if (traceOn()) logError("UltimoErro = %d", 0);
    return {};
  }
  if (code == kErrCommunication && portOpen()) {
    protocol_.readStatus(true);
    code = protocol_.lastError();
  }
  const char* text = stringText(static_cast<std::uint32_t>(kErrorTextBaseId + code), nullptr);
  char line[256];
  std::snprintf(line, sizeof line, "Erro Dataregis %d: %s", code,
                text != nullptr ? text : "Indeterminado");
  return line;
}

void Dataregis::runtimeInfo(FISCAL_INFODRIVER& info) {
  if (gaveta_) info.Capacidades |= CAP_GAVETA;
  if (cheque_) {
    info.Capacidades |= 0x20;
    info.Cheque = 3;
  }
}

void Dataregis::forgetCoupon() {
  itemCount_ = 0;
  runningTotal_ = 0;
  lastItemTotal_ = 0;
  couponOpen_ = false;
  close_ = {};
  unsureItem_.clear();
  unsureCancel_ = false;
}

// Messages ---------------------------------------------------------------------------

std::int32_t Dataregis::Reservado117() { return protocol_.exec('M') ? 0 : DRVRET_TIMEOUT; }

// Only the event callback is this driver's.
std::int32_t Dataregis::DefineOpcao(std::uint16_t option, DRVPARAM data) {
  if (option != OPCAO_EVENTOS) return 0;
  return FiscalDriver::DefineOpcao(option, data);
}

}  // namespace kx::ecf375ep

KX_MODULE_ENTRY(kx::ecf375ep::Dataregis)
