// ecfmp2550.d32: the Bematech MP-25/50 FI and MP-2000/6000 TH FI on the
// fiscal frame. The frame answers the common messages; this class answers
// the fiscal day on the printer's commands and keeps what the day needs
// between messages: the day state, the open coupon and how far its close
// got, the last document, the payment and totaliser names, the rates.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "kx/ecfmp2550/day_state.h"
#include "kx/ecfmp2550/link.h"
#include "kx/ecfmp2550/print_line.h"
#include "kx/fiscal/driver.h"
#include "kx/fiscal/host_records.h"
#include "kx/platform/string_table.h"

namespace kx::ecfmp2550 {

inline constexpr const char* kSection = "BematechFiscal3";
inline constexpr std::size_t kMappingEntries = 30;
inline constexpr std::size_t kPaymentNames = 20;
inline constexpr std::size_t kTotaliserNames = 50;

extern const platform::StringTable kErrorTexts;

// Printer commands.
enum : std::uint8_t {
  kCmdOpenCoupon = 0,
  kCmdReduction = 5,
  kCmdReadingX = 6,
  kCmdDefineRate = 7,
  kCmdMemoryReading = 8,
  kCmdCancelLastItem = 13,
  kCmdCancelCoupon = 14,
  kCmdDaylight = 18,
  kCmdStatus = 19,
  kCmdCloseNonFiscal = 21,
  kCmdDrawer = 22,
  kCmdDrawerSensor = 23,
  kCmdCash = 25,
  kCmdRates = 26,
  kCmdSubtotal = 29,
  kCmdCancelItem = 31,
  kCmdStartClosing = 32,
  kCmdEndCoupon = 34,
  kCmdTotaliser = 40,
  kCmdCheque = 57,
  kCmdCurrency = 58,
  kCmdCurrencies = 59,
  kCmdChequeStation = 62,
  kCmdSellItem = 63,
  kCmdLinked = 66,
  kCmdPayment = 72,
  kCmdItemDiscount = 93,
};

// Printer variables.
enum : std::uint8_t {
  kVarGrandTotal = 3,
  kVarCoo = 6,
  kVarCrz = 9,
  kVarCounter24 = 10,
  kVarEcfNumber = 14,
  kVarCounter31 = 15,
  kVarFlags = 17,
  kVarIntervention = 20,
  kVarClock = 23,
  kVarLastReduction = 26,
  kVarMovement = 27,
  kVarSerial = 40,
  kVarVersion = 41,
  kVarText28 = 42,
  kVarTotalisers = '0',
  kVarPayments = '1',
};

enum : std::uint8_t {
  kFlagCouponOpen = 0x01,
  kFlagClosing = 0x02,
  kFlagDaylight = 0x04,
  kFlagReduced = 0x08,
};

// The last document: 1 a coupon closed with a linked receipt to come, -1 a
// reading X kept open, -2 a reduction Z with its flag.
enum : std::int32_t { kLastNone = 0, kLastCoupon = 1, kLastReadingX = -1, kLastReduced = -2 };

// How far the close of the open coupon got on the printer, so a retry goes
// on from there and never repeats what the printer took.
struct CloseProgress {
  bool active = false;
  std::uint32_t coo = 0;
  bool started = false;
  double toPay = 0;
  std::size_t paymentsDone = 0;
  double paid = 0;
  unsigned firstIndex = 0;
};

class Mp2550 final : public fiscal::FiscalDriver {
 public:
  Mp2550();
  ~Mp2550() override;

  std::int32_t initPrinter(fiscal::OpenPurpose purpose) override;
  void closingPort() override;
  std::int32_t printLine(const char* text, std::uint32_t flags) override;
  std::string errorText() override;

 protected:
  void readOwnSettings(const fiscal::ProfileSection& s) override;
  void writeOwnSettings(const fiscal::ProfileSection& s) override;
  void readOwnDayState(const fiscal::ProfileSection& s) override;
  void beforeFiscalMessage(std::uint32_t message) override;
  std::int32_t Abre(const FISCAL_DADOSPDV* dados) override;
  void runtimeInfo(FISCAL_INFODRIVER& info) override;
  bool namePayment(const FISCAL_NOMEPAGAMENTO* name) override;

  const platform::DialogTemplate& configTemplate() const override;
  const platform::DialogTemplate& aboutTemplate() const override;
  void configInit(platform::DialogWindow& dialog) override;
  void configReadBack(platform::DialogWindow& dialog) override;
  void configCommand(platform::DialogWindow& dialog, std::int32_t id,
                     std::int32_t notification) override;
  void configBeforeSearch(platform::DialogWindow& dialog) override { configReadBack(dialog); }

