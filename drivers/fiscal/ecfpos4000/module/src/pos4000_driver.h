// ecfpos4000.d32: the Itautec POS-4000 driver on the fiscal frame. The frame
// answers the common messages and the shared ones; this class answers the
// fiscal day on the printer's command layer and keeps what the day needs
// between messages: the open coupon, how far a close got, the pending report
// and the day state.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "kx/ecfpos4000/command_layer.h"
#include "kx/ecfpos4000/protocol.h"
#include "kx/fiscal/driver.h"
#include "kx/fiscal/host_records.h"
#include "kx/fiscal/host_text.h"

namespace kx::ecfpos4000 {

inline constexpr const char* kSection = "ItautecPOS4000 V1.00";
inline constexpr const char* kCaption = "Resposta Itautec";

// The registration of the item whose discount is still owed to the printer:
// the host's retry of the same item sends only the discount.
struct OwedDiscount {
  fiscal::Item item;
  double discount = 0;
};

// An item sale the printer may have taken: its answer or its status was
// lost. The host's retry of the same item sends the very same request
// first, before anything that could move the printer on, so a printer that
// took it sees a repeat.
struct UnsureSale {
  fiscal::Item item;
  Request request;
};

// How far the close of the open coupon or receipt got on the printer, so a
// retry goes on from there and never repeats what the printer took.
struct CloseProgress {
  bool active = false;
  bool receipt = false;
  bool discounted = false;
  bool totalled = false;
  std::size_t paymentsDone = 0;
  bool paymentsEnded = false;
  bool afterPayments = false;
  bool footerPrinted = false;
};

// The header the coupon's events share (Tipo 6, 7, 8, 9).
struct CouponHeader {
  std::int32_t counter = 0;
  REGDATA date{};
  REGHORA time{};
  char cpf[15] = {};
};

class Pos4000 final : public fiscal::FiscalDriver {
 public:
  Pos4000();
  ~Pos4000() override;

  std::int32_t initPrinter(fiscal::OpenPurpose purpose) override;
  void closingPort() override;
  std::int32_t printLine(const char* text, std::uint32_t flags) override;
  std::string errorText() override;

  // Used by the dialogs.
  CommandLayer& layer() { return layer_; }
  LayerSettings& layerSettings() { return layerSettings_; }
  ProtocolOptions& protocolOptions() { return options_; }
  bool& drawer() { return gaveta_; }
  bool& invertedSignal() { return sinalInvertido_; }
  int& version() { return versao_; }
  // Reads the information record; sets Versao from it.
  std::optional<InfoRecord> readInfo();
  // Releases a printer unused for more than 30 days (dialog 5).
  void releaseUnused(platform::DialogWindow& dialog);

 protected:
  void readOwnSettings(const fiscal::ProfileSection& s) override;
  void writeOwnSettings(const fiscal::ProfileSection& s) override;
  void readOwnDayState(const fiscal::ProfileSection& s) override;
  void keepBasicPayments();
  void beforeFiscalMessage(std::uint32_t message) override;
  std::int32_t Fecha() override;
  std::int32_t DefineOpcao(std::uint16_t option, DRVPARAM data) override;
  void runtimeInfo(FISCAL_INFODRIVER& info) override;
  void identificationEvent(FISCAL_EVENTO& event) override;
  bool receiptsOff() const override { return layerSettings_.opcVinculado[0] == 0; }

  const platform::DialogTemplate& configTemplate() const override;
  const platform::DialogTemplate& aboutTemplate() const override;
  void configInit(platform::DialogWindow& dialog) override;
  void configReadBack(platform::DialogWindow& dialog) override;
  void configCommand(platform::DialogWindow& dialog, std::int32_t id,
                     std::int32_t notification) override;
  void configBeforeSearch(platform::DialogWindow& dialog) override { configReadBack(dialog); }

