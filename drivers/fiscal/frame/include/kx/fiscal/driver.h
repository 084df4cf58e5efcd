// The frame every fiscal printer driver is built on.
//
// A driver derives one class from FiscalDriver, states what it is in a
// DriverDescription, and supplies its printer: the check and set-up after
// the port opens, its line routine, its own settings, messages and dialog
// controls. The frame answers the common messages, the opening count of the
// port, the operator and supervisor, printed texts and amounts, the last
// error text, the driver information, the options, the configuration entry
// (closing and reopening the port around the dialog), the settings section
// and the day state.
//
//   class Pos4000 final : public kx::fiscal::FiscalDriver { ... };
//   KX_MODULE_ENTRY(Pos4000)
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "kx/fiscal/day_state.h"
#include "kx/fiscal/events.h"
#include "kx/fiscal/messages.h"
#include "kx/fiscal/profile_section.h"
#include "kx/fiscal/records.h"
#include "kx/fiscal/text.h"
#include "kx/module_entry.h"
#include "kx/platform/dialog.h"
#include "kx/platform/string_table.h"

namespace kx::fiscal {

using kx::module::Message;

struct DriverDescription {
  const char* section;                     // the profile section, e.g. "ItautecPOS4000 V1.00"
  const char* tag;                         // the log tag, e.g. "IT1"
  const char* defaultPort;                 // PortaDeComunicacao's default, e.g. "COM1:9600,E,8,1"
  std::uint32_t portSettingsLength = 255;  // PortaDeComunicacao is cut to this many characters
  const char* resultCaption;               // the result box's caption
  // The driver's information record; the frame sets Tamanho.
  FISCAL_INFODRIVER info;
  // The driver's string table (its printer error texts); the result texts
  // of ids 1-13, 100 and 101 are the frame's where the driver has none.
  kx::platform::StringTable strings{};
  // Dialog 1 reads the settings again as it opens, to show what is stored.
  // false: it starts from the settings held since loading, for a driver that
  // reads them only then and keeps what the host gave since (payment names)
  // until OK writes it.
  bool configRereadsSettings = true;
  std::int32_t lastSearchPort = 8;  // the port search tries COM1 up to this one
  std::int32_t searchButton = 109;  // the configuration dialog's search button (0: none)
  std::uint32_t inQueue = 1024;     // serial queue sizes
  std::uint32_t outQueue = 1024;
  std::int32_t valueWidth = 13;  // DrvFISCAL_ImprimeValor's field
  // 0: the line routine applies IMP_CENTRALIZA and IMP_DIREITA itself;
  // else DrvFISCAL_ImprimeTexto and DrvFISCAL_ImprimeValor place their text
  // in a field of this many columns first (AlignLine).
  std::size_t alignColumns = 0;
  // DrvFISCAL_TextoErro: the host's buffer holds the size it gives plus a
  // NUL; the text gets at most that size less this many characters.
  std::uint16_t errorTextMargin = 0;
  // DrvFISCAL_TextoErro (and the result box) show the frame's own failures
  // (a port that does not open, a refused record) with the frame's texts.
  // false: only the driver's own error shows; after a failure of the
  // frame's the text is what that error leaves (empty when none).
  bool frameErrorTexts = true;
  // DrvFISCAL_DefineOpcao takes OPCAO_IDENTIFICACAO (false: answers 0).
  bool identificationOption = true;
  // The driver writes GerarTrace itself, at its place among its own keys
  // (writeTraceSetting); otherwise it follows PortaDeComunicacao.
  bool traceKeyOwnPlace = false;
  // false: the driver has no GerarTrace; the key is neither read nor written
  // and traces stay off.
  bool traceSetting = true;
  // The dialog buttons that need the printer use the port the host holds
  // (its openings and its document untouched) and close only a port they
  // opened themselves; otherwise they always open and close it afresh.
  bool buttonsUseHeldPort = false;
  bool configureParentWhole = false;  // p1 of the configuration entry: all 32 bits
  bool acceptsEvents = false;         // OPCAO_EVENTOS
  bool supervisorOneOnOpen = false;   // a successful DrvFISCAL_Abre sets the supervisor "1" too
  std::int32_t removeResult = 1;      // the answer to DM_REMOVE
  // The unused message numbers from DrvFISCAL_Abre up to this one answer 0
  // without the trace line of an undefined message (0: none).
  std::uint32_t quietThrough = 0;
};

// Why the printer is being opened.
enum class OpenPurpose {
  kHost,    // DrvFISCAL_Abre: the host starts over (event callback removed, operator "1")
  kReopen,  // after the configuration dialog: the host's state is kept
  kProbe,   // a dialog button or the port search: open, use, close
};

// What a dialog button shows, in place of the result box, when the printer
// does not open.
struct OpenFailureNotice {
  const char* text;
  const char* caption;
};

inline constexpr std::int32_t kCodeLength = 9;
inline constexpr std::int32_t kNameLength = 20;

class FiscalDriver : public kx::module::Module, public LinePrinter {
 public:
  explicit FiscalDriver(const DriverDescription& description);
  // A module unloaded with its port still open gives the port back.
  ~FiscalDriver() override;

