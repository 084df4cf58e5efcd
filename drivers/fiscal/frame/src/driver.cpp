#include "kx/fiscal/driver.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kx/fiscal/dialogs.h"
#include "kx/fiscal/host_text.h"
#include "kx/fiscal/result_texts.h"
#include "kx/fiscal/yield.h"
#include "kx/kxaux/comm.h"
#include "kx/kxaux/logs.h"
#include "kx/kxaux/numbers.h"
#include "kx/kxaux/profile.h"

namespace kx::fiscal {
namespace {

using kx::module::lowWord;
using kx::module::pointerParam;

constexpr const char* kKeyPort = "PortaDeComunicacao";
constexpr const char* kKeyTrace = "GerarTrace";
constexpr const char* kKeyTerminalOpen = "TerminalAberto";

constexpr std::size_t kDadosPdvCopied = 17;

FISCAL_DADOSPDV defaultDadosPdv() {
  FISCAL_DADOSPDV d{};
  putText(d.Moeda, "R$");
  d.Decimais = 2;
  d.Loja = 1;
  d.Reservado = 1;
  return d;
}

// The settings text with its port replaced by `portName` ("COM5").
std::string withPort(const std::string& settings, const std::string& portName) {
  const std::size_t colon = settings.find(':');
  return colon == std::string::npos ? portName : portName + settings.substr(colon);
}

}  // namespace

FiscalDriver::FiscalDriver(const DriverDescription& description)
    : Module(description.tag),
      description_(description),
      portSettings_(description.defaultPort),
      dadosPdv_(defaultDadosPdv()) {
  description_.info.Tamanho = sizeof(FISCAL_INFODRIVER);
}

// Settings ------------------------------------------------------------------

void FiscalDriver::readSettings() {
  KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  const ProfileSection section(description_.section);
  portSettings_ =
      section.getString(kKeyPort, description_.defaultPort, description_.portSettingsLength + 1);
  traceOn_ = description_.traceSetting && section.getNumber(kKeyTrace, 0) != 0;
  readOwnSettings(section);
  // The day state goes with the settings: whoever re-reads one sees the other
  // as the files hold it now.
  readDay();
}

void FiscalDriver::writeSettings() {
  KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  const ProfileSection section(description_.section);
  section.writeString(kKeyPort, portSettings_);
  if (description_.traceSetting && !description_.traceKeyOwnPlace) writeTraceSetting(section);
  writeOwnSettings(section);
  KXAUX_ProfFlush();
}

void FiscalDriver::writeTraceSetting(const ProfileSection& section) const {
  section.writeNumber(kKeyTrace, traceOn_ ? 1 : 0);
}

void FiscalDriver::readDay() {
  readDayState(description_.section, [this](const ProfileSection& section) {
    terminalAberto_ = section.getNumber(kKeyTerminalOpen, 0) != 0;
    readOwnDayState(section);
  });
}

bool FiscalDriver::writeDayState(bool terminalAberto, const DayValues& more) {
  // TerminalAberto last: it is the key that says the rest belongs to the day.
  DayValues values = more;
  values.emplace_back(kKeyTerminalOpen, terminalAberto ? "1" : "0");
  if (!kx::fiscal::writeDayState(description_.section, values)) {
    logError("Estado do dia nao gravado em devstat.ini");
    return false;
  }
  terminalAberto_ = terminalAberto;
  return true;
}

// Errors and logs -------------------------------------------------------------

void FiscalDriver::setLastError(std::int32_t code, std::string text) {
  lastError_ = code;
  lastErrorText_ = std::move(text);
}

void FiscalDriver::clearLastError() {
  lastError_ = 0;
  lastErrorText_.clear();
}

void FiscalDriver::logError(const char* format, ...) noexcept {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  KXAUX_PrintErro(tag(), text);
}

void FiscalDriver::logTrace(const char* format, ...) noexcept {
  if (!traceOn_) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  KXAUX_PrintTrace(tag(), text);
}

void FiscalDriver::dumpBytes(const void* bytes, int count, const char* title) noexcept {
  if (traceOn_) KXAUX_Dump(tag(), bytes, count, title);
}

const char* FiscalDriver::stringText(std::uint32_t id, const char* fallback) const {
  if (const char* text = description_.strings.find(id)) return text;
  return kResultTexts.text(id, fallback);
}

std::string FiscalDriver::errorText() {
  if (lastError_ == 0 || !description_.frameErrorTexts) return {};
  if (!lastErrorText_.empty()) return lastErrorText_;
  // Printer errors live in the string table from 1000 on; results and
  // states have the frame's texts.
  if (lastError_ > 0) return stringText(1000 + static_cast<std::uint32_t>(lastError_));
  return stringText(resultTextId(lastError_));
}

std::int32_t FiscalDriver::yield(std::uint32_t* deadline, std::int32_t set) {
  return DrvYield(idleProc(), deadline, set);
}

std::int32_t FiscalDriver::DeliverEvent(const FISCAL_EVENTO& event) {
  if (eventCallback_ == nullptr) return 1;
  eventCallback_(&event);
  return 0;
}

// Opening and closing ----------------------------------------------------------

std::int32_t FiscalDriver::openDevice(const FISCAL_DADOSPDV* dados, OpenPurpose purpose) {
  if (purpose == OpenPurpose::kHost) eventCallback_ = nullptr;
  if (portOpen()) closePort();
  clearLastError();

  DCB dcb{};
  const std::int32_t handle =
      KXAUX_OpenComm(-1, portSettings_.c_str(), &dcb, description_.inQueue, description_.outQueue);
  if (handle < 0) {
    logError("Erro na OpenComm (%s)", portSettings_.c_str());
    setLastError(DRVRET_SEMRECURSO);
    return DRVRET_SEMRECURSO;
  }
  port_ = handle;
  logTrace("Porta aberta: %s", portSettings_.c_str());
  // The host starts over with the identification on, whether or not the
  // printer answers.
  if (purpose == OpenPurpose::kHost) identification_ = 1;
  if (dados != nullptr) std::memcpy(&dadosPdv_, dados, kDadosPdvCopied);

  const std::int32_t r = initPrinter(purpose);
  if (r != 0) {
    closePort();
    if (lastError_ == 0) setLastError(r);
    return r;
  }
  if (purpose == OpenPurpose::kHost) {
    operatorCode_ = "1";
    if (description_.supervisorOneOnOpen) supervisorCode_ = "1";
  }
  return 0;
}

std::int32_t FiscalDriver::reopenPort(std::uint32_t inQueue, std::uint32_t outQueue) {
  if (portOpen()) KXAUX_CloseComm(&port_);
  port_ = -1;
  DCB dcb{};
  const std::int32_t handle = KXAUX_OpenComm(-1, portSettings_.c_str(), &dcb, inQueue, outQueue);
  if (handle < 0) {
    logError("Porta nao reaberta: %s (%d)", portSettings_.c_str(), handle);
    return -1;
  }
  port_ = handle;
  KXAUX_FlushComm(port_, 1);
  KXAUX_FlushComm(port_, 0);
  return port_;
}

FiscalDriver::~FiscalDriver() {
  if (portOpen()) KXAUX_CloseComm(&port_);
}

void FiscalDriver::flushPort() {
  if (!portOpen()) return;
  KXAUX_FlushComm(port_, 0);
  KXAUX_FlushComm(port_, 1);
}

void FiscalDriver::closePort() {
  if (!portOpen()) return;
  closingPort();
  KXAUX_CloseComm(&port_);
  port_ = -1;
  logTrace("Porta fechada");
}

std::int32_t FiscalDriver::Abre(const FISCAL_DADOSPDV* dados) {
  if (openCount_ > 0 && portOpen()) {
    ++openCount_;
    return 0;
  }
  const std::int32_t r = openDevice(dados, OpenPurpose::kHost);
  openCount_ = r == 0 ? 1 : 0;
  return r;
}

std::int32_t FiscalDriver::Fecha() {
  if (!portOpen()) return 0;
  if (openCount_ > 0) --openCount_;
  if (openCount_ == 0) closePort();
  return 0;
}

std::int32_t FiscalDriver::Configura(DRVPARAM parentWindow) {
  const DRVPARAM parent = description_.configureParentWhole
                              ? static_cast<DRVPARAM>(static_cast<std::uint32_t>(parentWindow))
                              : static_cast<DRVPARAM>(lowWord(parentWindow));
  // The port really closes for the dialog, however many openings hold it:
  // the search must find it free and a newly chosen port must take effect.
  const bool reopen = portOpen();
  const std::int32_t openings = openCount_;
  if (reopen) {
    closePort();
    openCount_ = 0;
  }

  const std::intptr_t result =
      showConfigDialog(reinterpret_cast<kx::platform::WindowHandle>(parent));

  // The answer is the dialog's: the settings it stored stand whether or not
  // the printer answers again. A port that did not reopen stays closed with
  // no openings, so the host's next DrvFISCAL_Abre opens it afresh.
  if (reopen) {
    const std::int32_t r = openDevice(nullptr, OpenPurpose::kReopen);
    if (r == 0) {
      openCount_ = openings;
    } else {
      logError("Impressora nao reaberta apos a configuracao: %d (%s)", r, portSettings_.c_str());
    }
  }
  return static_cast<std::int32_t>(result);
}

std::intptr_t FiscalDriver::showConfigDialog(kx::platform::WindowHandle parent) {
  ConfigDialog dialog(*this);
  return kx::platform::runDialog(configTemplate(), dialog, parent);
}

std::int32_t FiscalDriver::ResultBox(kx::platform::DialogWindow& dialog, std::int32_t r) {
  if (r == 0) return 0;
  const std::string text = resultBoxText(r, stringText(resultTextId(r)), errorText());
  dialog.messageBox(text.c_str(), description_.resultCaption,
                    kx::platform::kMbOk | kx::platform::kMbIconWarning);
  return 1;
}

bool FiscalDriver::PortSearch(kx::platform::DialogWindow& dialog) {
  const std::string before = portSettings_;
  dialog.setBusy(true);
  for (std::int32_t n = 1; n <= description_.lastSearchPort; ++n) {
    portSettings_ = withPort(before, "COM" + std::to_string(n));
    if (openDevice(nullptr, OpenPurpose::kProbe) == 0) {
      closePort();
      dialog.setBusy(false);
      char text[300];
      std::snprintf(text, sizeof text, "Impressora Encontrada: %s", portSettings_.c_str());
      dialog.messageBox(text, "Encontrou", kx::platform::kMbOk | kx::platform::kMbIconInformation);
      return true;
    }
  }
  dialog.setBusy(false);
  portSettings_ = before;
  ResultBox(dialog, kPortNotFound);
  return false;
}

void FiscalDriver::portFromDialog(kx::platform::DialogWindow& dialog) {
  const std::string chosen = dialog.text(kPortCombo);
  if (!chosen.empty()) portSettings_ = withPort(portSettings_, chosen);
}

void FiscalDriver::settingsFromDialog(kx::platform::DialogWindow& dialog) {
  portFromDialog(dialog);
  configBeforeSearch(dialog);
}

bool FiscalDriver::openForButton(kx::platform::DialogWindow& dialog,
                                 const OpenFailureNotice* notice) {
  settingsFromDialog(dialog);
  buttonOpenedPort_ = false;
  if (description_.buttonsUseHeldPort && portOpen()) return true;
  const std::int32_t r = openDevice(nullptr, OpenPurpose::kProbe);
  if (r == 0) {
    buttonOpenedPort_ = true;
    return true;
  }
  if (notice != nullptr) {
    dialog.messageBox(notice->text, notice->caption,
                      kx::platform::kMbOk | kx::platform::kMbIconError);
  } else {
    ResultBox(dialog, r);
  }
  return false;
}

void FiscalDriver::closeForButton() {
  if (buttonOpenedPort_) closePort();
  buttonOpenedPort_ = false;
}

// Messages ------------------------------------------------------------------------

std::int32_t FiscalDriver::onLoad(std::uint32_t) {
  readSettings();
  return 1;
}

std::int32_t FiscalDriver::onConfigure(std::uint32_t, DRVPARAM parentWindow) {
  return Configura(parentWindow);
}

std::int32_t FiscalDriver::onInstall(std::uint32_t) {
  writeSettings();
  return 1;
}

std::int32_t FiscalDriver::onRemove(std::uint32_t) { return description_.removeResult; }

std::int32_t FiscalDriver::TextoErro(char* buffer, std::uint16_t size) {
  if (buffer == nullptr) {
    logError("DrvFISCAL_TextoErro sem area de texto");
    return DRVRET_PARAMETRO;
  }
  const std::string text = errorText();
  // The host's buffer holds `size` characters and the NUL after them.
  const std::size_t room =
      size > description_.errorTextMargin ? std::size_t{size} - description_.errorTextMargin : 0;
  const std::size_t n = std::min(text.size(), room);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<std::int32_t>(n);
}

std::int32_t FiscalDriver::InfoDriver(FISCAL_INFODRIVER* host) {
  if (host == nullptr) return 0;
  std::uint16_t hostSize = 0;
  std::memcpy(&hostSize, host, sizeof hostSize);
  // The answer is made whole here; the host gets no more than it has room for.
  FISCAL_INFODRIVER info = description_.info;
  runtimeInfo(info);
  std::memcpy(host, &info, std::min<std::size_t>(hostSize, sizeof info));
  return 1;
}

std::int32_t FiscalDriver::DefineOpcao(std::uint16_t option, DRVPARAM data) {
  switch (option) {
    case OPCAO_NOMEPAGAMENTO:
      return namePayment(pointerParam<const FISCAL_NOMEPAGAMENTO>(data)) ? OPCAO_NOMEPAGAMENTO : 0;
    case OPCAO_IDENTIFICACAO: {
      if (!description_.identificationOption) return 0;
      const auto* flag = pointerParam<const std::int32_t>(data);
      // Without a value the flag stays as it is; the option is still known.
      if (flag == nullptr) return OPCAO_IDENTIFICACAO;
      std::int32_t value = 0;
      std::memcpy(&value, flag, sizeof value);
      identification_ = value != 0 ? 1 : 0;
      return OPCAO_IDENTIFICACAO;
    }
    case OPCAO_EVENTOS: {
      if (!description_.acceptsEvents) return 0;
      eventCallback_ = reinterpret_cast<FISCAL_CALLBACKEVENTO>(data);
      if (eventCallback_ != nullptr) {
        FISCAL_EVENTO event{};
        identificationEvent(event);
        DeliverEvent(event);
      }
      return OPCAO_EVENTOS;
    }
    default:
      return 0;
  }
}

std::int32_t FiscalDriver::printText(std::string_view text, std::uint32_t flags) {
  const std::string masked = MaskTotal(text);
  return printLine(masked.c_str(), flags);
}

std::int32_t FiscalDriver::ImprimeTexto(const char* text, std::uint32_t flags) {
  if (receiptsOff()) return 0;
  if (text == nullptr) {
    logError("DrvFISCAL_ImprimeTexto sem texto");
    return DRVRET_ERRO;
  }
  const std::uint32_t lineFlags = flags & ~std::uint32_t{IMP_TRACO};
  const std::string masked = MaskTotal(text);
  if ((flags & IMP_TRACO) == 0) return printAligned(masked, lineFlags) == 0 ? 0 : DRVRET_ERRO;
  // The text ends its line; the dash line under it has the caller's flags.
  if (printAligned(masked, lineFlags | IMP_FIMLINHA) != 0) return DRVRET_ERRO;
  const auto length = std::min<std::size_t>(masked.size(), kRepeatCharLineMax);
  return printAligned(std::string(length, '-'), lineFlags) == 0 ? 0 : DRVRET_ERRO;
}

std::int32_t FiscalDriver::printAligned(const std::string& text, std::uint32_t flags) {
  if (description_.alignColumns == 0) return printLine(text.c_str(), flags);
  return AlignLine(*this, text, flags, description_.alignColumns);
}

std::int32_t FiscalDriver::ImprimeValor(const double* value, std::uint32_t flags) {
  if (receiptsOff()) return 0;
  if (value == nullptr) {
    logError("DrvFISCAL_ImprimeValor sem valor");
    return DRVRET_ERRO;
  }
  double amount = 0;
  std::memcpy(&amount, value, sizeof amount);
  char number[64];
  KXAUX_FormatDecimalDouble(number, amount, dadosPdv_.Decimais, decimalsFlag() ? 1 : 0);
  char field[96];
  std::snprintf(field, sizeof field, "%*s", static_cast<int>(description_.valueWidth), number);
  return printAligned(field, flags) == 0 ? 0 : DRVRET_ERRO;
}

// Settings texts ----------------------------------------------------------------

std::int32_t portNumber(const std::string& settings) {
  if (settings.size() < 4) return 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if ((settings[i] & ~0x20) != "COM"[i]) return 0;
  }
  std::int32_t n = 0;
  for (std::size_t i = 3; i < settings.size() && settings[i] >= '0' && settings[i] <= '9'; ++i) {
    n = n * 10 + (settings[i] - '0');
    if (n > 255) return 0;
  }
  return n;
}

}  // namespace kx::fiscal