 public:
  // Messages (messages_*.cpp).
  std::int32_t Estado() override;
  std::int32_t TemPapel() override;
  std::int32_t EstadoDia() override;
  std::int32_t AbreCaixa(std::int32_t flag) override;
  std::int32_t ReducaoZ(std::int32_t flag) override;
  std::int32_t LeituraX(std::int32_t flag) override;
  std::int32_t LeituraXSePronto(bool check) override;
  std::int32_t LeituraMF(const char* start, const char* end) override;
  std::int32_t AbreCupom(const FISCAL_CUPOM* coupon) override;
  std::int32_t CalculaItem(FISCAL_ITEM* item) override;
  std::int32_t VendeItem(FISCAL_ITEM* item) override;
  std::int32_t CancelaItem(double* out) override;
  std::int32_t CancelaItemNumero(const FISCAL_ITEM* item) override;
  std::int32_t DescontoItem(const FISCAL_ITEM* item) override;
  std::int32_t CancelaCupom(double* out) override;
  std::int32_t FechaCupom(const FISCAL_VENDA* sale) override;
  std::int32_t AbreNaoFiscal(std::int32_t kind) override;
  std::int32_t FechaNaoFiscal() override;
  std::int32_t ImprimeTexto(const char* text, std::uint32_t flags) override;
  std::int32_t ImprimeValor(const double* value, std::uint32_t flags) override;
  std::int32_t AvancaLinhas(std::uint16_t count, std::uint16_t kind) override;
  std::int32_t Gaveta(std::uint16_t mode) override;
  std::int32_t LeRegistrador(const FISCAL_REGISTRADOR* reg) override;
  std::int32_t LeAliquota(std::uint16_t index, double* out) override;
  std::int32_t DefineAliquota(std::uint16_t rate) override;
  std::int32_t HorarioVerao(std::int32_t mode) override;
  std::int32_t LeDataHora(REGTEMPO* record) override;
  std::int32_t Caixa(bool supply, double amount);
  std::int32_t Suprimento(const double* amount) override;
  std::int32_t Sangria(const FISCAL_SANGRIA* record) override;
  std::int32_t Reservado13E() override { return DRVRET_NAOSUPORTADO; }
  std::int32_t LeNomePagamento(std::int32_t index, char* out) override;
  std::int32_t LeNomeTotalizador(std::int32_t index, char* out) override;
  std::int32_t DefineTotalizador(const char* name) override;
  std::int32_t PreparaCheque(const FISCAL_CHEQUE* cheque) override;
  std::int32_t ImprimeCheque(const FISCAL_CHEQUE* cheque) override;
  std::int32_t ExpulsaDocumento() override;
  std::int32_t ExecutaFiscal(FISCAL_EXECUTAFISCAL* record) override;

  // The day check; false when the printer cannot be read.
  bool dayCheck();
  // Grand total, COO and status; false when the grand total cannot be read.
  bool readTotals();
  bool saveDay();
  bool readPaymentNames();
  bool readTotaliserNames();
  std::optional<double> subtotal();
  std::optional<std::uint32_t> readCoo();
  // The printer payment index of a host modality and subtype.
  unsigned paymentIndex(std::int32_t modality, std::int32_t subModality) const;
  // A command that prints; when the exchange went silent, `ran` tells from
  // the printer whether it ran all the same. True when it ran.
  bool document(std::uint8_t command, std::string_view params, std::uint32_t timeoutMs,
                const std::function<bool()>& ran);
  // A host request refused before any I/O.
  std::int32_t refuse(const char* why);
  std::int32_t dayClosed();
  // The information list of dialog 5.
  void fillInfo(platform::DialogWindow& dialog);
  bool searchPrinter(platform::DialogWindow& dialog);
  void infoButton(platform::DialogWindow& dialog);

  // Settings.
  bool gaveta_ = false;
  bool gavetaInvertida_ = false;
  std::uint32_t modPadrao_ = 1;
  bool usarApenasPadrao_ = false;
  bool forcaAbertura_ = false;
  bool testaDsr_ = true;
  bool imprimeCheque_ = false;
  bool mapeiaModalidade_ = false;
  std::array<std::int32_t, kMappingEntries> mapeamento_{};
  std::array<std::int32_t, kMappingEntries> mapeamentoEcf_{};

  // Day state.
  DayState day_;

  Link link_;
  PrintLine line_;
  double grandTotal_ = 0;
  std::uint32_t coo_ = 0;
  std::int32_t itemCount_ = 0;
  double lastItemTotal_ = 0;
  std::string cpf_;
  std::int32_t lastDocument_ = kLastNone;
  unsigned firstPaymentIndex_ = 0;
  CloseProgress close_;
  bool namesHeld_ = false;
  std::array<std::string, kPaymentNames> paymentNames_{};
  std::array<std::uint8_t, kPaymentNames> boundModality_{};
  std::array<std::uint8_t, kPaymentNames> boundSubtype_{};
  bool totalisersHeld_ = false;
  std::array<std::string, kTotaliserNames> totaliserNames_{};
  std::array<std::uint8_t, 33> rates_{};
  bool ratesHeld_ = false;
  bool bankTableReady_ = false;
  bool currencySent_ = false;
  std::string publicExponent_;
  std::string privateExponent_;
  std::string modulus_;
};

}  // namespace kx::ecfmp2550
