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

using fiscal::OpenPurpose;
using fiscal::ProfileSection;

constexpr const char* kCommFailure = "Falha de Comunicação com a Impressora";

// These values are fixed for the module's life and go to the base class once, from the
// constructor. What depends on the settings is added later in runtimeInfo.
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
  // ExecutaFiscal reopens the port with this same pair of 1024, so a change to either queue size
  // belongs there too.
  d.inQueue = 1024;
  d.outQueue = 1024;
  d.supervisorOneOnOpen = true;
  d.identificationOption = false;
  d.alignColumns = kLineColumns;  // DrvFISCAL_ImprimeValor aligns as ImprimeTexto does
  d.strings = kErrorTexts;
  d.quietThrough = DrvFISCAL_Configura;
  return d;
}

}  // namespace

// line_ prints through link_, and members are built in the order the class declares them, whatever
// this list says, so link_ has to stay declared before line_.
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
  // paymentIndex hands modPadrao_ out as a payment number, so 0 or a number past the last payment
  // name falls back to 1. A later save writes the corrected value.
  if (modPadrao_ == 0 || modPadrao_ > kPaymentNames) modPadrao_ = 1;
  usarApenasPadrao_ = s.getNumber("UsarApenasPadrao", 0) == 1;
  forcaAbertura_ = s.getNumber("ForcaAbertura", 0) != 0;
  testaDsr_ = s.getNumber("TestaDSR", 1) != 0;
  imprimeCheque_ = s.getNumber("ImprimeCheque", 0) != 0;
  mapeiaModalidade_ = s.getNumber("MapeiaModalidade", 0) != 0;
  const auto map = s.getNumbers("Mapeamento", kMappingEntries);
  const auto ecf = s.getNumbers("MapeamentoECF", kMappingEntries);
  // Both tables always end up full: a short or absent list is padded with 0. A 0 in mapeamento_
  // matches no modality in paymentIndex, so the padding is inert.
  for (std::size_t i = 0; i < kMappingEntries; ++i) {
    mapeamento_[i] = i < map.size() ? map[i] : 0;
    mapeamentoEcf_[i] = i < ecf.size() ? ecf[i] : 0;
  }
  link_.setTestDsr(testaDsr_);
  link_.setTraces(traceOn());
}

// The keys mirror readOwnSettings. Switches go out as 1 or 0, which matters for UsarApenasPadrao,
// since only exactly 1 reads back as on.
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
  // The link needs the port before the first status read, and dayCheck talks to the printer too.
  // If either fails, the link is detached again so that it does not keep a port whose opening is
  // reported as failed.
  link_.attach(port());
  line_.clear();
  if (!link_.readStatus() || !dayCheck()) {
    logError("Impressora nao responde em %s", portSettings().c_str());
    link_.detach();
    return DRVRET_NAOPRONTO;
  }
  line_.setTextMode(false);
  link_.readStatus();
  // A failed read of the names does not fail the opening. The held flags remember it, and
  // AbreCupom tries the payment names again while namesHeld_ is false.
  namesHeld_ = readPaymentNames();
  totalisersHeld_ = readTotaliserNames();
  return 0;
}

// After this the link has no port, so code that reopens the port itself must call attach again, as
// ExecutaFiscal does.
void Mp2550::closingPort() { link_.detach(); }

std::int32_t Mp2550::printLine(const char* text, std::uint32_t flags) {
  return line_.print(text, flags, 10000) ? 0 : DRVRET_ERRO;
}

// Three sources are tried in order: the module's own error, the printer's error number, then the
// two status bytes. Error number 7, for instance, looks up string 1007 and gives "Erro Bematech
// 007: " and that text, or "Indeterminado" if there is none.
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
  // A status byte of 0xFF is treated like a missing answer, because decoding it as status bits
  // would list errors the printer never reported.
  const std::string what = e == kNoAnswer || link_.st1() == 0xFF
                               ? std::string(kCommFailure)
                               : StatusErrorText(link_.st1(), link_.st2());
  std::snprintf(text, sizeof text, "Erro Bematech %02X/%02X: %s", link_.st1(), link_.st2(),
                what.c_str());
  logError("%s no Comando ESC %d", text, link_.lastCommand());
  return text;
}

// Used for bad input found before any command is sent. Setting the last error makes errorText
// answer from the base class instead of from an old printer status.
std::int32_t Mp2550::refuse(const char* why) {
  logError("%s", why);
  setLastError(DRVRET_PARAMETRO);
  return DRVRET_PARAMETRO;
}

// Only the link's error number is set. The module's last error stays untouched, so errorText goes
// on to the text numbered 1000 plus kErrDayClosed.
std::int32_t Mp2550::dayClosed() {
  link_.setErrorNumber(kErrDayClosed);
  return DRVRET_BLOQUEADO;
}

// Bits are only added here. describe() leaves 0x10 and Cheque at zero, so cheque printing is
// announced only when ImprimeCheque is set.
void Mp2550::runtimeInfo(FISCAL_INFODRIVER& info) {
  if (gaveta_) info.Capacidades |= CAP_GAVETA;
  if (imprimeCheque_) {
    info.Capacidades |= 0x10;
    info.Cheque = 1;
  }
}

// Messages ----------------------------------------------------------------------

// A message starts with no error of its own; the error text stays readable.
void Mp2550::beforeFiscalMessage(std::uint32_t message) {
  if (message != DrvFISCAL_TextoErro) clearLastError();
}

// The host's opening takes the settings as the files hold them now.
std::int32_t Mp2550::Abre(const FISCAL_DADOSPDV* dados) {
  // With the port already open the settings in memory stay as they are, so a repeated opening does
  // not change them under a running session.
  if (!portOpen()) readSettings();
  return FiscalDriver::Abre(dados);
}

}  // namespace kx::ecfmp2550

KX_MODULE_ENTRY(kx::ecfmp2550::Mp2550)
