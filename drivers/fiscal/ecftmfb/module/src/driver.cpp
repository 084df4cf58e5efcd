/*
 * Opens and closes the link to the printer, loads and saves the driver's settings, reads the
 * printer's state and tables, and gathers host text into printed lines. A command clears fields(),
 * adds its parameters in order, goes out through link_ and is answered in that same link_. Reply
 * and last error are therefore shared state, to be copied before another command is sent.
 * initPrinter must attach the link before commands can run, and closingPort detaches it. A
 * negative last error means the exchange itself failed; a positive one is the printer's return
 * code.
 */
#include <cstdio>
#include <cstring>

#include "kx/fiscal/host_text.h"
#include "kx/fiscal/link_hooks.h"
#include "kx/fiscal/text.h"
#include "kx/kxaux/comm.h"
#include "kx/kxaux/numbers.h"
#include "kx/module_entry.h"
#include "tmfb_driver.h"

namespace kx::ecftmfb {
namespace {

using fiscal::OpenPurpose;
using fiscal::ProfileSection;

constexpr std::uint32_t kQueueSize = 4096;
// Limit of the text gathered for one line. It is larger than kColumns, and printPending cuts the
// line to the paper's width when it is sent.
constexpr std::size_t kLineMax = 99;
constexpr std::size_t kColumns = 48;
constexpr std::uint32_t kStatusMs = 3000;
constexpr std::uint32_t kMethodMs = 3000;
constexpr std::uint32_t kDefineCashMs = 5000;
constexpr std::uint32_t kLineMs = 3000;
// The last character is the digit zero. ReadPaymentMethods looks for this same spelling, so a
// method it defines is recognised as cash on the next reading.
constexpr const char* kCashName = "DINHEIR0";

fiscal::DriverDescription describe() {
  fiscal::DriverDescription d{};
  d.section = kSection;
  d.tag = "EPS";
  d.defaultPort = "COM1:38400,N,8,1";
  d.resultCaption = "Mensagem";
  d.info = {};
  fiscal::putText(d.info.Modelo, "Epson FB");
  d.info.Capacidades = 0x0121D103;
  d.info.Cheque = 0;
  d.info.Parametro1 = 500;
  d.info.Parametro2 = 10;
  d.info.Parametro3 = 3;
  d.lastSearchPort = 7;
  d.searchButton = 0;  // this driver searches speeds too (configCommand)
  d.inQueue = kQueueSize;
  d.outQueue = kQueueSize;
  d.supervisorOneOnOpen = true;
  d.alignColumns = kColumns;
  d.traceKeyOwnPlace = true;
  d.quietThrough = DrvFISCAL_FechaRecebimento;
  return d;
}

// Compares without regard to case, for ASCII letters only and after the lengths match. "DINHEIRO"
// equals "Dinheiro", but "DINHEIR0" does not, so the cash search tests both names.
bool equalsNoCase(const std::string& a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

TmFb::TmFb() : FiscalDriver(describe()), link_(fiscal::DriverLinkHooks<LinkHooks>(*this)) {}

// The port is never left held by a module that is unloaded.
TmFb::~TmFb() { closePort(); }

// The second argument is the value for a missing key: cheque printing starts on, the other
// switches off, and the receive time-out at 30000 ms. Key names must match those in
// writeOwnSettings.
void TmFb::readOwnSettings(const ProfileSection& s) {
  gaveta_ = s.getNumber("Gaveta", 0) != 0;
  invertida_ = s.getNumber("Invertida", 0) != 0;
  cheque_ = s.getNumber("Cheque", 1) != 0;
  vendeEan_ = s.getNumber("VendeEAN", 0) != 0;
  timeOutRx_ = s.getNumber("TimeOutRX", 30000);
  mapeia_ = s.getNumber("BMapeiaModalidade", 0) != 0;
  const auto map = s.getNumbers("BMapeamento", kMappingRows);
  const auto ecf = s.getNumbers("BMapeamentoECF", kMappingRows);
  for (std::size_t i = 0; i < kMappingRows; ++i) {
    // A stored list shorter than the table is filled up with zeros, and numbers past kMappingRows
    // are ignored.
    mapeamento_[i] = i < map.size() ? map[i] : 0;
    mapeamentoEcf_[i] = i < ecf.size() ? ecf[i] : 0;
  }
  semDesconto_ = s.getNumber("SemDesconto", 0) != 0;
  // Read and not used: the installer's name of the coupon printer.
  ProfileSection("Descricao").getString("ImpressoraDeCupom", "", 128);
  // Passed on here as well as in initPrinter, so a changed trace setting reaches the link without
  // a new opening.
  link_.setTrace(traceOn());
}

void TmFb::writeOwnSettings(const ProfileSection& s) {
  s.writeNumber("Gaveta", gaveta_ ? 1 : 0);
  s.writeNumber("Invertida", invertida_ ? 1 : 0);
  s.writeNumber("Cheque", cheque_ ? 1 : 0);
  s.writeNumber("VendeEAN", vendeEan_ ? 1 : 0);
  s.writeNumber("TimeOutRX", timeOutRx_);
  s.writeNumber("BMapeiaModalidade", mapeia_ ? 1 : 0);
  s.writeNumbers("BMapeamento", {mapeamento_.begin(), mapeamento_.end()});
  s.writeNumbers("BMapeamentoECF", {mapeamentoEcf_.begin(), mapeamentoEcf_.end()});
  s.writeNumber("SemDesconto", semDesconto_ ? 1 : 0);
  writeTraceSetting(s);
}

std::int32_t TmFb::initPrinter(OpenPurpose purpose) {
  link_.setTrace(traceOn());
  link_.attach(port());
  // A probe gets one try to keep the port search short; a real opening gets three.
  link_.setTries(purpose == OpenPurpose::kProbe ? 1 : 3);
  link_.setLastError(0);
  // Text left from an earlier session must not come out at the head of the first new line.
  pendingLine_.clear();
  linePending_ = false;
  link_.logTrace("Abertura do driver solicitado");
  fields().clear();
  // exec is used rather than execChecked: a reply is enough to prove the printer is there,
  // whatever return code it carries.
  if (!link_.exec(0x0001, 0, kStatusMs)) {
    // closingPort is not relied on here; a failed start lets go of the port itself.
    link_.detach();
    return DRVRET_NAOPRONTO;
  }
  lastStatus_ = Status{link_.reply().printerStatus, link_.reply().fiscalStatus};
  if (purpose == OpenPurpose::kProbe) return 0;
  // The result is not tested: the opening succeeds even if the methods could not be read, and the
  // error is cleared below. False means no cash method is defined on the printer.
  ReadPaymentMethods(false);
  if (purpose == OpenPurpose::kHost) salesperson_.clear();
  link_.setLastError(0);
  return 0;
}

void TmFb::closingPort() {
  // The link is emptied while it still has the port, and the trace is flushed after its last line;
  // detach has to come last.
  link_.drainInput();
  link_.purge();
  link_.logTrace("Fechamento do driver solicitado");
  link_.flushTrace();
  link_.detach();
}

std::string TmFb::errorText() {
  const std::int32_t code = link_.lastError();
  if (code == 0) return FiscalDriver::errorText();
  // A negative code comes from the link, which has its own text. Only positive codes are looked up
  // in the table of return codes.
  if (code < 0) return link_.lastErrorText();
  const char* text = kReturnCodeTexts.find(static_cast<std::uint32_t>(code));
  char line[300];
  if (text != nullptr) {
    std::snprintf(line, sizeof line, "%s", text);
  } else {
    // A code without a text is shown as four hex digits, so 2316 reads "Erro indeterminado 090C".
    std::snprintf(line, sizeof line, "Erro indeterminado %04X", static_cast<unsigned>(code));
  }
  // The printer's text, a blank, then the driver's own text of the failure
  // (empty for a refusal).
  return std::string(line) + " " + link_.lastErrorText();
}

// The host's buffer holds size characters and a NUL; the text gets at most
// size - 2 of them.
std::int32_t TmFb::TextoErro(char* buffer, std::uint16_t size) {
  if (buffer == nullptr) return DRVRET_PARAMETRO;
  if (link_.lastError() == 0) {
    buffer[0] = '\0';
    return 0;
  }
  std::string text = errorText();
  // A size of 80 leaves 78 characters and the NUL. Sizes 0 and 1 leave no text, and only the NUL
  // is written.
  const std::size_t room = size >= 2 ? size - 2U : 0U;
  if (text.size() > room) text.resize(room);
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  logError("Erro %d %s no Comando %04X", static_cast<int>(link_.lastError()),
           link_.lastErrorText().c_str(), static_cast<unsigned>(link_.lastCommand()));
  link_.logTrace("ErroLiteral: %s", text.c_str());
  return static_cast<std::int32_t>(text.size());
}

void TmFb::runtimeInfo(FISCAL_INFODRIVER& info) {
  if (gaveta_) info.Capacidades |= CAP_GAVETA;
}

// The printer ------------------------------------------------------------------------

bool TmFb::run(std::uint16_t command, std::uint16_t extension, std::uint32_t timeoutMs) {
  const bool ok = link_.execChecked(command, extension, timeoutMs);
  // The status words are taken over only if a reply to this command came in. A refusal counts as
  // one, since its error is positive; after a line failure the previous status stays.
  if (link_.lastError() >= 0 && link_.lastCommand() == command) {
    lastStatus_ = Status{link_.reply().printerStatus, link_.reply().fiscalStatus};
  }
  return ok;
}

std::string TmFb::amountField(double value, int width, int decimals) const {
  char text[96];
  KXAUX_DoubleParaStrZero(text, value, width, decimals);
  return text;
}

// Only a reply the printer gave without refusal stands for the command's
// answer when it is used again.
bool TmFb::replyKept(std::uint16_t command) const {
  // All three tests are needed: another command may have replaced the reply, the exchange may have
  // failed, or the printer may have refused.
  return link_.lastCommand() == command && link_.lastError() == 0 && link_.reply().returnCode == 0;
}

std::optional<TmFb::Status> TmFb::readStatus() {
  fields().clear();
  if (!link_.exec(0x0001, 0, kStatusMs)) return std::nullopt;
  lastStatus_ = Status{link_.reply().printerStatus, link_.reply().fiscalStatus};
  return lastStatus_;
}

std::int32_t TmFb::ReadState() {
  const auto status = readStatus();
  if (!status) return DRVRET_NAOPRONTO;
  // The order decides the answer, because several bits can be set at once. An open coupon within
  // an open day must report the sale, so the document bits come before the day bit.
  if ((status->fiscal & kFiscalIntervention) != 0) return TERMINAL_INTERVENCAO;
  if ((status->fiscal & kFiscalDocument) != 0) return TERMINAL_VENDAEMANDAMENTO;
  if ((status->fiscal & kFiscalDayOpen) != 0) return TERMINAL_ABERTO;
  return TERMINAL_FECHADO;
}

bool TmFb::documentIs(std::uint16_t documentBits) {
  const auto status = readStatus();
  // The whole document field is compared, not one bit. No answer gives false, so callers checking
  // a lost reply never take silence for success.
  return status && (status->fiscal & kFiscalDocument) == documentBits;
}

std::optional<double> TmFb::paidSoFar() {
  fields().clear();
  if (!link_.execChecked(0x0A0A, 0, kStatusMs)) return std::nullopt;
  // The same command serves subtotalNow: field 2 of the reply is the subtotal, field 3 the amount
  // paid.
  return link_.amount(3);
}

std::optional<double> TmFb::subtotalNow() {
  fields().clear();
  if (!link_.execChecked(0x0A0A, 0, kStatusMs)) return std::nullopt;
  return link_.amount(2);
}

// Reads the methods one by one, noting which are linked and which is cash. With defineCash set and
// no cash found, it defines one in the first free slot and reads again.
bool TmFb::ReadPaymentMethods(bool defineCash) {
  for (;;) {
    cashMethod_ = 0;
    bool first = true;
    std::int32_t freeIndex = 0;
    for (std::int32_t i = 1; i <= static_cast<std::int32_t>(kMethods); ++i) {
      fields().clear();
      fields().add(std::to_string(i));
      if (!link_.exec(0x050D, 0, kMethodMs)) return false;
      const std::uint16_t code = link_.reply().returnCode;
      if (code == 0) {
        // The old table is dropped only once a method has been read, so a failure before that
        // keeps the previous flags.
        if (first) linked_ = {};
        first = false;
        const std::string name = link_.field(1);
        const bool linked = !link_.field(2).empty() && link_.field(2)[0] == 'S';
        linked_[static_cast<std::size_t>(i)] = linked;
        if (linked && (equalsNoCase(name, "Dinheiro") || equalsNoCase(name, kCashName))) {
          cashMethod_ = i;
        }
      } else if (code == 0x090C) {
        // This code marks a slot as free rather than an error, and the lowest such slot is kept.
        // Codes other than this and 0 end the reading.
        if (freeIndex == 0) freeIndex = i;
      } else {
        link_.setLastError(code);
        return false;
      }
    }
    if (!defineCash || cashMethod_ != 0 || freeIndex == 0) return true;
    fields().clear();
    fields().add(std::to_string(freeIndex));
    fields().add(kCashName);
    if (!link_.execChecked(0x050C, 1, kDefineCashMs)) return false;
    // Clearing the flag limits the work to two passes: the second finds the new method or returns
    // without defining another.
    defineCash = false;
  }
}

bool TmFb::ReadTaxTable(bool cached) {
  if (cached && taxTableRead_) return true;
  // When a fresh table is asked for, a good reply to this command still held by the link is used
  // instead of sending it again. A cached request gets here only if no table has been read.
  if (cached || !replyKept(0x0542)) {
    fields().clear();
    if (!link_.execChecked(0x0542, 0, kStatusMs)) return false;
  }
  taxTable_ = {};
  for (std::size_t k = 0; k < kTaxEntries; ++k) {
    // The reply holds three fields per rate: entry 0 is in fields 1 to 3, entry 1 in 4 to 6. The
    // first empty code ends the list, and later entries stay blank.
    const std::string code = link_.field(3 * k + 1);
    if (code.empty()) break;
    taxTable_[k].code = code.substr(0, 3);
    taxTable_[k].rate = link_.amount(3 * k + 2);
    taxTable_[k].total = link_.amount(3 * k + 3);
  }
  taxTableRead_ = true;
  return true;
}

// Texts --------------------------------------------------------------------------------

bool TmFb::printPending() {
  // The pending text is taken out before sending, so a line that fails to print is not joined to
  // the next one.
  std::string line = pendingLine_;
  pendingLine_.clear();
  linePending_ = false;
  // Cuts the line to 48 columns or pads it. The trailing blanks then go again except for one, so
  // an empty line is sent as a single blank.
  line.resize(kColumns, ' ');
  while (line.size() > 1 && line.back() == ' ') line.pop_back();
  line = fiscal::FoldAccents(fiscal::MaskTotal(line, fiscal::Backslash::kSlash));
  fields().clear();
  fields().add(line);
  return run(0x0E02, 0, kLineMs);
}

bool TmFb::AppendLine(std::uint32_t flags, const char* text) {
  bool finish = (flags & IMP_FIMLINHA) != 0 || text == nullptr;
  if (text != nullptr) {
    const std::string_view t = fiscal::hostText(text, fiscal::kHostTextLimit);
    // Cannot go below zero, since a full line is printed at once. With 90 characters held and 20
    // arriving, 9 are added, the other 11 are dropped and the line prints.
    const std::size_t room = kLineMax - pendingLine_.size();
    pendingLine_.append(t.substr(0, room));
    linePending_ = true;
    if (pendingLine_.size() >= kLineMax) finish = true;
  }
  if (!finish) return true;
  return printPending();
}

std::int32_t TmFb::printLine(const char* text, std::uint32_t flags) {
  return AppendLine(flags, text) ? 0 : DRVRET_ERRO;
}

// Messages -------------------------------------------------------------------------------

// The host's opening works with the settings as the file holds them now;
// the frame opens and counts.
std::int32_t TmFb::Abre(const FISCAL_DADOSPDV* dados) {
  readSettings();
  return FiscalDriver::Abre(dados);
}

std::int32_t TmFb::PreparaCheque(const FISCAL_CHEQUE*) { return DRVRET_TIMEOUT; }

// Only the identification flag is this printer's.
std::int32_t TmFb::DefineOpcao(std::uint16_t option, DRVPARAM data) {
  // Other options are answered with success but change nothing.
  if (option != OPCAO_IDENTIFICACAO) return 0;
  return FiscalDriver::DefineOpcao(option, data);
}

}  // namespace kx::ecftmfb

KX_MODULE_ENTRY(kx::ecftmfb::TmFb)
