// ecffs600.d32: the Daruma FS-600/2100 driver on the fiscal frame. The frame
// answers the common messages; this class answers the fiscal day, cash
// supply and withdrawal on the printer's commands, and keeps what the day
// needs between messages: the consumer block, the open coupon and how far
// its close got, the payment kept for the linked receipt and the day state.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "kx/daruma/daruma_driver.h"
#include "kx/daruma/shared.h"
#include "kx/ecffs600/commands.h"
#include "kx/ecffs600/link.h"
#include "kx/fiscal/driver.h"
#include "kx/fiscal/host_records.h"
#include "kx/fiscal/printer_buttons.h"
#include "kx/platform/string_table.h"

namespace kx::ecffs600 {

inline constexpr const char* kSection = "Daruma FS-600";
inline constexpr const char* kCaption = "Resposta Daruma";

extern const platform::StringTable kErrorTexts;

// How far the close of the open coupon got on the printer, so a retry goes
// on from there and never repeats what the printer took.
struct CloseProgress {
  bool active = false;
  std::uint32_t document = 0;
  bool totalled = false;
  std::size_t paymentsDone = 0;
  // The payment whose answer was lost: it may have been taken.
  std::size_t paymentInDoubt = SIZE_MAX;
};

class Fs600 final : public daruma::DarumaDriver {
 public:
  Fs600();
  ~Fs600() override;

  std::int32_t initPrinter(fiscal::OpenPurpose purpose) override;
  void closingPort() override;
  std::int32_t printLine(const char* text, std::uint32_t flags) override;
  std::string errorText() override;

 protected:
  void readOwnSettings(const fiscal::ProfileSection& s) override;
  std::int32_t onConfigure(std::uint32_t driverId, DRVPARAM parentWindow) override;
  void runtimeInfo(FISCAL_INFODRIVER& info) override;
  bool namePayment(const FISCAL_NOMEPAGAMENTO* name) override;

  const platform::DialogTemplate& configTemplate() const override;
  const platform::DialogTemplate& aboutTemplate() const override;
  void configInit(platform::DialogWindow& dialog) override;
  void configReadBack(platform::DialogWindow& dialog) override;
  void configCommand(platform::DialogWindow& dialog, std::int32_t id,
                     std::int32_t notification) override;
  void configBeforeSearch(platform::DialogWindow& dialog) override { configReadBack(dialog); }

 private:
  // Messages (messages_*.cpp).
  std::int32_t Operador(const char* code, const char* name) override;
  std::int32_t Estado() override;
  std::int32_t AvancaLinhas(std::uint16_t lines, std::uint16_t mode) override;
  std::int32_t LeAliquota(std::uint16_t index, double* out) override;
  std::int32_t DefineAliquota(std::uint16_t) override { return DRVRET_NAOSUPORTADO; }
  std::int32_t ConfiguraMessage(DRVPARAM parentWindow) override { return configure(parentWindow); }
  std::int32_t TemPapel() override;
  std::int32_t AbreCaixa(std::int32_t flag) override;
  std::int32_t ReducaoZ(std::int32_t flag) override;
  std::int32_t LeituraX(std::int32_t flag) override;
  std::int32_t LeituraXSePronto(bool check) override;
  std::int32_t LeituraMF(const char* start, const char* end) override;
  std::int32_t EstadoDia() override;
  std::int32_t AbreCupom(const FISCAL_CUPOM* coupon) override;
  std::int32_t VendeItem(FISCAL_ITEM* item) override;
  std::int32_t CancelaItem(double* out) override;
  std::int32_t CancelaItemNumero(const FISCAL_ITEM* item) override;
  std::int32_t CancelaCupom(double* out) override;
  std::int32_t FechaCupom(const FISCAL_VENDA* sale) override;
  std::int32_t AbreNaoFiscal(std::int32_t kind) override;
  std::int32_t FechaNaoFiscal() override;
  std::int32_t Gaveta(std::uint16_t mode) override;
  std::int32_t LeRegistrador(const FISCAL_REGISTRADOR* reg) override;
  std::int32_t HorarioVerao(std::int32_t mode) override;
  std::int32_t LeDataHora(REGTEMPO* out) override;
  std::int32_t CalculaItem(FISCAL_ITEM* item) override;
  std::int32_t Suprimento(const double* amount) override;
  std::int32_t Sangria(const FISCAL_SANGRIA* amounts) override;

  // The configuration entry, with the host's port left open.
  std::int32_t configure(DRVPARAM parentWindow);
  bool programNames();
  bool openNonFiscal(std::int32_t kind);
  std::optional<int> state();
  bool fillInfo(platform::DialogWindow& dialog);
  std::int32_t refuse(const char* why);
  // A register as a number, or nullopt.
  std::optional<long long> number(unsigned reg);
  // Did the printer run the command whose answer was lost? Read back from
  // the registers once the line is quiet again.
  bool documentOpen(long long kind);

  Link link_;
  Commands commands_;

  // The coupon.
  std::string salesperson_;
  std::string cpf_;
  std::string consumerName_;
  std::string consumerAddress_;
  std::int32_t itemCount_ = 0;
  double lastItemValue_ = 0;
  std::uint32_t coo_ = 0;
  // The open coupon's net total as the driver sold it, to confirm an item
  // whose answer was lost.
  double subtotal_ = 0;
  bool subtotalKnown_ = true;
  // An item whose answer never came and whose run the coupon's total could
  // not tell: settled before anything else goes into the coupon, so a retry
  // never sells it twice.
  struct UnsettledItem {
    std::string data;
    double total = 0;
  };
  std::optional<UnsettledItem> unsettled_;
  // 1: `again` is the unsettled item and the printer took it; 0: nothing
  // left in doubt (an item taken that the host sells no more is cancelled);
  // -1: the printer cannot tell yet.
  int settleItem(const std::string* again);
  int firstPaymentRegister_ = 0;
  double firstPaymentAmount_ = 0;
  CloseProgress close_;
  std::array<std::string, 5> paymentNames_;
  fiscal::MemoryDates memoryDates_;
};

}  // namespace kx::ecffs600