  const DriverDescription& description() const { return description_; }

  // Settings of the profile section.
  const std::string& portSettings() const { return portSettings_; }
  void setPortSettings(std::string settings) { portSettings_ = std::move(settings); }
  bool traceOn() const { return traceOn_; }
  void setTraceOn(bool on) { traceOn_ = on; }
  void readSettings();
  void writeSettings();
  // GerarTrace into the section (for traceKeyOwnPlace).
  void writeTraceSetting(const ProfileSection& section) const;

  // The port and its opening count.
  std::int32_t port() const { return port_; }
  bool portOpen() const { return port_ >= 0; }
  std::int32_t openCount() const { return openCount_; }

  // The host's point-of-sale record, operator and supervisor.
  const FISCAL_DADOSPDV& dadosPdv() const { return dadosPdv_; }
  bool decimalsFlag() const { return dadosPdv_.Decimais != 0; }
  const std::string& operatorCode() const { return operatorCode_; }
  const std::string& operatorName() const { return operatorName_; }
  const std::string& supervisorCode() const { return supervisorCode_; }
  const std::string& supervisorName() const { return supervisorName_; }
  // OPCAO_IDENTIFICACAO (1 unless the host said otherwise since DrvFISCAL_Abre).
  std::int32_t identification() const { return identification_; }

  // The last printer or driver error, read by DrvFISCAL_TextoErro.
  std::int32_t lastError() const { return lastError_; }
  void setLastError(std::int32_t code, std::string text = {});
  void clearLastError();

  // TerminalAberto of the day state, as last read or written.
  bool terminalAberto() const { return terminalAberto_; }
  // Writes TerminalAberto and the driver's other day keys at once.
  bool writeDayState(bool terminalAberto, const DayValues& more = {});

  // The wait step of long waits (DrvYield with the host's callback).
  std::int32_t yield(std::uint32_t* deadline, std::int32_t set);

  // Hands an event to the host's callback; 1 when none is installed.
  std::int32_t DeliverEvent(const FISCAL_EVENTO& event);
  bool eventsInstalled() const { return eventCallback_ != nullptr; }

  // Logging under the driver's tag: errors always, protocol traces and byte
  // dumps while GerarTrace is on.
  void logError(const char* format, ...) noexcept __attribute__((format(printf, 2, 3)));
  void logTrace(const char* format, ...) noexcept __attribute__((format(printf, 2, 3)));
  void dumpBytes(const void* bytes, int count, const char* title) noexcept;

