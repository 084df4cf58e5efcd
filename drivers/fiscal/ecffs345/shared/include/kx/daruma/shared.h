// What the Daruma drivers (ecffs345, ecffs600, ecfelginfs) do alike: the
// printer search of dialog 1, the receipts (11) and payment mapping (20)
// dialogs, the day-state reader and DrvFISCAL_LeAliquota's answer.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "kx/fiscal/driver.h"
#include "kx/platform/dialog.h"

namespace kx::daruma {

// Dialog 1's search: COM1 to `lastPort` with the driver's open sequence.
// The first that answers is kept ("Impressora Encontrada em COM%d: !");
// a printer refused for its MFD (`mfd` true after the failed open) stops
// the search with its warning; when none answers the settings are restored
// and the result box shows -401. True when found.
bool PortSearch(kx::fiscal::FiscalDriver& driver, kx::platform::DialogWindow& dialog,
                const std::function<bool()>& mfd, std::int32_t lastPort = 7);

// Dialog 11: 101 "&Não Imprimir Comprovantes" (0), 102 "Vinculado a Leitura
// &X" (1); OK keeps the choice and ends with 1.
class ReceiptsDlgProc final : public kx::platform::DialogHandler {
 public:
  explicit ReceiptsDlgProc(std::uint16_t& tipoVinculado) : tipo_(tipoVinculado) {}
  void onInit(kx::platform::DialogWindow& dialog) override;
  void onCommand(kx::platform::DialogWindow& dialog, std::int32_t id, std::int32_t) override;

 private:
  std::uint16_t& tipo_;
};
extern const kx::platform::DialogTemplate kReceiptsTemplate;

// Dialog 20: rows 1 to 15 of FormasPgto, modality (edits 101, 103, ...) and
// submodality (102, 104, ...). OK stores a modality of 0 to 4 as the
// entry's high byte, then a submodality of 0 to 98 into its low byte (other
// values leave that part as it was), and ends with 1.
class PaymentsDlgProc final : public kx::platform::DialogHandler {
 public:
  explicit PaymentsDlgProc(std::array<std::int32_t, 20>& formas) : formas_(formas) {}
  void onInit(kx::platform::DialogWindow& dialog) override;
  void onCommand(kx::platform::DialogWindow& dialog, std::int32_t id, std::int32_t) override;

 private:
  std::array<std::int32_t, 20>& formas_;
};
extern const kx::platform::DialogTemplate kPaymentsTemplate;

// The settings the FS-345 and FS-600 keep alike in their sections.
struct Settings {
  bool gaveta = false;     // "Gaveta": a drawer is connected
  bool invertida = false;  // "Invertida": its sensor reads inverted
  bool cheque = true;      // "Cheque": a cheque station
  bool vendeEan = false;   // "VendeEAN"
  std::uint16_t tipoVinculado = 1;
  // "FormasPgto": modality x 256 + submodality per payment; without the key,
  // payments 1 to 4 are modalities 1 to 4.
  std::array<std::int32_t, 20> formasPgto{};
};
Settings ReadSettings(const kx::fiscal::ProfileSection& section);
void WriteSettings(const kx::fiscal::ProfileSection& section, const Settings& settings);

// The day state of devstat.ini.
struct DayState {
  bool terminalAberto = false;
  double gtInicial = 0;
  std::uint32_t nOrdemInicial = 0;
  std::uint32_t nReducoes = 0;
};
DayState ReadDayState(const kx::fiscal::ProfileSection& section);
// The keys beside TerminalAberto, as FiscalDriver::writeDayState takes them.
kx::fiscal::DayValues DayKeys(const DayState& day);

// A host text that starts with eight digits: a date AAAAMMDD or a reduction
// number of the fiscal memory reading.
bool EightDigits(const char* text);

// DrvFISCAL_LeAliquota: index 1-20 (17-20 read 0 without the printer),
// `readRates` loads the percentages x 100 of slots 'A' to 'P'.
std::int32_t LeAliquota(std::uint16_t index, double* out,
                        const std::function<const std::array<std::uint32_t, 16>*()>& readRates);

}  // namespace kx::daruma
