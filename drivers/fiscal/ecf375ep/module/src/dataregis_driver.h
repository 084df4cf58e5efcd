// ecf375ep.d32: the Dataregis 300-EP, 375-EP and DT-4000 driver on the
// fiscal frame. The frame answers the common messages; this class answers
// the fiscal day on the printer's command layer and keeps what the day
// needs between messages: the open coupon, how far a close got, the report
// left open, the prepared cheque and the day state.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "kx/ecf375ep/command_layer.h"
#include "kx/ecf375ep/protocol.h"
#include "kx/fiscal/cheque_layout.h"
#include "kx/fiscal/driver.h"
#include "kx/fiscal/host_records.h"

namespace kx::ecf375ep {

inline constexpr const char* kSection = "DataregisFiscal4";

// How far the close of the open coupon got on the printer, so a retry goes
// on from there and never pays twice.
struct CloseProgress {
  bool active = false;
  std::size_t paymentsDone = 0;
  double paid = 0;
  double discount = 0;
  bool unsurePayment = false;
  bool remainderSettled = false;
};

// The cheque kept by DrvFISCAL_PreparaCheque for DrvFISCAL_ImprimeCheque.
struct PreparedCheque {
  fiscal::ChequeLines layout;
  std::string amount;  // 14 digits
  std::string favorecido;
  std::string cidade;
  std::string date;  // DDMMYY
};

class Dataregis final : public fiscal::FiscalDriver {
 public:
  Dataregis();
  ~Dataregis() override;

  std::int32_t initPrinter(fiscal::OpenPurpose purpose) override;
  void closingPort() override;
  std::int32_t printLine(const char* text, std::uint32_t flags) override;
  std::string errorText() override;

 protected:
  void readOwnSettings(const fiscal::ProfileSection& s) override;
  void writeOwnSettings(const fiscal::ProfileSection& s) override;
  void readOwnDayState(const fiscal::ProfileSection& s) override;
  std::int32_t DefineOpcao(std::uint16_t option, DRVPARAM data) override;
  void runtimeInfo(FISCAL_INFODRIVER& info) override;
  void identificationEvent(FISCAL_EVENTO& event) override;
  bool receiptsOff() const override { return tipoVinculado_ == 0; }

  const platform::DialogTemplate& configTemplate() const override;
  const platform::DialogTemplate& aboutTemplate() const override;
  void configInit(platform::DialogWindow& dialog) override;
  void configReadBack(platform::DialogWindow& dialog) override;
  void configCommand(platform::DialogWindow& dialog, std::int32_t id,
                     std::int32_t notification) override;
  void configBeforeSearch(platform::DialogWindow& dialog) override { configReadBack(dialog); }
  void searchPort(platform::DialogWindow& dialog);

 private:
  // Messages (messages_*.cpp).
  std::int32_t Estado() override;
  std::int32_t TemPapel() override { return 1; }
  std::int32_t Reservado117() override;
  std::int32_t AbreCaixa(std::int32_t leaveOpen) override;
  std::int32_t ReducaoZ(std::int32_t leaveOpen) override;
  std::int32_t LeituraX(std::int32_t leaveOpen) override;
  std::int32_t LeituraXSePronto(bool check) override;
  std::int32_t LeituraMF(const char* start, const char* end) override;
  std::int32_t EstadoDia() override;
  std::int32_t AbreCupom(const FISCAL_CUPOM* coupon) override;
  std::int32_t VendeItem(FISCAL_ITEM* item) override;
  std::int32_t CalculaItem(FISCAL_ITEM* item) override;
  std::int32_t CancelaItem(double* out) override;
  std::int32_t CancelaItemNumero(const FISCAL_ITEM* item) override;
  std::int32_t CancelaCupom(double* out) override;
  std::int32_t FechaCupom(const FISCAL_VENDA* sale) override;
  std::int32_t AbreNaoFiscal(std::int32_t kind) override;
  std::int32_t FechaNaoFiscal() override;
  std::int32_t AvancaLinhas(std::uint16_t lines, std::uint16_t mode) override;
  std::int32_t ImprimeTexto(const char* text, std::uint32_t flags) override;
  std::int32_t Gaveta(std::uint16_t mode) override;
  std::int32_t LeRegistrador(const FISCAL_REGISTRADOR* reg) override;
  std::int32_t LeAliquota(std::uint16_t index, double* out) override;
  std::int32_t PreparaCheque(const FISCAL_CHEQUE* cheque) override;
  std::int32_t ImprimeCheque(const FISCAL_CHEQUE* cheque) override;
  std::int32_t ExpulsaDocumento() override;
  std::int32_t HorarioVerao(std::int32_t mode) override;
  std::int32_t LeDataHora(REGTEMPO* out) override;

  // Helpers.
  bool saveDay(bool open);
  void closeOpenReport();
  std::int32_t clearReportMark();
  bool sendPendingText();
  bool printEndedLine(std::string_view text);
  void forgetCoupon();
  // Whether the printer holds an item or payment sent without an answer:
  // the open coupon's total from 'C' against what the driver counted.
  std::optional<double> printerSubtotal();
  // Whether the payment the close is at was taken: the printer's state and
  // what is left to pay. Nothing when the printer cannot tell.
  std::optional<bool> paymentTaken(double amount, double discount);

  // Events (events.cpp).
  void eventOpening();
  void eventsReduction();
  void eventReduced();
  void eventDocument(std::int32_t kind);
  void eventCouponOpened();
  void eventItem(const fiscal::Item& item, const ItemLine& line, bool cancelled);
  void eventPayment(const fiscal::Payment& payment);
  void stampCoupon(FISCAL_EVENTO& event, std::int32_t tipo);

  // Settings.
  bool gaveta_ = false;
  bool cheque_ = true;
  bool usaEan_ = true;
  bool naoCancelarFracao_ = true;
  std::uint16_t tipoVinculado_ = 1;
  std::uint16_t tituloVinculado_ = 1;
  std::uint16_t modalidadeVinculado_ = 1;
  std::string grandeTotalInicial_ = "0.00";
  std::uint32_t nOrdemInicial_ = 0;
  std::string abertura_;

  Settings settings_;
  Protocol protocol_;
  CommandLayer layer_;

  // The open coupon.
  std::int32_t itemCount_ = 0;
  double runningTotal_ = 0;
  double lastItemTotal_ = 0;
  bool couponOpen_ = false;
  std::string cpf_;
  CloseProgress close_;
  // The item line of a sale whose answer was lost and whose fate the
  // printer could not tell.
  std::string unsureItem_;
  // A cancellation of the last item whose answer was lost.
  bool unsureCancel_ = false;
  FISCAL_EVENTO closeEvent_{};
  FISCAL_EVENTO couponHeader_{};

  // Reports and text.
  std::int32_t reportMark_ = 0;
  char textCommand_ = 0;
  std::string pendingText_;

  std::optional<PreparedCheque> prepared_;
};

}  // namespace kx::ecf375ep
