// ecffs345.d32: the Daruma FS-345 driver on the fiscal frame. The frame
// answers the common messages; this class answers the fiscal day on the
// printer's commands and keeps what the day needs between messages: the
// open coupon, how far its close got, the linked-receipt context and the
// day state.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "kx/daruma/daruma_driver.h"
#include "kx/daruma/shared.h"
#include "kx/ecffs345/commands.h"
#include "kx/ecffs345/link.h"
#include "kx/fiscal/driver.h"
#include "kx/fiscal/host_records.h"
#include "kx/fiscal/printer_buttons.h"
#include "kx/platform/string_table.h"

namespace kx::ecffs345 {

inline constexpr const char* kSection = "Daruma FS-345";
inline constexpr const char* kCaption = "Resposta Daruma";

extern const platform::StringTable kErrorTexts;

// The linked-receipt context.
enum : std::int32_t { kContextNone = 0, kContextReadingX = -1, kContextReduced = -2 };

// How far the close of the open coupon got on the printer, so a retry goes
// on from there and never repeats what the printer took.
struct CloseProgress {
  bool active = false;
  std::uint32_t documentNumber = 0;
  bool totalled = false;
  std::size_t paymentsDone = 0;
  // The amount due once the next payment is taken, when its answer never
  // came and the printer could not say: the retry asks before it pays.
  std::optional<double> dueIfPaid;
};

class Fs345 final : public daruma::DarumaDriver {
 public:
  Fs345();
  ~Fs345() override;

  std::int32_t initPrinter(fiscal::OpenPurpose purpose) override;
  void closingPort() override;
  std::int32_t printLine(const char* text, std::uint32_t flags) override;
  std::string errorText() override;

  Commands& commands() { return commands_; }
  Link& link() { return link_; }

 protected:
  void readOwnSettings(const fiscal::ProfileSection& s) override;
  void runtimeInfo(FISCAL_INFODRIVER& info) override;
  bool namePayment(const FISCAL_NOMEPAGAMENTO* name) override;
  bool receiptsOff() const override { return settings_.tipoVinculado == 0; }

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
  std::int32_t Fecha() override;
  std::int32_t TextoErro(char* buffer, std::uint16_t size) override;
  std::int32_t AvancaLinhas(std::uint16_t lines, std::uint16_t mode) override;
  std::int32_t TemPapel() override;
  std::int32_t AbreCaixa(std::int32_t flag) override;
  std::int32_t ReducaoZ(std::int32_t flag) override;
  std::int32_t LeituraX(std::int32_t keepOpen) override;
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
  std::int32_t LeAliquota(std::uint16_t index, double* out) override;
  std::int32_t HorarioVerao(std::int32_t mode) override;
  std::int32_t LeDataHora(REGTEMPO* out) override;
  std::int32_t CalculaItem(FISCAL_ITEM* item) override;

  // The information list of dialog 5; false when the printer does not answer.
  bool fillInfo(platform::DialogWindow& dialog);
  // A host request refused before any I/O.
  std::int32_t refuse(const char* why);
  // Did the printer run the document-changing command whose answer was
  // lost? Read back from the coupon answer.
  bool itemTaken(std::size_t itemsBefore, double subtotalBefore);
  bool printingSkipped() const {
    return settings_.tipoVinculado == 0 || context_ == kContextReduced;
  }

  Link link_;
  Commands commands_;

  // The open coupon.
  std::string cpf_;
  std::string salesperson_;
  std::int32_t itemCount_ = 0;
  double lastItemValue_ = 0;
  // The open coupon's subtotal as the driver sold it, to settle an item
  // whose answer was lost without asking the printer before every item;
  // unknown after a cancellation whose value the driver does not know.
  std::optional<double> subtotal_;
  // An item whose answer never came and whose run the subtotal could not
  // tell: settled before anything else goes into the coupon, so a retry
  // never sells it twice.
  struct UnsettledItem {
    std::string data;
    double total = 0;
    double before = 0;  // the subtotal before it
  };
  std::optional<UnsettledItem> unsettled_;
  // 1: `again` is the unsettled item and the printer took it; 0: nothing
  // left in doubt (an item taken that the host sells no more is cancelled);
  // -1: the printer cannot tell yet.
  int settleItem(const std::string* again);
  char firstPaymentLetter_ = 0;
  double firstPaymentAmount_ = 0;
  std::int32_t context_ = kContextNone;
  CloseProgress close_;
  std::array<std::string, 5> paymentNames_;
  fiscal::MemoryDates memoryDates_;
};

}  // namespace kx::ecffs345
