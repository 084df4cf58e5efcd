/*
 * Opens and closes the printer session, turns link errors into text and answers a few small host
 * messages. The constructor passes a fixed description to the base class; from then on initPrinter
 * attaches the link to the open port, checks the printer and resets the state kept between
 * messages. Later calls go through commands_, which works on link_. The link's error code is
 * shared by them all: errorText prefers it to the frame's own error, so code that reports another
 * kind of failure clears it first.
 */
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

using fiscal::OpenPurpose;
using fiscal::ProfileSection;

constexpr std::uint32_t kQueueSize = 2048;

// A free function because its result feeds the base constructor, before any member of Fs345
// exists. The drawer capability is not set from here but added by runtimeInfo, as it depends on
// the settings.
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
  // Only the payment names are this driver's option.
  d.identificationOption = false;
  d.quietThrough = DrvFISCAL_Configura;
  return d;
}

}  // namespace

Fs345::Fs345()
    : DarumaDriver(describe()),
      link_(fiscal::DriverLinkHooks<LinkHooks>(*this)),
      commands_(link_) {}

// The port is never left held by a module that is unloaded.
Fs345::~Fs345() { closePort(); }

// Settings and day state ---------------------------------------------------------

void Fs345::readOwnSettings(const ProfileSection& s) {
  settings_ = daruma::ReadSettings(s);
  link_.setDumps(traceOn());
}

// The port and the printer ------------------------------------------------------

std::int32_t Fs345::initPrinter(OpenPurpose) {
  link_.setDumps(traceOn());
  link_.attach(port());
  link_.setErrorCode(kNoError);
  // Leftover input, a pending line and cached answers are cleared before the first request, so the
  // checks below see this printer's answers.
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
  // Clears whatever the probe left, so a successful open does not report an error.
  link_.setErrorCode(kNoError);
  salesperson_.clear();
  commands_.unloadTaxRates();
  commands_.closePending();
  context_ = kContextNone;
  return 0;
}

// The flushes come first, while the link is still attached to the port.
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
  // Code 24 gives id 1023, for example; the date mismatch has its own id, 1201, outside this rule.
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
  // Without this, errorText would show an older printer error instead of the refused parameter.
  link_.setErrorCode(kNoError);
  setLastError(DRVRET_PARAMETRO);
  return DRVRET_PARAMETRO;
}

void Fs345::runtimeInfo(FISCAL_INFODRIVER& info) {
  if (settings_.gaveta) info.Capacidades |= CAP_GAVETA;
}

// Null clears all names. Only Modalidade 1 to 4 with SubModalidade 0 is stored, which keeps the
// index inside the five slots; other requests are ignored, still with true.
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

std::int32_t Fs345::Fecha() {
  flushPort();
  return FiscalDriver::Fecha();
}

std::int32_t Fs345::TextoErro(char* buffer, std::uint16_t size) {
  commands_.dropCaches();
  return FiscalDriver::TextoErro(buffer, size);
}

std::int32_t Fs345::AvancaLinhas(std::uint16_t lines, std::uint16_t) {
  commands_.feedLines(lines, printingSkipped());
  return 0;
}

}  // namespace kx::ecffs345

KX_MODULE_ENTRY(kx::ecffs345::Fs345)