 private:
  // Messages (messages_*.cpp).
  std::int32_t Estado() override;
  std::int32_t TemPapel() override;
  std::int32_t AbreCaixa(std::int32_t leaveOpen) override;
  std::int32_t ReducaoZ(std::int32_t leaveOpen) override;
  std::int32_t LeituraX(std::int32_t leaveOpen) override;
  std::int32_t LeituraXSePronto(bool check) override;
  std::int32_t LeituraMF(const char* start, const char* end) override;
  std::int32_t EstadoDia() override;

  std::int32_t AbreCupom(const FISCAL_CUPOM* coupon) override;
  std::int32_t VendeItem(FISCAL_ITEM* item) override;
  std::int32_t CancelaItem(double* out) override;
  std::int32_t CancelaItemNumero(const FISCAL_ITEM* item) override;
  std::int32_t CancelaCupom(double* out) override;
  std::int32_t FechaCupom(const FISCAL_VENDA* sale) override;
  std::int32_t FechaRecebimento(const FISCAL_VENDA* sale) override;
  std::int32_t closeSale(const FISCAL_VENDA* sale, bool receipt);
  std::int32_t DescontoItem(const FISCAL_ITEM* item) override;

  std::int32_t AbreNaoFiscal(std::int32_t kind) override;
  std::int32_t FechaNaoFiscal() override;
  std::int32_t AvancaLinhas(std::uint16_t lines, std::uint16_t mode) override;
  std::int32_t AbreRecebimento() override;
  std::int32_t ValorRecebimento(const void* record) override;

  std::int32_t Gaveta(std::uint16_t mode) override;
  std::int32_t LeRegistrador(const FISCAL_REGISTRADOR* reg) override;
  std::int32_t LeAliquota(std::uint16_t index, double* out) override;
  std::int32_t PreparaCheque(const FISCAL_CHEQUE* cheque) override;
  std::int32_t ImprimeCheque(const FISCAL_CHEQUE* cheque) override;
  std::int32_t ExpulsaDocumento() override;
  std::int32_t HorarioVerao(std::int32_t mode) override;
  std::int32_t LeDataHora(REGTEMPO* out) override;
  std::int32_t ImprimeIdentificacao(double* out) override;
  std::int32_t DefineAliquota(std::uint16_t percentTimes100) override;

  // Day state (messages_day.cpp), the identity (driver.cpp) and events (events.cpp).
  bool saveDay(bool open);
  int docState(bool fix);
  void refreshIdentity();
  bool printerClock(REGDATA* date, REGHORA* time);
  std::int32_t documentCounter();
  void eventOpening();
  void eventsReduction();
  void eventDocument(std::int32_t kind);
  void eventItem(const fiscal::Item& item, std::int32_t number, double computedTotal,
                 bool cancelled);
  void eventItemDiscount(std::uint16_t number, double discount);
  void eventCouponOpened();
  void eventCouponClosed(double gross, double discount, bool cancelled);
  void eventPayment(const fiscal::Payment& payment);

  // The end of a coupon or receipt after its payments (messages_coupon.cpp).
  std::int32_t finishClose();
  // The command 193 that sells this item.
  std::optional<Request> saleRequest(const fiscal::Item& item);
  void forgetCoupon();
  bool taken(ExecResult r) const { return r != ExecResult::kFailed; }

  // Settings beyond the command layer's.
  bool gaveta_ = false;
  bool sinalInvertido_ = false;
  int versao_ = 100;

  ProtocolOptions options_;
  Protocol protocol_;
  LayerSettings layerSettings_;
  Identity identity_;
  DayState day_;
  CommandLayer layer_;

  std::uint32_t nOrdemInicial_ = 0;

  // The open coupon.
  std::int32_t itemCount_ = 0;
  double lastItemTotal_ = 0;
  double lastItemDiscount_ = 0;
  bool lastItemKept_ = false;
  double lastCancelled_ = 0;
  std::string cpf_;
  std::string salesperson_;
  CouponHeader header_;
  std::optional<OwedDiscount> owedDiscount_;
  std::optional<UnsureSale> unsureSale_;
  CloseProgress close_;
  FISCAL_EVENTO closeEvent_{};
  std::optional<InfoRecord> info_;
};

}  // namespace kx::ecfpos4000
