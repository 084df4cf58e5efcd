#include <cstdio>
#include <cstring>

#include "fs600_driver.h"
#include "kx/daruma/print_table.h"
#include "kx/daruma/shared.h"
#include "kx/fiscal/host_text.h"
#include "kx/fiscal/link_hooks.h"
#include "kx/kxaux/comm.h"
#include "kx/module_entry.h"

namespace kx::ecffs600 {
namespace {

using fiscal::OpenPurpose;
using fiscal::ProfileSection;
using module::lowWord;

constexpr std::uint32_t kQueueSize = 2048;

fiscal::DriverDescription describe() {
  fiscal::DriverDescription d{};
  d.section = kSection;
  d.tag = "DRM2";
  d.frameErrorTexts = false;
  d.defaultPort = "COM1:9600,N,8,1";
  d.resultCaption = kCaption;
  d.info = {};
  fiscal::putText(d.info.Modelo, "Daruma FS600");
  d.info.Capacidades = 0x000EC103;
  d.info.Cheque = 0;
  d.info.Parametro1 = 999;
  d.info.Parametro2 = 6;
  d.info.Parametro3 = 8;
  d.lastSearchPort = 7;
  d.searchButton = 0;  // this driver's search (configCommand)
  d.inQueue = kQueueSize;
  d.outQueue = kQueueSize;
  d.supervisorOneOnOpen = true;
  // The dialog runs over the host's open port, and so do its buttons.
  d.buttonsUseHeldPort = true;
  d.strings = kErrorTexts;
  // Only the payment names are this driver's option.
  d.identificationOption = false;
  d.quietThrough = DrvFISCAL_Sangria;
  return d;
}

}  // namespace

Fs600::Fs600()
    : DarumaDriver(describe()),
      link_(fiscal::DriverLinkHooks<LinkHooks>(*this)),
      commands_(link_) {}

// The port is never left held by a module that is unloaded.
Fs600::~Fs600() { closePort(); }

void Fs600::readOwnSettings(const ProfileSection& s) {
  settings_ = daruma::ReadSettings(s);
  link_.setDumps(traceOn());
}

std::int32_t Fs600::initPrinter(OpenPurpose purpose) {
  link_.setDumps(traceOn());
  link_.attach(port());
  link_.setErrorCode(kNoError);
  // The buffered lines belong to the host's document: only the host's own
  // opening starts them over (a dialog button may borrow the port meanwhile).
  if (purpose == OpenPurpose::kHost) commands_.discard();
  if (!link_.status()) {
    logError("Impressora nao responde em %s", portSettings().c_str());
    link_.detach();
    return DRVRET_NAOPRONTO;
  }
  commands_.unloadTaxRates();
  if (purpose != OpenPurpose::kHost) return 0;
  salesperson_.clear();
  commands_.closePending();
  link_.setErrorCode(kNoError);
  // Another program may have closed or opened the day since loading; the
  // settings stay as loaded or as the dialog left them.
  readDay();
  return 0;
}

// The dialog runs over the host's open port: a document in progress and its
// buffered lines go on after it, and the buttons that need the printer use
// that port. A held port found closed after the dialog is opened again for
// the host, with the document left as it is.
std::int32_t Fs600::configure(DRVPARAM parentWindow) {
  const bool held = portOpen();
  const std::intptr_t result =
      showConfigDialog(reinterpret_cast<platform::WindowHandle>(lowWord(parentWindow)));
  if (held && !portOpen()) {
    const std::int32_t r = openDevice(nullptr, OpenPurpose::kReopen);
    if (r != 0) {
      logError("Impressora nao reaberta apos a configuracao: %d (%s)", r, portSettings().c_str());
      return r;
    }
  }
  return static_cast<std::int32_t>(result);
}

std::int32_t Fs600::onConfigure(std::uint32_t, DRVPARAM parentWindow) {
  return configure(parentWindow);
}

void Fs600::closingPort() {
  KXAUX_FlushComm(port(), 0);
  KXAUX_FlushComm(port(), 1);
  link_.detach();
}

// Texts and amounts of the frame come here, aligned into the print buffer.
std::int32_t Fs600::printLine(const char* text, std::uint32_t flags) {
  if (text == nullptr) return commands_.printLine(nullptr, flags) ? 0 : DRVRET_ERRO;
  return commands_.printAligned(text, flags) ? 0 : DRVRET_ERRO;
}

std::string Fs600::errorText() {
  int code = link_.errorCode();
  if (code == kNoError) return FiscalDriver::errorText();
  if (code > 0) code %= 1000;
  const std::uint32_t id = code < 0 ? 999U : static_cast<std::uint32_t>(1000 + code);
  const char* text = stringText(id, nullptr);
  char line[300];
  std::snprintf(line, sizeof line, "Erro Daruma %d: %s", code,
                text != nullptr ? text : "Indeterminado");
  const char letter = link_.currentLetter() != 0 ? link_.currentLetter() : '0';
  logError("Comando %02X %c %d: %s", link_.currentLead(), letter, link_.currentNumber(), line);
  logTrace("Comando %02X %c %d: %s", link_.currentLead(), letter, link_.currentNumber(), line);
  return line;
}

std::int32_t Fs600::refuse(const char* why) {
  logError("%s", why);
  link_.setErrorCode(kNoError);
  setLastError(DRVRET_PARAMETRO);
  return DRVRET_PARAMETRO;
}

void Fs600::runtimeInfo(FISCAL_INFODRIVER& info) {
  if (settings_.gaveta) info.Capacidades |= CAP_GAVETA;
}

bool Fs600::namePayment(const FISCAL_NOMEPAGAMENTO* name) {
  if (name == nullptr) {
    for (auto& n : paymentNames_) n.clear();
    return true;
  }
  FISCAL_NOMEPAGAMENTO copy;
  std::memcpy(&copy, name, sizeof copy);
  if (copy.Modalidade >= 1 && copy.Modalidade <= 4 && copy.SubModalidade == 0) {
    std::string text = daruma::TranslatePrint(fiscal::boundedText(copy.Nome));
    if (text.size() > 16) text.resize(16);
    for (char& c : text) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    paymentNames_[static_cast<std::size_t>(copy.Modalidade)] = text;
  }
  return true;
}

std::optional<int> Fs600::state() {
  bool open = terminalAberto();
  return commands_.state(open, [this] { saveDay(false); });
}

std::optional<long long> Fs600::number(unsigned reg) {
  if (!link_.readRegister(reg)) return std::nullopt;
  return link_.valueNumber();
}

std::int32_t Fs600::AvancaLinhas(std::uint16_t lines, std::uint16_t) {
  for (std::uint16_t i = 0; i < lines; ++i) {
    if (!commands_.printLine(nullptr, 0)) break;
  }
  return 0;
}

std::int32_t Fs600::LeAliquota(std::uint16_t index, double* out) {
  return daruma::LeAliquota(index, out, [this]() -> const std::array<std::uint32_t, 16>* {
    return commands_.readTaxRates() ? &commands_.rates() : nullptr;
  });
}

}  // namespace kx::ecffs600

KX_MODULE_ENTRY(kx::ecffs600::Fs600)