  // A text through the line routine, masked (TOTAL) first.
  std::int32_t printText(std::string_view text, std::uint32_t flags);
  // The string of `id` from the driver's table, then the frame's, else
  // `fallback`.
  const char* stringText(std::uint32_t id,
                         const char* fallback = kx::platform::kMissingString) const;
  // The last error as DrvFISCAL_TextoErro gives it.
  virtual std::string errorText();

  // Opens the port with the settings and checks the printer (the count is
  // left alone). A failure leaves the port closed.
  std::int32_t openDevice(const FISCAL_DADOSPDV* dados, OpenPurpose purpose);
  // Closes the port (the count is left alone).
  void closePort();
  // Empties both queues of the port, when it is open.
  void flushPort();
  // Closes the port and opens it again with the settings and these queue
  // sizes, without the printer's check: a protocol that gives up on a
  // wedged line starts over on a fresh handle. The new handle, or -1 (the
  // port then stays closed).
  std::int32_t reopenPort(std::uint32_t inQueue, std::uint32_t outQueue);
  std::int32_t Configura(DRVPARAM parentWindow);

  // The result box of the configuration dialogs: nothing for 0, else the
  // text of r and the last error in a warning box; 1 when shown.
  std::int32_t ResultBox(kx::platform::DialogWindow& dialog, std::int32_t r);
  // Tries COM1 up to the last search port with the full open sequence; the
  // first that answers is kept in the settings ("Impressora Encontrada: %s"),
  // else the settings are restored and the result box shows -401. True when
  // found.
  bool PortSearch(kx::platform::DialogWindow& dialog);
  // What the search and the buttons that need the printer start from: the
  // port chosen in the combo (when one is), then the driver's controls
  // (configBeforeSearch).
  void settingsFromDialog(kx::platform::DialogWindow& dialog);
  // A dialog button that needs the printer: settingsFromDialog, then the open
  // sequence for a probe (or the port the host holds, for a driver whose
  // buttons use it). True with the port open, and the button then calls
  // closeForButton when done; on failure the result box, or the driver's own
  // notice when it gives one, is shown and the port stays closed.
  bool openForButton(kx::platform::DialogWindow& dialog, const OpenFailureNotice* notice = nullptr);
  // Closes the port a button opened; a port the host holds stays open.
  void closeForButton();

  // The driver's printer ----------------------------------------------------

  // After the port opened: check and set up the printer. 0, or a failure
  // (DRVRET_NAOPRONTO when it does not answer); the frame then closes the port.
  virtual std::int32_t initPrinter(OpenPurpose purpose) = 0;
  // Just before the port closes.
  virtual void closingPort() {}

 protected:
  // The driver's own settings, day keys and messages.
  virtual void readOwnSettings(const ProfileSection&) {}
  virtual void writeOwnSettings(const ProfileSection&) {}
  virtual void readOwnDayState(const ProfileSection&) {}
  // Reads the day state (TerminalAberto and the driver's day keys) as the
  // file holds it now, leaving the settings as they are.
  void readDay();
  // Called before every message of the driver's set is carried out, for a
  // driver that refreshes something first (its printer's identity, the
  // last error).
  virtual void beforeFiscalMessage(std::uint32_t /*message*/) {}
  // Messages of the driver's own, outside the fiscal set. std::nullopt: not
  // the driver's.
  virtual std::optional<std::int32_t> onOwnMessage(const Message&) { return std::nullopt; }

