// ecfelginfs.d32: the Mecaf ECF-3001/3002 driver on the fiscal frame. The
// frame answers the common messages; this class answers the fiscal day on
// the printer's commands and keeps what the day needs between messages: the
// open coupon, how far its close got, the last document and the day state.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "kx/ecfelginfs/commands.h"
#include "kx/ecfelginfs/link.h"
#include "kx/fiscal/driver.h"
#include "kx/fiscal/host_records.h"
#include "kx/fiscal/printer_buttons.h"
#include "kx/platform/string_table.h"

namespace kx::ecfelginfs {

inline constexpr const char* kSection = "Procomp ECF-300x";
inline constexpr const char* kCaption = "Resposta MECAF";
inline constexpr std::size_t kMappingEntries = 30;

extern const platform::StringTable kErrorTexts;

// The last document: 1 a coupon closed, -1 a reading X kept open, -2 a
// reduction Z with its flag.
enum : std::int32_t { kLastNone = 0, kLastCoupon = 1, kLastReadingX = -1, kLastReduced = -2 };

// How far the close of the open coupon got on the printer, so a retry goes
// on from there and never repeats what the printer took.
struct CloseProgress {
  bool active = false;
  std::uint32_t documentNumber = 0;
  bool totalled = false;
  std::size_t paymentsDone = 0;
  bool zeroPaid = false;
};

class Elgin final : public fiscal::FiscalDriver {
 public:
  Elgin();
  ~Elgin() override;

  std::int32_t initPrinter(fiscal::OpenPurpose purpose) override;
  void closingPort() override;
  std::int32_t printLine(const char* text, std::uint32_t flags) override;
  std::string errorText() override;

 protected:
  void readOwnSettings(const fiscal::ProfileSection& s) override;
  void writeOwnSettings(const fiscal::ProfileSection& s) override;
  void readOwnDayState(const fiscal::ProfileSection& s) override;
  void runtimeInfo(FISCAL_INFODRIVER& info) override;
  bool receiptsOff() const override { return tipoVinculado_ == 0; }

  const platform::DialogTemplate& configTemplate() const override;
  const platform::DialogTemplate& aboutTemplate() const override;
  void configInit(platform::DialogWindow& dialog) override;
  void configReadBack(platform::DialogWindow& dialog) override;
  void configCommand(platform::DialogWindow& dialog, std::int32_t id,
                     std::int32_t notification) override;
  void configBeforeSearch(platform::DialogWindow& dialog) override { configReadBack(dialog); }

 private:
  // Messages (messages_*.cpp).
  std::int32_t Fecha() override;
  std::int32_t Estado() override;
  std::int32_t TemPapel() override;
  std::int32_t EstadoDia() override;
  std::int32_t AbreCaixa(std::int32_t flag) override;
  std::int32_t ReducaoZ(std::int32_t flag) override;
  std::int32_t LeituraX(std::int32_t flag) override;
  std::int32_t LeituraXSePronto(bool check) override;
  std::int32_t LeituraMF(const char* start, const char* end) override;
  std::int32_t AbreCupom(const FISCAL_CUPOM* coupon) override;
  std::int32_t CalculaItem(FISCAL_ITEM* item) override;
  std::int32_t VendeItem(FISCAL_ITEM* item) override;
  std::int32_t CancelaItem(double* out) override;
  std::int32_t CancelaItemNumero(const FISCAL_ITEM* item) override;
  std::int32_t CancelaCupom(double* out) override;
  std::int32_t FechaCupom(const FISCAL_VENDA* sale) override;
  std::int32_t AvancaLinhas(std::uint16_t count, std::uint16_t mode) override;
  std::int32_t AbreNaoFiscal(std::int32_t kind) override;
  std::int32_t FechaNaoFiscal() override;
  std::int32_t Gaveta(std::uint16_t mode) override;
  std::int32_t LeRegistrador(const FISCAL_REGISTRADOR* reg) override;
  std::int32_t LeAliquota(std::uint16_t index, double* out) override;
  std::int32_t DefineAliquota(std::uint16_t rate) override;
  std::int32_t HorarioVerao(std::int32_t mode) override;
  std::int32_t LeDataHora(REGTEMPO* out) override;
  std::int32_t DefineOpcao(std::uint16_t id, DRVPARAM data) override;
  std::int32_t PreparaCheque(const FISCAL_CHEQUE* cheque) override;
  std::int32_t ImprimeCheque(const FISCAL_CHEQUE* cheque) override;
  std::int32_t ExpulsaDocumento() override;

  // Closes what a document command would trip on: a cheque in the station,
  // an open non-fiscal document. 1 when it closed one.
  std::int32_t cleanup();
  bool saveDay(bool open);
  // The payment register of a host modality.
  unsigned paymentRegister(std::int32_t modality, std::int32_t subModality) const;
  // A host request refused before any I/O.
  std::int32_t refuse(const char* why);
  // The information list of dialog 5; false when the printer does not answer.
  bool fillInfo(platform::DialogWindow& dialog);

  // Settings.
  bool gaveta_ = false;
  bool invertida_ = false;
  bool cheque_ = true;
  bool verificaDsr_ = true;
  bool vendeEan_ = false;
  std::uint16_t tipoVinculado_ = 1;
  bool inicializaMod_ = false;
  bool semDesconto_ = false;
  bool mapeiaModalidade_ = false;
  std::array<std::int32_t, kMappingEntries> mapeamento_{};
  std::array<std::int32_t, kMappingEntries> mapeamentoPro_{};

  // Day state.
  std::uint32_t nOrdemInicial_ = 0;
  std::uint32_t nReducoes_ = 0;
  double gtInicial_ = 0;

  Link link_;
  Commands commands_;

  bool rounds_ = false;
  std::string cpf_;
  std::int32_t itemCount_ = 0;
  double lastItemValue_ = 0;
  // The open coupon's subtotal as the driver sold it, to settle an item
  // whose answer was lost without asking the printer before every item;
  // unknown after a cancellation whose value the driver does not know.
  std::optional<double> subtotal_;
  std::int32_t lastDocument_ = kLastNone;
  CloseProgress close_;
  fiscal::MemoryDates memoryDates_;
};

}  // namespace kx::ecfelginfs
