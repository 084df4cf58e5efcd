// ecfst100.d32: the Sweda IF ST100/ST1000 driver on the fiscal frame. The
// frame answers the common messages; this class answers the fiscal day on
// the ST commands and keeps what the day needs between messages: the items
// of the open coupon, how far its close got and the day state.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "kx/ecfst100/link.h"
#include "kx/fiscal/driver.h"
#include "kx/fiscal/host_records.h"
#include "kx/platform/string_table.h"

namespace kx::ecfst100 {

inline constexpr const char* kSection = "SwedaST100";
inline constexpr std::size_t kMappingEntries = 30;
inline constexpr std::size_t kColumns = 56;
inline constexpr std::size_t kPendingMax = 99;
inline constexpr std::uint32_t kDefaultTimeoutRx = 30000;

extern const platform::StringTable kErrorTexts;

// How far the close of the open coupon got on the printer, so a retry goes
// on from there and never repeats what the printer took.
struct CloseProgress {
  bool active = false;
  std::uint32_t coo = 0;
  bool discounted = false;
  std::size_t paymentsDone = 0;
  bool identified = false;
};

class St100 final : public fiscal::FiscalDriver {
 public:
  St100();
  ~St100() override;

  std::int32_t initPrinter(fiscal::OpenPurpose purpose) override;
  void closingPort() override;
  std::int32_t printLine(const char* text, std::uint32_t flags) override;
  std::string errorText() override;

  // For the dialogs.
  Link& link() { return link_; }
  std::uint32_t timeoutRx() const { return timeoutRx_; }

 protected:
  void readOwnSettings(const fiscal::ProfileSection& s) override;
  void writeOwnSettings(const fiscal::ProfileSection& s) override;
  void readOwnDayState(const fiscal::ProfileSection& s) override;
  void runtimeInfo(FISCAL_INFODRIVER& info) override;

  const platform::DialogTemplate& configTemplate() const override;
  const platform::DialogTemplate& aboutTemplate() const override;
  void configInit(platform::DialogWindow& dialog) override;
  void configReadBack(platform::DialogWindow& dialog) override;
  void configCommand(platform::DialogWindow& dialog, std::int32_t id,
                     std::int32_t notification) override;
  void configBeforeSearch(platform::DialogWindow& dialog) override { configReadBack(dialog); }

 private:
  // Messages (messages_*.cpp).
  std::int32_t Abre(const FISCAL_DADOSPDV* dados) override;
  std::int32_t Estado() override { return ReadState(); }
  std::int32_t TemPapel() override;
  std::int32_t EstadoDia() override;
  std::int32_t AbreCaixa(std::int32_t flag) override;
  std::int32_t ReducaoZ(std::int32_t flag) override;
  std::int32_t LeituraX(std::int32_t flag) override;
  std::int32_t LeituraXSePronto(bool check) override;
  std::int32_t LeituraMF(const char* from, const char* to) override;
  std::int32_t AbreCupom(const FISCAL_CUPOM* coupon) override;
  std::int32_t CalculaItem(FISCAL_ITEM* item) override;
  std::int32_t VendeItem(FISCAL_ITEM* item) override;
  std::int32_t CancelaItem(double* out) override;
  std::int32_t CancelaItemNumero(const FISCAL_ITEM* item) override;
  std::int32_t CancelaCupom(double* out) override;
  std::int32_t FechaCupom(const FISCAL_VENDA* sale) override;
  std::int32_t ImprimeTexto(const char* text, std::uint32_t flags) override;
  std::int32_t AvancaLinhas(std::uint16_t count, std::uint16_t mode) override;
  std::int32_t AbreNaoFiscal(std::int32_t kind) override;
  std::int32_t FechaNaoFiscal() override;
  std::int32_t Gaveta(std::uint16_t mode) override;
  std::int32_t LeRegistrador(const FISCAL_REGISTRADOR* reg) override;
  std::int32_t LeAliquota(std::uint16_t index, double* out) override;
  std::int32_t DefineAliquota(std::uint16_t rate) override;
  std::int32_t HorarioVerao(std::int32_t mode) override;
  std::int32_t LeDataHora(REGTEMPO* out) override;
  std::int32_t PreparaCheque(const FISCAL_CHEQUE* cheque) override;
  std::int32_t ExpulsaDocumento() override;
  std::int32_t ImprimeCheque(const FISCAL_CHEQUE* cheque) override;
  std::int32_t AbreRecebimento() override;
  std::int32_t ValorRecebimento(const void* record) override;
  std::int32_t FechaRecebimento(const FISCAL_VENDA* sale) override;
  std::int32_t DescontoItem(const FISCAL_ITEM* item) override;
  std::int32_t ArquivoNFP(FISCAL_ARQNFP* record) override;

 public:
  // ReadState: the TERMINAL_* state, or -4.
  std::int32_t ReadState();
  // The report title and the receipt name, defined on the printer when
  // `define` and missing.
  bool ReadTitle(bool define);
  bool ReadReceiptName(bool define);
  // Opens the printer with `tries` tries per command (0: 3).
  std::int32_t OpenPrinter(const FISCAL_DADOSPDV* dados, int tries);

 private:
  bool exec(unsigned command, std::string_view params, std::uint32_t timeoutMs = 0) {
    return link_.execOk(command, params, timeoutMs == 0 ? timeoutRx_ : timeoutMs);
  }
  bool saveDay(bool open);
  unsigned paymentMethod(std::int32_t modality, std::int32_t subModality) const;
  std::int32_t payments(const fiscal::Sale& sale);
  void resetCoupon();
  // The pending line placed in 56 columns and printed with command 25.
  bool flushLine();
  // The information list of dialog 5; false when a read failed.
  bool fillInfo(platform::DialogWindow& dialog);
  // Every port and speed until the printer answers.
  bool searchPorts(platform::DialogWindow& dialog);

  // Settings.
  bool gaveta_ = false;
  bool invertida_ = false;
  bool cheque_ = true;
  bool vendeEan_ = false;
  std::uint32_t timeoutRx_ = kDefaultTimeoutRx;
  std::int32_t tipoVinculado_ = 1;
  std::int32_t tituloVinculado_ = 1;
  std::int32_t modalidadeVinculado_ = 1;
  bool mapeiaModalidade_ = false;
  std::array<std::int32_t, kMappingEntries> mapeamento_{};
  std::array<std::int32_t, kMappingEntries> mapeamentoSweda_{};
  bool semDesconto_ = false;

  // Day state.
  std::uint32_t nOrdemInicial_ = 0;
  bool dayOpen_ = false;

  Link link_;
  std::string pending_;
  std::string salesperson_;
  std::string consumerId_;
  std::int32_t itemCount_ = 0;
  std::string title_ = "RELATORIO";
  std::string receiptName_ = "RECEBIMENTO";
  std::string rateTable_;
  bool ratesCached_ = false;
  CloseProgress close_;
  std::string fiscalFileError_;
};

}  // namespace kx::ecfst100
