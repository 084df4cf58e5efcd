// ecfelgin2.d32: the Urano Logger II, Termoprinter TPF2001, Elgin MFD FIT
// and Dataregis MFD Quick on the fiscal frame. The printer keeps the day's
// state; the driver keeps what a coupon needs between messages.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "kx/ecfelgin2/command_layer.h"
#include "kx/ecfelgin2/protocol.h"
#include "kx/fiscal/driver.h"
#include "kx/fiscal/host_records.h"

namespace kx::ecfelgin2 {

inline constexpr const char* kSection = "ecfelgin2";
inline constexpr std::int32_t kMappingRows = 30;

enum class Model { kLogger = 0, kTermoprinter = 1, kElginFit = 2, kDataregisQuick = 3 };

// The model named by the installer's description of the coupon printer.
Model ModelFromDescription(std::string description);

// How far the close of the open coupon got, so a retry goes on from there
// and never gives the discount or a payment twice.
struct CloseProgress {
  bool active = false;
  bool discountDone = false;
  std::size_t paymentsDone = 0;
};

class Elgin2 final : public fiscal::FiscalDriver {
 public:
  Elgin2();
  ~Elgin2() override;

  std::int32_t initPrinter(fiscal::OpenPurpose purpose) override;
  void closingPort() override;
  std::int32_t printLine(const char* text, std::uint32_t flags) override;
  std::string errorText() override;

  Model model() const { return model_; }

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

 private:
  // messages_day.cpp
  // driver.cpp
  std::int32_t Abre(const FISCAL_DADOSPDV* dados) override;
  std::int32_t PreparaCheque(const FISCAL_CHEQUE* cheque) override;
  std::int32_t Estado() override;
  std::int32_t TemPapel() override;
  std::int32_t AbreCaixa(std::int32_t flag) override;
  std::int32_t LeituraX(std::int32_t flag) override;
  std::int32_t LeituraXSePronto(bool check) override;
  std::int32_t ReducaoZ(std::int32_t flag) override;
  std::int32_t LeituraMF(const char* from, const char* to) override;
  std::int32_t EstadoDia() override;
  std::int32_t HorarioVerao(std::int32_t action) override;
  std::int32_t LeDataHora(REGTEMPO* out) override;
  // messages_coupon.cpp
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
  std::int32_t AvancaLinhas(std::uint16_t lines, std::uint16_t mode) override;
  // messages_misc.cpp
  std::int32_t LeRegistrador(const FISCAL_REGISTRADOR* reg) override;
  std::int32_t LeAliquota(std::uint16_t index, double* out) override;
  std::int32_t DefineAliquota(std::uint16_t percent) override;
  std::int32_t Gaveta(std::uint16_t action) override;
  std::int32_t ImprimeCheque(const FISCAL_CHEQUE* cheque) override;
  std::int32_t ExpulsaDocumento() override;
  // search.cpp: dialog 4 over the configuration dialog. True when a port
  // answered; it is then in the settings.
  bool searchPrinter(platform::DialogWindow& dialog);
  // fiscal_file.cpp
  std::int32_t ArquivoNFP(FISCAL_ARQNFP* record) override;
  std::int32_t makeFiscalFile(FISCAL_ARQNFP* record, std::uint32_t crz);

  // Helpers.
  bool exec(const char* command, std::uint32_t timeoutMs = 5000);
  ParamList& params() { return protocol_.params(); }
  void addOperator(const std::string& code);
  void afterDocument(bool feed);
  std::int32_t printerMethod(std::int32_t modalidade, std::int32_t subModalidade) const;
  void itemTotals(double quantity, double price, double discount, double* total,
                  double* itemDiscount) const;
  std::int32_t taxIndex(char code) const;
  void forgetLinked() { linkedMethod_ = -1; }

  Model model_ = Model::kLogger;
  // Settings.
  bool gaveta_ = false;
  bool invertida_ = false;
  bool cheque_ = true;
  bool vendeEan_ = false;
  std::uint32_t timeOutRx_ = 30000;
  std::uint32_t tituloVinculado_ = 1;
  std::uint32_t modalidadeVinculado_ = 1;
  bool mapeia_ = false;
  std::vector<std::int32_t> mapeamento_;
  std::vector<std::int32_t> mapeamentoLogger_;
  bool semDesconto_ = false;
  bool cortarPapel_ = false;
  std::uint32_t linhasEntreCupons_ = 240;

  Protocol protocol_;
  CommandLayer layer_;

  // The coupon.
  std::string vendedor_;
  std::string consumerId_, consumerName_, consumerAddress_;
  std::int32_t itemCount_ = 0;
  double lastItemTotal_ = 0;
  std::int32_t linkedMethod_ = -1;
  double linkedAmount_ = 0;
  CloseProgress close_;
  // The first ICMS rate found by the last reading of the rates; none yet
  // is apart from rate 0.
  std::optional<std::int32_t> firstIcmsRate_;
};

}  // namespace kx::ecfelgin2
