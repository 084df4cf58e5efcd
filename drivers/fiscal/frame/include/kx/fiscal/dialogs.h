// The dialogs the fiscal drivers share: the configuration pattern of dialog
// 1, the about box (dialog 7), the non-fiscal receipts dialog (dialog 11),
// and the helpers for port combos and information lists.
#pragma once
#include <cstdint>
#include <string>

#include "kx/platform/dialog.h"

namespace kx::fiscal {

class FiscalDriver;

inline constexpr std::int32_t kPortCombo = 101;
inline constexpr std::int32_t kAboutButton = 901;

// Dialog 1: re-reads the settings (unless the driver's description says
// not), fills the port combo and lets the driver set its controls; OK reads
// them back, writes the settings and ends with 1; Cancel re-reads the
// settings and ends with 0; 901 shows the about box; the search button runs
// the port search.
class ConfigDialog final : public kx::platform::DialogHandler {
 public:
  explicit ConfigDialog(FiscalDriver& driver) : driver_(driver) {}
  void onInit(kx::platform::DialogWindow& dialog) override;
  void onCommand(kx::platform::DialogWindow& dialog, std::int32_t id,
                 std::int32_t notification) override;
  void trace(const char* line) noexcept override;

 private:
  FiscalDriver& driver_;
};

// Dialog 7: ends with 1 on "Ok" (id 1) and ignores everything else.
class AboutDlgProc final : public kx::platform::DialogHandler {
 public:
  void onInit(kx::platform::DialogWindow&) override {}
  void onCommand(kx::platform::DialogWindow& dialog, std::int32_t id, std::int32_t) override;
};

// The non-fiscal receipt settings of dialog 11.
struct ReceiptSettings {
  std::int32_t kind = 1;      // 0 none, 1 after a reading X, 2 a non-fiscal coupon
  std::int32_t title = 0;     // edit 203
  std::int32_t modality = 0;  // edit 205
  std::int32_t titleMin = 0, titleMax = 99;
  std::int32_t modalityMin = 0, modalityMax = 99;
};

// Dialog 11: radio buttons 101-103 choose the kind; edits 203 and 205 (two
// digits) the two registers, enabled with 201-205 only while 103 is checked.
// OK keeps the choice and each register within its range and ends with 1.
class ReceiptsDlgProc final : public kx::platform::DialogHandler {
 public:
  explicit ReceiptsDlgProc(ReceiptSettings& settings) : settings_(settings) {}
  void onInit(kx::platform::DialogWindow& dialog) override;
  void onCommand(kx::platform::DialogWindow& dialog, std::int32_t id,
                 std::int32_t notification) override;

 private:
  ReceiptSettings& settings_;
};

// The template of dialog 11.
extern const kx::platform::DialogTemplate kReceiptsTemplate;

// Dialog 5, "Informações da Impressora": the list kInfoList, filled with
// AddInfoLine, and "&Ok" (id 2).
inline constexpr std::int32_t kInfoList = 106;
extern const kx::platform::DialogTemplate kInfoTemplate;

// Fills combo `id` with "COM1" to "COM8" and selects the port of `settings`.
void FillPortCombo(kx::platform::DialogWindow& dialog, std::int32_t id,
                   const std::string& settings);

// Serves every waiting message of the thread while the driver works: the
// modeless dialog's own first (when one is up), the rest translated and
// dispatched. A quit request is posted again for the host's own loop and
// ends the pump; true when one was seen.
bool PumpDialogMessages(kx::platform::ModelessDialog* dialog);

// One line of an information list: the label right-aligned in 30
// characters, a tab, the value.
void AddInfoLine(kx::platform::DialogWindow& dialog, std::int32_t listId, const char* label,
                 const char* value);

}  // namespace kx::fiscal
