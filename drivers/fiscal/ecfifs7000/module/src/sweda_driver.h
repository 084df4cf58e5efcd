// ecfifs7000.d32: the Sweda IFS-7000 / IFS-9000 driver on the fiscal frame.
// The frame answers the common messages; this class answers the fiscal day
// on the "ESC ." command layer and keeps what the day needs between
// messages: the open coupon, how far a close got and the day state.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "kx/ecfifs7000/command_layer.h"
#include "kx/ecfifs7000/coupon_items.h"
#include "kx/ecfifs7000/driver_link.h"
#include "kx/ecfifs7000/family_driver.h"
#include "kx/ecfifs7000/protocol.h"
#include "kx/ecfifs7000/shared_routines.h"
#include "kx/fiscal/driver.h"
#include "kx/fiscal/host_records.h"
#include "kx/fiscal/printer_buttons.h"
#include "kx/kxaux/dates.h"

namespace kx::ecfifs7000 {

inline constexpr const char* kSection = "SwedaIF7000v1.00";

// Where a receipt linked to a document goes next (the context a closed
// coupon leaves for the next non-fiscal receipt).
inline constexpr std::int32_t kReadingOpen = -1;
inline constexpr std::int32_t kReductionOpen = -2;

class Sweda final : public FamilyDriver, public DayLink {
 public:
  Sweda();
  ~Sweda() override;

  std::int32_t initPrinter(fiscal::OpenPurpose purpose) override;
  std::int32_t printLine(const char* text, std::uint32_t flags) override;
  std::string errorText() override;

  // DayLink
  bool terminalAberto() const override { return FiscalDriver::terminalAberto(); }
  void setTerminalAberto(bool open) override { saveDay(open); }
  bool receiving() const override { return receiving_; }
  double firstDocument() const override { return nOrdemInicial_; }  // and DriverLink

  // DriverLink
  Protocol& protocol() override { return protocol_; }
  CommandLayer& layer() override { return layer_; }
  CouponItems& items() override { return items_; }
  fiscal::MemoryDates& memoryDates() override { return memoryDates_; }
  bool taxSlot(std::size_t slot, TaxSlot* out) override;

 protected:
  void readOwnSettings(const fiscal::ProfileSection& s) override;
  void writeOwnSettings(const fiscal::ProfileSection& s) override;
  void readOwnDayState(const fiscal::ProfileSection& s) override;
  void runtimeInfo(FISCAL_INFODRIVER& info) override;
  bool receiptsOff() const override { return tipoVinculado_ == 0; }

  const platform::DialogTemplate& configTemplate() const override;
  const platform::DialogTemplate& aboutTemplate() const override;

 private:
  // Messages (messages_*.cpp).
  std::int32_t Abre(const FISCAL_DADOSPDV* dados) override;
  std::int32_t CalculaItem(FISCAL_ITEM* item) override;
  std::int32_t AbreCaixa(std::int32_t leaveOpen) override;
  std::int32_t LeituraX(std::int32_t leaveOpen) override;
  std::int32_t ReducaoZ(std::int32_t leaveOpen) override;
  std::int32_t AbreCupom(const FISCAL_CUPOM* coupon) override;
  std::int32_t VendeItem(FISCAL_ITEM* item) override;
  std::int32_t CancelaCupom(double* out) override;
  std::int32_t FechaCupom(const FISCAL_VENDA* sale) override;
  std::int32_t TemPapel() override;
  std::int32_t LeituraXSePronto(bool check) override;
  std::int32_t DefineAliquota(std::uint16_t percent) override;
  std::int32_t AbreRecebimento() override;
  std::int32_t ValorRecebimento(const void* record) override;
  std::int32_t FechaRecebimento(const FISCAL_VENDA* sale) override;
  std::int32_t AbreNaoFiscal(std::int32_t kind) override;
  std::int32_t FechaNaoFiscal() override;
  std::int32_t AvancaLinhas(std::uint16_t lines, std::uint16_t mode) override;
  std::int32_t Gaveta(std::uint16_t open) override;
  std::int32_t EstadoDia() override;
  std::int32_t HorarioVerao(std::int32_t mode) override;
  std::int32_t LeDataHora(REGTEMPO* out) override;
  std::int32_t PreparaCheque(const FISCAL_CHEQUE* cheque) override;
  std::int32_t ImprimeCheque(const FISCAL_CHEQUE* cheque) override;
  std::int32_t ExpulsaDocumento() override;

  // The close of a coupon (receipt false) or of a receipt of payment.
  std::int32_t closeSale(const fiscal::Sale& sale, bool receipt);
  std::int32_t openNonLinked();
  std::int32_t linkedReceipt();
  // Ends a non-fiscal document or report the printer still holds open; the
  // context a closed coupon left goes with it.
  void closePending(bool force);
  // Command 09's identification line for the store and `who`.
  bool identificationLine(unsigned kind, const std::string& who, const char* extra, bool checked);

  bool saveDay(bool open);

  // Dialogs (dialogs.cpp).
  void configInit(platform::DialogWindow& dialog) override;
  void configReadBack(platform::DialogWindow& dialog) override;
  void configCommand(platform::DialogWindow& dialog, std::int32_t id,
                     std::int32_t notification) override;

  // Settings.
  bool gaveta_ = false;
  bool cheque_ = true;
  bool testarPapel_ = true;
  bool vendeEan_ = false;
  bool semDesconto_ = false;
  bool modelo9000_ = false;
  bool invertida_ = false;
  bool modelo9002_ = false;
  bool modeloV1A_ = false;
  std::uint16_t tipoVinculado_ = 1;
  std::uint16_t tituloVinculado_ = 1;
  std::uint16_t modalidadeVinculado_ = 1;
  PaymentMap paymentMap_;
  Settings settings_;
  double nOrdemInicial_ = 0;

  Protocol protocol_;
  CommandLayer layer_;

  // The open coupon.
  CouponItems items_;
  bool receiving_ = false;
  std::optional<CloseProgress> close_;
  std::int32_t linkedContext_ = 0;
  std::uint32_t firstPaymentCode_ = 0;
  std::string salesperson_;
  double receiptAmount_ = 0;
  std::string receiptText_;
  bool chequeReady_ = false;
  std::uint32_t chequeBank_ = 0;
  char model_ = 0;
  fiscal::MemoryDates memoryDates_;
};

}  // namespace kx::ecfifs7000