  // The fiscal operations. The frame decodes each message's parameters once
  // (operations.cpp) and calls the operation of the same name; a driver
  // overrides those its printer has. An operation a driver leaves alone
  // answers 0, as every message a driver does not list does.
  virtual std::int32_t Abre(const FISCAL_DADOSPDV* dados);
  virtual std::int32_t Fecha();
  virtual std::int32_t Supervisor(const char* code, const char* name);
  virtual std::int32_t Operador(const char* code, const char* name);
  virtual std::int32_t Estado() { return 0; }
  virtual std::int32_t TemPapel() { return 0; }
  virtual std::int32_t AbreCaixa(std::int32_t /*flag*/) { return 0; }
  virtual std::int32_t ReducaoZ(std::int32_t /*flag*/) { return 0; }
  virtual std::int32_t LeituraX(std::int32_t /*flag*/) { return 0; }
  virtual std::int32_t LeituraXSePronto(bool /*check*/) { return 0; }
  virtual std::int32_t LeituraMF(const char* /*from*/, const char* /*to*/) { return 0; }
  virtual std::int32_t AbreCupom(const FISCAL_CUPOM*) { return 0; }
  virtual std::int32_t VendeItem(FISCAL_ITEM*) { return 0; }
  virtual std::int32_t CancelaItem(double* /*out*/) { return 0; }
  virtual std::int32_t CancelaCupom(double* /*out*/) { return 0; }
  virtual std::int32_t FechaCupom(const FISCAL_VENDA*) { return 0; }
  virtual std::int32_t ImprimeTexto(const char* text, std::uint32_t flags);
  virtual std::int32_t ImprimeValor(const double* value, std::uint32_t flags);
  virtual std::int32_t AvancaLinhas(std::uint16_t /*lines*/, std::uint16_t /*mode*/) { return 0; }
  virtual std::int32_t Reservado117() { return 0; }
  virtual std::int32_t Gaveta(std::uint16_t /*action*/) { return 0; }
  virtual std::int32_t LeRegistrador(const FISCAL_REGISTRADOR*) { return 0; }
  virtual std::int32_t LeAliquota(std::uint16_t /*index*/, double* /*out*/) { return 0; }
  virtual std::int32_t EstadoDia() { return 0; }
  virtual std::int32_t AbreNaoFiscal(std::int32_t /*kind*/) { return 0; }
  virtual std::int32_t FechaNaoFiscal() { return 0; }
  virtual std::int32_t TextoErro(char* buffer, std::uint16_t size);
  virtual std::int32_t PreparaCheque(const FISCAL_CHEQUE*) { return 0; }
  virtual std::int32_t ImprimeCheque(const FISCAL_CHEQUE*) { return 0; }
  virtual std::int32_t ExpulsaDocumento() { return 0; }
  virtual std::int32_t CancelaItemNumero(const FISCAL_ITEM*) { return 0; }
  virtual std::int32_t DefineOpcao(std::uint16_t option, DRVPARAM data);
  virtual std::int32_t HorarioVerao(std::int32_t /*action*/) { return 0; }
  virtual std::int32_t LeDataHora(REGTEMPO*) { return 0; }
  virtual std::int32_t TotaisDia(std::uint8_t* /*record*/) { return 0; }
  virtual std::int32_t ImprimeIdentificacao(double* /*value*/) { return 0; }
  virtual std::int32_t DefineAliquota(std::uint16_t /*percent*/) { return 0; }
  virtual std::int32_t CalculaItem(FISCAL_ITEM*) { return 0; }
  virtual std::int32_t AbreRecebimento() { return 0; }
  virtual std::int32_t ValorRecebimento(const void* /*record*/) { return 0; }
  virtual std::int32_t FechaRecebimento(const FISCAL_VENDA*) { return 0; }
  virtual std::int32_t Suprimento(const double* /*amount*/) { return 0; }
  virtual std::int32_t Sangria(const FISCAL_SANGRIA*) { return 0; }
  virtual std::int32_t DescontoItem(const FISCAL_ITEM*) { return 0; }
  virtual std::int32_t ArquivoNFP(FISCAL_ARQNFP*) { return 0; }
  virtual std::int32_t LeNomePagamento(std::int32_t /*index*/, char* /*out*/) { return 0; }
  virtual std::int32_t Reservado13E() { return 0; }
  virtual std::int32_t LeNomeTotalizador(std::int32_t /*index*/, char* /*out*/) { return 0; }
  virtual std::int32_t DefineTotalizador(const char* /*name*/) { return 0; }
  virtual std::int32_t ExecutaFiscal(FISCAL_EXECUTAFISCAL*) { return 0; }
  // DrvFISCAL_Configura (DM_CONFIGURE always runs the frame's dialog entry).
  virtual std::int32_t ConfiguraMessage(DRVPARAM parentWindow) { return Configura(parentWindow); }
  // Sets the run-time bits of the driver information (drawer, cheques).
  virtual void runtimeInfo(FISCAL_INFODRIVER&) {}
  // OPCAO_NOMEPAGAMENTO (null clears every name); false: not supported.
  virtual bool namePayment(const FISCAL_NOMEPAGAMENTO*) { return false; }
  // The identification event sent when the host installs its callback.
  virtual void identificationEvent(FISCAL_EVENTO&) {}
  // True while the driver's non-fiscal receipt setting is "do not print".
  virtual bool receiptsOff() const { return false; }

