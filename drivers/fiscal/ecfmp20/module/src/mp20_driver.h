// ecfmp20.d32: the Bematech MP-20 FI II and MP-40 FI II on the fiscal frame.
// The link and the print line are ecfmp2550's, in this printer's dialect;
// this class answers the fiscal day on the older command set and keeps the
// day state, the open coupon's close and the last document.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "kx/ecfmp2550/day_state.h"
#include "kx/ecfmp2550/link.h"
#include "kx/ecfmp2550/print_line.h"
#include "kx/fiscal/driver.h"
#include "kx/fiscal/host_records.h"

namespace kx::ecfmp20 {

using ecfmp2550::Link;
using ecfmp2550::PrintLine;

inline constexpr const char* kSection = "BematechFiscal";
inline constexpr std::size_t kNamedForms = 4;  // forms 2 to 5

enum : std::uint8_t {
  kCmdOpenCoupon = 0,
  kCmdReduction = 5,
  kCmdReadingX = 6,
  kCmdDefineRate = 7,
  kCmdMemoryReading = 8,
  kCmdSellItem = 9,
  kCmdCouponDiscount = 10,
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
  kCmdAfterOpening = 39,
  kCmdChequeStation = 62,
  kCmdLinked = 66,
  kCmdOnOpen = 70,
  kCmdPayment = 72,
  kCmdPaymentNames = 73,
};

enum : std::uint8_t {
  kVarSerial = 0,
  kVarVersion = 1,
  kVarGrandTotal = 3,
  kVarCoo = 6,
  kVarCrz = 9,
  kVarCounter10 = 10,
  kVarEcfNumber = 14,
  kVarFlags = 17,
  kVarIntervention = 20,
  kVarClock = 23,
  kVarLastReduction = 26,
  kVarMovement = 27,
};

inline constexpr std::uint8_t kFlagDaylight = 0x04;
inline constexpr std::uint8_t kFlagReduced = 0x08;

enum : std::int32_t { kLastNone = 0, kLastCoupon = 1, kLastReadingX = -1, kLastReduced = -2 };

// How far the close of the open coupon got on the printer: a retry goes on
// after the payments the printer took and never pays them again.
struct CloseProgress {
  bool active = false;
  std::uint32_t coo = 0;
  bool started = false;
  bool toPayKnown = false;
  double toPay = 0;  // the subtotal once the closing started
  std::size_t paymentsDone = 0;
  double paid = 0;  // the payments the printer took
  unsigned firstIndex = 0;
};

class Mp20 final : public fiscal::FiscalDriver {
 public:
  Mp20();
  ~Mp20() override;

  std::int32_t initPrinter(fiscal::OpenPurpose purpose) override;
  void closingPort() override;
  std::int32_t printLine(const char* text, std::uint32_t flags) override;
  std::string errorText() override;

 protected:
  void readOwnSettings(const fiscal::ProfileSection& s) override;
  void writeOwnSettings(const fiscal::ProfileSection& s) override;
  void readOwnDayState(const fiscal::ProfileSection& s) override;
  void beforeFiscalMessage(std::uint32_t message) override;
  void runtimeInfo(FISCAL_INFODRIVER& info) override;
  bool namePayment(const FISCAL_NOMEPAGAMENTO* name) override;
  const platform::DialogTemplate& configTemplate() const override;
  const platform::DialogTemplate& aboutTemplate() const override;
  void configInit(platform::DialogWindow& dialog) override;
  void configReadBack(platform::DialogWindow& dialog) override;
  void configCommand(platform::DialogWindow& dialog, std::int32_t id,
                     std::int32_t notification) override;

 public:
  std::int32_t Estado() override;
  std::int32_t TemPapel() override;
  std::int32_t EstadoDia() override;
  std::int32_t AbreCaixa(std::int32_t flag) override;
  std::int32_t ReducaoZ(std::int32_t flag) override;
  std::int32_t LeituraX(std::int32_t flag) override;
  std::int32_t LeituraXSePronto(bool check) override;
  std::int32_t AbreCupom(const FISCAL_CUPOM* coupon) override;
  std::int32_t VendeItem(FISCAL_ITEM* item) override;
  std::int32_t CancelaItem(double* out) override;
  std::int32_t CancelaItemNumero(const FISCAL_ITEM* item) override;
  std::int32_t CancelaCupom(double* out) override;
  std::int32_t FechaCupom(const FISCAL_VENDA* sale) override;
  std::int32_t AbreNaoFiscal(std::int32_t kind) override;
  std::int32_t FechaNaoFiscal() override;
  std::int32_t ImprimeTexto(const char* text, std::uint32_t flags) override;
  std::int32_t ImprimeValor(const double* value, std::uint32_t flags) override;
  std::int32_t LeRegistrador(const FISCAL_REGISTRADOR* reg) override;
  std::int32_t DefineAliquota(std::uint16_t rate) override;
  std::int32_t Caixa(bool supply, double amount);
  std::int32_t Suprimento(const double* amount) override;
  std::int32_t Sangria(const FISCAL_SANGRIA* record) override;
  std::int32_t TotaisDia(std::uint8_t* record) override;
  std::int32_t PreparaCheque(const FISCAL_CHEQUE* cheque) override;
  std::int32_t ImprimeCheque(const FISCAL_CHEQUE* cheque) override;
  std::int32_t ExpulsaDocumento() override;
  std::int32_t Gaveta(std::uint16_t mode) override;
  std::int32_t LeituraMF(const char* start, const char* end) override;
  std::int32_t LeAliquota(std::uint16_t index, double* out) override;
  std::int32_t HorarioVerao(std::int32_t mode) override;
  std::int32_t LeDataHora(REGTEMPO* record) override;
  std::int32_t AvancaLinhas(std::uint16_t count, std::uint16_t kind) override;

  // ESC 19: false only when nothing answered.
  bool readStatus();
  bool dayCheck();
  // The information list of dialog 5.
  void fillInfo(platform::DialogWindow& dialog);
  bool readTotals();
  bool saveDay();
  std::optional<double> subtotal();
  std::optional<std::uint32_t> readCoo();
  // A command that prints, then the ready wait. When the exchange went
  // silent, `ran` asks the printer whether it ran all the same.
  bool document(std::uint8_t command, std::string_view params, std::uint32_t timeoutMs,
                const std::function<bool()>& ran = {});
  bool sellItem(const fiscal::Item& item);
  bool openLinked(unsigned form);
  std::string formName(unsigned form) const;
  std::int32_t refuse(const char* why);

  // Settings.
  bool gaveta_ = false;
  bool forcaAbertura_ = false;
  bool testaDsr_ = true;
  bool imprimeCheque_ = false;
  bool gerarTrace_ = false;
  std::int32_t tipoVinculado_ = 1;
  std::int32_t tituloVinculado_ = 1;
  std::array<std::string, kNamedForms> formNames_{};

  // Day state.
  ecfmp2550::DayState day_;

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
  bool currencySent_ = false;
  std::array<std::uint8_t, 33> rates_{};
  bool ratesHeld_ = false;
};

// The 13 layout bytes sent with a cheque, from the host's layout (24 bytes);
// nothing when a position falls outside what a byte holds.
std::optional<std::array<std::uint8_t, 13>> ChequeLayout(const std::uint8_t* layout);

}  // namespace kx::ecfmp20
