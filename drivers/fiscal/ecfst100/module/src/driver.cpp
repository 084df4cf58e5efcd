// ecfst100.d32: the description, settings, day state, opening, the line
// routine, the error text and the message switch.
#include <cstdio>
#include <cstring>

#include "kx/ecfst100/blocks.h"
#include "kx/fiscal/host_text.h"
#include "kx/fiscal/link_hooks.h"
#include "kx/kxaux/comm.h"
#include "kx/module_entry.h"
#include "st100_driver.h"

namespace kx::ecfst100 {
namespace {

using fiscal::OpenPurpose;
using fiscal::ProfileSection;

constexpr std::uint32_t kQueueSize = 4096;

// Sets the fixed facts the base driver works from. The default port supplies speed and line format
// when nothing else is configured, lastSearchPort bounds searchPorts at COM7, and strings is the
// table behind errorText.
fiscal::DriverDescription describe() {
  fiscal::DriverDescription d{};
  d.section = kSection;
  d.tag = "SWE2";
  d.frameErrorTexts = false;
  d.defaultPort = "COM1:9600,N,8,1";
  d.resultCaption = "Mensagem";
  d.info = {};
  fiscal::putText(d.info.Modelo, "Sweda ST");
  d.info.Capacidades = 0x0171D103;
  d.info.Cheque = 0;
  d.info.Parametro1 = 500;
  d.info.Parametro2 = 8;
  d.info.Parametro3 = 1;
  d.lastSearchPort = 7;
  d.searchButton = 0;  // the search of configCommand, over every speed
  d.inQueue = kQueueSize;
  d.outQueue = kQueueSize;
  d.configureParentWhole = true;
  d.supervisorOneOnOpen = true;  // the supervisor is the operator, "1"
  d.traceKeyOwnPlace = true;     // GerarTrace closes the section

  d.strings = kErrorTexts;
  d.quietThrough = DrvFISCAL_Configura;
  return d;
}

}  // namespace

// The base class is complete before link_ is built, which the hooks need because they are made
// from *this.
St100::St100() : FiscalDriver(describe()), link_(fiscal::DriverLinkHooks<LinkHooks>(*this)) {}

// The port is never left held by a module that is unloaded.
St100::~St100() { closePort(); }

// Settings and day state ---------------------------------------------------------

void St100::readOwnSettings(const ProfileSection& s) {
  gaveta_ = s.getNumber("Gaveta", 0) != 0;
  invertida_ = s.getNumber("Invertida", 0) != 0;
  cheque_ = s.getNumber("Cheque", 1) != 0;
  vendeEan_ = s.getNumber("VendeEAN", 0) != 0;
  const std::int32_t timeout = s.getNumber("TimeOutRX", kDefaultTimeoutRx);
  // A stored zero or negative timeout falls back to the default; the test comes before the cast,
  // which would turn a negative number into a huge one.
  timeoutRx_ = timeout > 0 ? static_cast<std::uint32_t>(timeout) : kDefaultTimeoutRx;
  tipoVinculado_ = s.getNumber("TipoVinculado", 1);
  tituloVinculado_ = s.getNumber("TituloVinculado", 1);
  modalidadeVinculado_ = s.getNumber("ModalidadeVinculado", 1);
  mapeiaModalidade_ = s.getNumber("BMapeiaModalidade", 0) != 0;
  const auto map = s.getNumbers("BMapeamento", kMappingEntries);
  const auto sweda = s.getNumbers("BMapeamentoSweda", kMappingEntries);
  for (std::size_t i = 0; i < kMappingEntries; ++i) {
    // A stored list shorter than the table is filled up with zeros, and surplus numbers are
    // ignored. With 20 stored numbers, entries 20 onward become 0.
    mapeamento_[i] = i < map.size() ? map[i] : 0;
    mapeamentoSweda_[i] = i < sweda.size() ? sweda[i] : 0;
  }
  semDesconto_ = s.getNumber("SemDesconto", 0) != 0;
  // The link has its own trace switch, so it is set again whenever the settings are read.
  link_.setTraces(traceOn());
}

// The keys must stay the same as in readOwnSettings, since a key written under another name would
// be read back as its default.
void St100::writeOwnSettings(const ProfileSection& s) {
  s.writeNumber("Gaveta", gaveta_ ? 1 : 0);
  s.writeNumber("Invertida", invertida_ ? 1 : 0);
  s.writeNumber("Cheque", cheque_ ? 1 : 0);
  s.writeNumber("VendeEAN", vendeEan_ ? 1 : 0);
  s.writeNumber("TimeOutRX", static_cast<std::int32_t>(timeoutRx_));
  s.writeNumber("TipoVinculado", tipoVinculado_);
  s.writeNumber("TituloVinculado", tituloVinculado_);
  s.writeNumber("ModalidadeVinculado", modalidadeVinculado_);
  s.writeNumber("BMapeiaModalidade", mapeiaModalidade_ ? 1 : 0);
  s.writeNumbers("BMapeamento", {mapeamento_.begin(), mapeamento_.end()});
  s.writeNumbers("BMapeamentoSweda", {mapeamentoSweda_.begin(), mapeamentoSweda_.end()});
  s.writeNumber("SemDesconto", semDesconto_ ? 1 : 0);
  writeTraceSetting(s);
}

void St100::readOwnDayState(const ProfileSection& s) {
  const std::int32_t first = s.getNumber("NOrdemInicial", 0);
  // A negative stored number counts as 0, as the field is unsigned.
  nOrdemInicial_ = first > 0 ? static_cast<std::uint32_t>(first) : 0;
  dayOpen_ = terminalAberto();
}

bool St100::saveDay(bool open) {
  // The state in memory changes before the write, so it holds even when writeDayState reports a
  // failure.
  dayOpen_ = open;
  return writeDayState(open, {{"NOrdemInicial", std::to_string(nOrdemInicial_)}});
}

// The port and the printer ------------------------------------------------------

std::int32_t St100::OpenPrinter(const FISCAL_DADOSPDV* dados, int tries) {
  // The count is set before the opening. With kProbe, initPrinter leaves it alone, so the caller's
  // number applies to the first exchange too.
  link_.setTries(tries);
  return openDevice(dados, OpenPurpose::kProbe);
}

// Runs on the opened port and decides whether the printer is ready. The link is attached first
// because the A1 reading needs it, and is detached again when that reading fails.
std::int32_t St100::initPrinter(OpenPurpose purpose) {
  link_.setTraces(traceOn());
  link_.attach(port());
  // A host opening starts with three tries; a search, a dialog button or a
  // reopening keep the count they were given.
  if (purpose == OpenPurpose::kHost) link_.setTries(3);
  // Text left from an earlier opening is dropped so that it cannot be printed in front of the
  // first new line, and the tax rates are marked for a fresh reading.
  pending_.clear();
  ratesCached_ = false;
  logTrace("Abertura do driver solicitado");
  if (!link_.readInfo("A1")) {
    link_.detach();
    return DRVRET_NAOPRONTO;
  }
  salesperson_.clear();
  // These two readings do not decide the opening: 0 is returned whatever they bring.
  ReadTitle(false);
  ReadReceiptName(false);
  return 0;
}

void St100::closingPort() {
  KXAUX_FlushComm(port(), 0);
  KXAUX_FlushComm(port(), 1);
  link_.detach();
  logTrace("Fechamento do driver solicitado");
}

// The line routine: 56 columns, every finished line printed at once.
bool St100::flushLine() {
  std::string line = pending_;
  // Cleared before the command is sent, so a line that fails to print is not joined to the next
  // one.
  pending_.clear();
  if (line.size() > kColumns) line.resize(kColumns);
  while (line.size() > 1 && line.back() == ' ') line.pop_back();
  // An empty line is sent as one blank, so the printer's text field is not empty. The trimming
  // above stops at one character for the same reason.
  if (line.empty()) line = " ";
  return exec(25, Field(line) + "\r\n");
}

// Gathers pieces of text until a line is finished. Until then 0 means the text was taken, not
// printed; a printing error shows up in the call that ends the line. Alignment applies to the
// piece alone, without regard to text already waiting.
std::int32_t St100::printLine(const char* text, std::uint32_t flags) {
  std::string piece = text != nullptr ? text : "";
  if ((flags & (IMP_CENTRALIZA | IMP_DIREITA)) != 0) {
    piece = fiscal::AlignedText(piece, flags, kColumns);
  }
  // A null text ends the line as well, printing what has been gathered.
  bool end = (flags & IMP_FIMLINHA) != 0 || text == nullptr;
  const std::size_t room = kPendingMax - pending_.size();
  // A piece that fills the remaining room is cut to it and ends the line. With 10 characters left,
  // a piece of 12 loses its last 2. Shorter pieces leave at least one character free, so room does
  // not reach zero on the next call.
  if (piece.size() >= room) {
    piece.resize(room);
    end = true;
  }
  pending_ += piece;
  if (!end) return 0;
  return flushLine() ? 0 : DRVRET_ERRO;
}

// Builds the text for the link's last code and logs it with the command concerned. Code 0 means
// the printer reported nothing, so the base class supplies the text.
std::string St100::errorText() {
  const std::uint16_t code = link_.lastCode();
  if (code == 0) return FiscalDriver::errorText();
  std::string tail;
  switch (code) {
    case kCodeSending:
      tail = "Erro no envio da mensagem";
      break;
    case kCodeSent:
      tail = "ECF n\xE3o responde a comandos";
      break;
    case kCodeSync:
      tail = "Falha de sincronismo de opera\xE7\xE3o";
      break;
    case kCodeNoTitle:
      tail = "Nenhum t\xEDtulo de relat\xF3rio configurado no ECF!";
      break;
    case kCodeFiscalFile:
      tail = fiscalFileError_;
      break;
    default:
      // Printer codes are looked up at 20000 + code: 125 reads entry 20125, "Sem papel!". A code
      // without an entry gets the general text.
      tail = stringText(20000u + code, "Erro indeterminado");
      break;
  }
  char text[128];
  std::snprintf(text, sizeof text, "Erro Sweda %d: %s", code, tail.c_str());
  logError("%s no Comando: %d", text, static_cast<int>(link_.finalHeader().command));
  return text;
}

void St100::runtimeInfo(FISCAL_INFODRIVER& info) {
  // The options add to the capabilities already present, so an option switched off removes
  // nothing.
  if (gaveta_) info.Capacidades |= CAP_GAVETA;
  if (cheque_) {
    info.Capacidades |= CAP_CHEQUE;
    info.Cheque = 1;
  }
}

// Messages ----------------------------------------------------------------------

// The host's opening works with the settings as the file holds them now.
std::int32_t St100::Abre(const FISCAL_DADOSPDV* dados) {
  readSettings();
  return FiscalDriver::Abre(dados);
}

}  // namespace kx::ecfst100

KX_MODULE_ENTRY(kx::ecfst100::St100)