  // The configuration dialog (dialog 1) with its about box (dialog 7).
  virtual const kx::platform::DialogTemplate& configTemplate() const = 0;
  virtual const kx::platform::DialogTemplate& aboutTemplate() const = 0;
  // The driver's controls: set from the settings, read back on OK, and its
  // own buttons. The frame already handles the port combo (101), OK,
  // Cancel, "Sobre..." (901) and the search button.
  virtual void configInit(kx::platform::DialogWindow&) {}
  virtual void configReadBack(kx::platform::DialogWindow&) {}
  virtual void configCommand(kx::platform::DialogWindow&, std::int32_t /*id*/,
                             std::int32_t /*notification*/) {}
  // Just before the search button tries the ports or a button opens the
  // printer (settingsFromDialog): a driver whose printer must see the edited
  // controls (parity, line checks) reads them back here.
  virtual void configBeforeSearch(kx::platform::DialogWindow&) {}
  // Shows dialog 1 modally; its result.
  virtual std::intptr_t showConfigDialog(kx::platform::WindowHandle parent);

  // kx::module::Module
  std::int32_t onLoad(std::uint32_t driverId) override;
  std::int32_t onConfigure(std::uint32_t driverId, DRVPARAM parentWindow) override;
  std::int32_t onInstall(std::uint32_t driverId) override;
  std::int32_t onRemove(std::uint32_t driverId) override;
  std::optional<std::int32_t> onMessage(const Message& m) override;

 private:
  friend class ConfigDialog;

  std::int32_t InfoDriver(FISCAL_INFODRIVER* info);
  // The fiscal message decoded and handed to its operation; std::nullopt
  // for a message outside the fiscal set.
  std::optional<std::int32_t> runOperation(const Message& m);
  // A text of ImprimeTexto or ImprimeValor: aligned when the driver's
  // description says the frame aligns, then through the line routine.
  std::int32_t printAligned(const std::string& text, std::uint32_t flags);
  // The port chosen in the dialog's combo into the settings, when one is.
  void portFromDialog(kx::platform::DialogWindow& dialog);

  DriverDescription description_;
  std::string portSettings_;
  bool traceOn_ = false;
  std::int32_t port_ = -1;
  std::int32_t openCount_ = 0;
  FISCAL_DADOSPDV dadosPdv_{};
  std::string operatorCode_;
  std::string operatorName_;
  std::string supervisorCode_;
  std::string supervisorName_;
  std::int32_t identification_ = 1;
  std::int32_t lastError_ = 0;
  std::string lastErrorText_;
  bool terminalAberto_ = false;
  // The port was opened by a dialog button (closeForButton closes it).
  bool buttonOpenedPort_ = false;
  FISCAL_CALLBACKEVENTO eventCallback_ = nullptr;
};

// The port of a settings text ("COM3:9600,N,8,1" -> 3), 0 when it names none.
std::int32_t portNumber(const std::string& settings);

}  // namespace kx::fiscal
