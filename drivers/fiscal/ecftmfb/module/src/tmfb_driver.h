// ecftmfb.d32: the Epson FB driver on the fiscal frame. The printer keeps
// the fiscal day; the driver keeps what a coupon needs between messages:
// the salesperson and consumer, the items sold, how far a close got, the
// payment kept for a linked receipt, the payment methods and the tax table.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "kx/ecftmfb/link.h"
#include "kx/fiscal/driver.h"
#include "kx/fiscal/host_records.h"
#include "kx/platform/string_table.h"

namespace kx::ecftmfb {

inline constexpr const char* kSection = "ecftmfb";
inline constexpr std::size_t kMappingRows = 30;
inline constexpr std::size_t kMethods = 19;
inline constexpr std::size_t kTaxEntries = 20;

// The printer's return codes and their texts.
extern const platform::StringTable kReturnCodeTexts;

// Status words.
inline constexpr std::uint16_t kFiscalDocument = 0x000F;
inline constexpr std::uint16_t kFiscalDayOpen = 0x0080;
inline constexpr std::uint16_t kFiscalIntervention = 0x1000;
inline constexpr std::uint16_t kPrinterPaper = 0x000F;
inline constexpr std::uint16_t kPrinterDrawer = 0x1000;
inline constexpr std::uint16_t kPrinterFault = 0x2000;

struct TaxEntry {
  std::string code;
  double rate = 0;
  double total = 0;
};

// How far the close of the open coupon got on the printer, so a retried
// close goes on from there and never gives a discount or payment twice.
struct CloseProgress {
  bool active = false;
  bool discountDone = false;
  std::size_t paymentsDone = 0;
  bool messageDone = false;
  bool consumerDone = false;
};

class TmFb final : public fiscal::FiscalDriver {
 public:
  TmFb();
  ~TmFb() override;

  std::int32_t initPrinter(fiscal::OpenPurpose purpose) override;
  void closingPort() override;
  std::int32_t printLine(const char* text, std::uint32_t flags) override;
  std::string errorText() override;

 protected:
  void readOwnSettings(const fiscal::ProfileSection& s) override;
  void writeOwnSettings(const fiscal::ProfileSection& s) override;
  void runtimeInfo(FISCAL_INFODRIVER& info) override;

  const platform::DialogTemplate& configTemplate() const override;
  const platform::DialogTemplate& aboutTemplate() const override;
  void configInit(platform::DialogWindow& dialog) override;
  void configReadBack(platform::DialogWindow& dialog) override;
  void configCommand(platform::DialogWindow& dialog, std::int32_t id,
                     std::int32_t notification) override;
  void configBeforeSearch(platform::DialogWindow& dialog) override { configReadBack(dialog); }

 private:
  // driver.cpp
  std::int32_t Abre(const FISCAL_DADOSPDV* dados) override;
  std::int32_t PreparaCheque(const FISCAL_CHEQUE* cheque) override;
  std::int32_t DefineOpcao(std::uint16_t option, DRVPARAM data) override;
  // messages_day.cpp
  std::int32_t Estado() override;
  std::int32_t TemPapel() override;
  std::int32_t AbreCaixa(std::int32_t flag) override;
  std::int32_t ReducaoZ(std::int32_t flag) override;
  std::int32_t LeituraX(std::int32_t flag) override;
  std::int32_t LeituraXSePronto(bool check) override;
  std::int32_t LeituraMF(const char* from, const char* to) override;
  std::int32_t EstadoDia() override;
  std::int32_t HorarioVerao(std::int32_t action) override;
  std::int32_t LeDataHora(REGTEMPO* out) override;
  std::int32_t Gaveta(std::uint16_t action) override;
  // messages_coupon.cpp
  std::int32_t AbreCupom(const FISCAL_CUPOM* coupon) override;
  std::int32_t CalculaItem(FISCAL_ITEM* item) override;
  std::int32_t VendeItem(FISCAL_ITEM* item) override;
  std::int32_t CancelaItem(double* out) override;
  std::int32_t CancelaItemNumero(const FISCAL_ITEM* item) override;
  std::int32_t CancelaCupom(double* out) override;
  std::int32_t FechaCupom(const FISCAL_VENDA* sale) override;
  std::int32_t closeSteps(const fiscal::Sale& sale, bool receipt);
  // messages_nonfiscal.cpp
  std::int32_t AbreNaoFiscal(std::int32_t kind) override;
  std::int32_t FechaNaoFiscal() override;
  std::int32_t AvancaLinhas(std::uint16_t lines, std::uint16_t mode) override;
  std::int32_t AbreRecebimento() override;
  std::int32_t ValorRecebimento(const void* record) override;
  std::int32_t FechaRecebimento(const FISCAL_VENDA* sale) override;
  // messages_misc.cpp
  std::int32_t LeRegistrador(const FISCAL_REGISTRADOR* reg) override;
  std::int32_t LeAliquota(std::uint16_t index, double* out) override;
  std::int32_t DefineAliquota(std::uint16_t percent) override;
  std::int32_t TextoErro(char* buffer, std::uint16_t size) override;

  // The printer.
  struct Status {
    std::uint16_t printer = 0;
    std::uint16_t fiscal = 0;
  };
  std::optional<Status> readStatus();
  std::int32_t ReadState();
  bool ReadPaymentMethods(bool defineCash);
  bool ReadTaxTable(bool cached);
  bool AppendLine(std::uint32_t flags, const char* text);
  bool printPending();
  bool replyKept(std::uint16_t command) const;
  // exec and execChecked on the printer link with the fields given.
  bool run(std::uint16_t command, std::uint16_t extension, std::uint32_t timeoutMs);
  FieldList& fields() { return link_.fields(); }
  std::string amountField(double value, int width, int decimals) const;
  std::int32_t printerMethod(std::int32_t modalidade, std::int32_t subModalidade) const;
  std::string taxCode(char aliquota) const;
  void setConsumer(const std::string& id, const std::string& name, const std::string& address);
  void forgetLinked() {
    linkedMethod_ = -1;
    linkedAmount_ = 0;
  }
  // After an exchange that failed on the line: did the printer take it?
  // The document state says for the commands that open or end one.
  bool documentIs(std::uint16_t documentBits);
  std::optional<double> paidSoFar();
  std::optional<double> subtotalNow();

  // Settings.
  bool gaveta_ = false;
  bool invertida_ = false;
  bool cheque_ = true;
  bool vendeEan_ = false;
  std::uint32_t timeOutRx_ = 30000;
  bool mapeia_ = false;
  std::array<std::int32_t, kMappingRows> mapeamento_{};
  std::array<std::int32_t, kMappingRows> mapeamentoEcf_{};
  bool semDesconto_ = false;

  Link link_;
  std::optional<Status> lastStatus_;

  // Payment methods and tax table.
  std::int32_t cashMethod_ = 0;
  std::array<bool, kMethods + 1> linked_{};
  std::array<TaxEntry, kTaxEntries> taxTable_{};
  bool taxTableRead_ = false;

  // The coupon.
  std::string salesperson_;
  std::string consumerId_, consumerName_, consumerAddress1_, consumerAddress2_;
  std::int32_t itemCount_ = 0;
  std::uint32_t lastItemNumber_ = 0;
  double lastItemTotal_ = 0;
  // The open coupon's subtotal as the driver sold it (cents), to learn
  // whether a discount whose reply was lost was taken.
  long long subtotalCents_ = 0;
  std::int32_t linkedMethod_ = -1;
  double linkedAmount_ = 0;
  CloseProgress close_;
  std::string pendingLine_;
  bool linePending_ = false;
};

}  // namespace kx::ecftmfb
