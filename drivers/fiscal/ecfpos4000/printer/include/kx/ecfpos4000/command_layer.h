// The routines the driver builds its messages on: the header, model and
// stations, report ends, the tax table and its registers, payment mapping,
// values, day and document state, line assembly, the identification line
// and block, the receipt register and the linked receipt sequence.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kx/ecfpos4000/protocol.h"
#include "kx/ecfpos4000/records.h"
#include "kx/ecfpos4000/requests.h"
#include "kx/fiscal/messages.h"

namespace kx::ecfpos4000 {

// The settings this layer reads (profile keys of the driver's section).
struct LayerSettings {
  bool imprimeCliche = true;
  int espacejamento = 0;  // 9 to 12, 0 = the printer's own
  int linhasEntreCupons = 2;
  bool imprimirEan = false;
  bool imprimeCheque = true;
  std::array<int, 3> opcVinculado = {1, 40, 65};
  std::array<std::int32_t, 30> modKx{};   // modality x 256 + subtype
  std::array<std::int32_t, 30> modEcf{};  // register letter, 1 = 'a'
};

// Who the identification line names.
struct Identity {
  bool enabled = true;  // OPCAO_IDENTIFICACAO
  std::int32_t store = 1;
  std::string operatorCode = "1", operatorName;
  std::string supervisorCode = "1", supervisorName;
};

// The driver's day state this layer reads and updates.
struct DayState {
  bool terminalOpen = false;  // TerminalAberto
  int pendingReport = 0;      // 0 none, 1/2 a coupon/receipt just closed, -1/-2 X/Z left open
};

inline constexpr std::size_t kTaxEntries = 20;
inline constexpr std::size_t kTaxRatesMax = 15;
struct TaxEntry {
  std::uint8_t code = 0;  // the rate's register; 0 ends the table
  std::uint32_t percentTimes100 = 0;
};
using TaxTable = std::array<TaxEntry, kTaxEntries>;

inline constexpr std::size_t kIdentificationSize = 166;
using IdentificationBlock = std::array<std::uint8_t, kIdentificationSize>;

inline constexpr std::size_t kMaxPendingLine = 99;

// The printer register of a host payment: ModKX/ModECF entries, the exact
// modality and subtype first, then the modality alone; 60 when none.
std::uint8_t mapPayment(std::int32_t modality, std::int32_t subtype,
                        const std::array<std::int32_t, 30>& modKx,
                        const std::array<std::int32_t, 30>& modEcf);

// The register of a tax code in this table, and its percent (0 for F, I, X, N).
std::uint8_t taxRegisterOf(const TaxTable& table, char code, double* percent);

// A text laid into a field of 40 (20 with the byte 0x05) for the alignment flags.
std::string alignedField(std::string_view text, std::uint32_t flags);

// The pending text as the printer gets it: laid into 48 columns, trailing
// blanks after the first column removed, TOTAL masked.
std::string lineToPrint(std::string_view pending);

// Whether a command lets the printer's queue empty after it.
enum class QueueWait { kNo, kYes };

class CommandLayer {
 public:
  CommandLayer(Protocol& protocol, const LayerSettings& settings, const Identity& identity,
               DayState& day);

  // A command with the wait of the printer's table (see tableWaitMs), within
  // which the printer's queue is let empty unless QueueWait::kNo; a request
  // that could not be built fails with last error 256, before any I/O.
  ExecResult run(const std::optional<Request>& request, QueueWait queueWait = QueueWait::kYes);
  // A query; its answer is answer().
  bool ask(const Request& request);
  std::span<const std::uint8_t> answer() const { return protocol_.lastAnswer().bytes(); }

  // Forgets what is read again at every open.
  void forgetPrinter();

  ExecResult printHeader();
  bool readModel();
  std::uint8_t model() const { return model_; }
  bool isThreeStation();
  bool canPrintCheque();
  ExecResult selectReceiptStation();
  std::optional<QueueState> readQueue();
  std::optional<StatusRecord> readStatusRecord();
  std::optional<FlagsRecord> readFlags();
  std::optional<PaperDayRecord> readPaperDay();
  std::optional<InfoRecord> readInfo();
  std::optional<SerialRecord> readSerial();
  std::optional<DocStationRecord> readDocStation();
  std::optional<DocStateRecord> readDocStateRecord();
  std::optional<bool> documentInserted();
  std::optional<bool> drawerClosed();
  ExecResult endReport(std::uint8_t command);

  std::uint8_t mapPayment(std::int32_t modality, std::int32_t subtype) const;
  bool loadTaxTable();
  void forgetTaxTable() { taxLoaded_ = false; }
  const TaxTable& taxTable() const { return taxTable_; }
  std::size_t ratesProgrammed() const;
  std::uint8_t taxRegister(char code, double* percent = nullptr);

  // The value after the echoed index (none for 138); divided by 100 and
  // rounded to cents with `divide`.
  std::optional<double> readValue(std::uint8_t command, std::optional<std::uint8_t> index,
                                  bool divide);
  bool daySalesStarted();
  std::optional<std::string> readOpeningDate();  // YYYYMMDD, kept
  bool reductionDue();

  // Line assembly. printLine answers kDone without printing while the line
  // is not ended.
  ExecResult feedLines(int count);
  ExecResult printLine(std::string_view text, std::uint32_t flags);
  ExecResult alignLine(std::string_view text, std::uint32_t flags);
  const std::string& pendingLine() const { return pending_; }
  void discardPendingLine() { pending_.clear(); }

  std::string identificationLine(bool supervisor, std::string_view salesperson = {}) const;

  bool printLinkedReceipt();
  bool findReceiptRegister(bool create);
  std::uint8_t receiptRegister() const { return receiptRegister_; }
  std::optional<IdentificationBlock> buildIdentification();
  // The terminal state (TERMINAL_ABERTO, TERMINAL_FECHADO or
  // TERMINAL_VENDAEMANDAMENTO) or -1.
  int readDocState(bool fix);
  // The document state record readDocState read last (after a report it
  // ended, the one read then); none when that read failed.
  const std::optional<DocStateRecord>& lastDocState() const { return lastDocState_; }

  // The wait the printer's table gives a command.
  static std::uint32_t tableWaitMs(const Request& request);

 private:
  int dayStateFromMemory();

  Protocol& protocol_;
  const LayerSettings& settings_;
  const Identity& identity_;
  DayState& day_;
  std::uint8_t model_ = 0;
  TaxTable taxTable_{};
  bool taxLoaded_ = false;
  std::optional<std::string> openingDate_;
  std::uint8_t receiptRegister_ = 0;
  std::string pending_;
  std::optional<DocStateRecord> lastDocState_;
};

}  // namespace kx::ecfpos4000
