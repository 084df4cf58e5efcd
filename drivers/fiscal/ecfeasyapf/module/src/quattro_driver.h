// ecfeasyapf.d32: the Quattro Easy APF driver on the fiscal frame. The
// printer speaks the Sweda family's "ESC ." protocol; this driver uses the
// same exchange and command layer with the Quattro's rows of their tables
// (wire behaviour, field positions) and answers the fiscal day with the
// Quattro's own rules.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "kx/ecfifs7000/command_layer.h"
#include "kx/ecfifs7000/coupon_items.h"
#include "kx/ecfifs7000/driver_link.h"
#include "kx/ecfifs7000/family_driver.h"
#include "kx/ecfifs7000/protocol.h"
#include "kx/fiscal/driver.h"
#include "kx/fiscal/host_records.h"
#include "kx/fiscal/printer_buttons.h"

namespace kx::ecfeasyapf {

using ecfifs7000::CloseProgress;
using ecfifs7000::CommandLayer;
using ecfifs7000::CouponItems;
using ecfifs7000::Protocol;

inline constexpr const char* kSection = "Quattro V01.02";
inline constexpr std::size_t kProfileSlots = 15;

class Quattro final : public ecfifs7000::FamilyDriver, public ecfifs7000::DayLink {
 public:
  Quattro();
  ~Quattro() override;

  std::int32_t initPrinter(fiscal::OpenPurpose purpose) override;
  std::int32_t printLine(const char* text, std::uint32_t flags) override;
  std::string errorText() override;

  // DayLink
  bool terminalAberto() const override { return FiscalDriver::terminalAberto(); }
  void setTerminalAberto(bool open) override { saveDay(open); }
  bool receiving() const override { return false; }
  double firstDocument() const override { return nOrdemInicial_; }  // and DriverLink
  bool couponOpen() const override { return cupomAberto_; }

  // DriverLink
  Protocol& protocol() override { return protocol_; }
  CommandLayer& layer() override { return layer_; }
  CouponItems& items() override { return items_; }
  fiscal::MemoryDates& memoryDates() override { return memoryDates_; }
  // The tax table: the profile's when it holds a rate, else the printer's.
  bool taxSlot(std::size_t slot, ecfifs7000::TaxSlot* out) override;
  // The first 6 characters of the printer's text 03.
  std::string serialNumber() override;
  // The printer's serial number, version, document flags and counter.
  void moreInfo(const ecfifs7000::InfoLine& line) override;

 protected:
  void readOwnSettings(const fiscal::ProfileSection& s) override;
  void writeOwnSettings(const fiscal::ProfileSection& s) override;
  void readOwnDayState(const fiscal::ProfileSection& s) override;
  void runtimeInfo(FISCAL_INFODRIVER& info) override;

  const platform::DialogTemplate& configTemplate() const override;
  const platform::DialogTemplate& aboutTemplate() const override;

 private:
  // Not offered by this printer's driver.
  std::int32_t DefineOpcao(std::uint16_t, DRVPARAM) override { return 0; }
  std::int32_t AbreCaixa(std::int32_t leaveOpen) override;
  std::int32_t LeituraX(std::int32_t leaveOpen) override;
  std::int32_t ReducaoZ(std::int32_t leaveOpen) override;
  std::int32_t AbreCupom(const FISCAL_CUPOM* coupon) override;
  std::int32_t VendeItem(FISCAL_ITEM* item) override;
  std::int32_t CancelaCupom(double* out) override;
  std::int32_t FechaCupom(const FISCAL_VENDA* sale) override;
  std::int32_t TemPapel() override;
  std::int32_t LeituraXSePronto(bool check) override;
  std::int32_t AbreNaoFiscal(std::int32_t kind) override;
  std::int32_t FechaNaoFiscal() override;
  std::int32_t AvancaLinhas(std::uint16_t lines, std::uint16_t mode) override;
  std::int32_t Gaveta(std::uint16_t open) override;
  std::int32_t EstadoDia() override;

  // Ends a report or non-fiscal document the printer still holds open.
  void closePending(bool force);
  bool saveDay(bool open);
  // The failure of a document command: no answer at all, or refused.
  std::int32_t failure() const;

  void configInit(platform::DialogWindow& dialog) override;
  void configReadBack(platform::DialogWindow& dialog) override;
  void configCommand(platform::DialogWindow& dialog, std::int32_t id,
                     std::int32_t notification) override;

  // Settings.
  bool gaveta_ = false;
  bool invertida_ = false;
  bool cheque_ = true;
  bool testarPapel_ = true;
  bool vendeEan_ = false;
  bool descricaoDetalhada_ = true;
  bool usaPesoDescricao_ = false;
  std::array<ecfifs7000::TaxSlot, kProfileSlots> profileRates_{};
  bool profileTable_ = false;
  ecfifs7000::Settings settings_;

  // Day state.
  double nOrdemInicial_ = 0;
  bool cupomAberto_ = false;

  Protocol protocol_;
  CommandLayer layer_;

  CouponItems items_;
  std::optional<CloseProgress> close_;
  std::int32_t linkedContext_ = 0;
  std::uint32_t firstPaymentCode_ = 0;
  std::string salesperson_;
  std::string pendingLine_;
  char model_ = 0;
  bool firmware2_ = false;
  fiscal::MemoryDates memoryDates_;
};

}  // namespace kx::ecfeasyapf

namespace kx::ecfeasyapf {
// The first and second line of an item's description when it is split.
std::pair<std::string, std::string> SplitDescription(const std::string& text);
}  // namespace kx::ecfeasyapf
