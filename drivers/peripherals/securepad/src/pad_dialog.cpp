// Dialog 1: the pad maker, its port, Verifone's version and the SAM slot.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kx/peripherals/port_dialog.h"
#include "kx/platform/dialog.h"
#include "securepad.h"

namespace kx::securepad {
namespace {

using platform::ControlKind;
using platform::DialogWindow;

enum : std::int32_t {
  kPort = 101,
  kVersion = 102,
  kSam = 103,
  kAbout = 104,
  kFirstMaker = 110,  // one radio button per maker, in kMakers order
};

// The word before the first blank is the code kept in PadSettings::version, here 201, EEVC or
// CHIP. A new entry needs its own code followed by a blank.
const char* const kVersions[] = {"201 Versão Inferior 000825", "EEVC Versão Entre 000825 e 001120",
                                 "CHIP SC-552 Versão Superior a 001121 (Padrão)"};

// Ignores case and compares only the length of `code`, so "chip" finds the CHIP entry. An empty
// code would match every entry, hence the early refusal.
bool startsWithCode(const std::string& text, const std::string& code) {
  if (code.empty() || text.size() < code.size()) return false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(code[i]))) {
      return false;
    }
  }
  return true;
}

// Each change goes straight into the settings it was given, without waiting for OK. The caller
// must therefore pass a copy that it can drop on Cancel.
class PadDialog final : public platform::DialogHandler {
 public:
  explicit PadDialog(PadSettings& settings) : s_(settings) {}

  void onInit(DialogWindow& d) override {
    for (std::uint32_t i = 1; i <= kPortCount; ++i) {
      char item[8];
      std::snprintf(item, sizeof item, "COM%u", static_cast<unsigned>(i));
      d.addItem(kPort, item);
    }
    for (const char* v : kVersions) d.addItem(kVersion, v);
    // Stays -1 when the stored version matches no entry; s_.version then keeps its text until the
    // user picks one.
    std::int32_t chosen = -1;
    for (std::int32_t i = 0; i < 3; ++i) {
      if (startsWithCode(kVersions[i], s_.version)) chosen = i;
    }
    d.select(kVersion, chosen);
    // Two digits match the upper bound of 99 that onCommand applies.
    d.limitText(kSam, 2);
    showMaker(d);
  }

  void onCommand(DialogWindow& d, std::int32_t id, std::int32_t notification) override {
    if (id >= kFirstMaker && id < kFirstMaker + static_cast<std::int32_t>(kMakers.size())) {
      // The id gives the index into kMakers, port and sam: 113 is index 3, Gertec. The former
      // maker's values are already in s_, so showMaker can replace the fields at once.
      s_.maker = static_cast<std::size_t>(id - kFirstMaker);
      showMaker(d);
    } else if (id == kPort && notification == platform::kNotifySelChange) {
      const std::int32_t port = d.selection(kPort);
      // Leaves the port alone when nothing is selected; the list position is the 0-based port
      // itself.
      if (port >= 0 && port < static_cast<std::int32_t>(kPortCount)) {
        s_.port[s_.maker] = static_cast<std::uint32_t>(port);
      }
    } else if (id == kVersion && notification == platform::kNotifySelChange) {
      const std::string text = d.item(kVersion, d.selection(kVersion));
      // "CHIP SC-552 ..." is stored as "CHIP", the form startsWithCode looks for when the dialog
      // opens again.
      s_.version = text.substr(0, text.find(' '));
    } else if (id == kSam && notification == platform::kNotifyChange && !loading_) {
      // An emptied field parses as 0, so clearing it sets SAM 0.
      const unsigned long sam = std::strtoul(d.text(kSam).c_str(), nullptr, 10);
      if (s_.maker != kVerifone && sam <= 99) s_.sam[s_.maker] = static_cast<std::uint32_t>(sam);
    } else if (id == kAbout) {
      peripherals::showAbout(d, "Driver de PIN pad");
    } else if (id == platform::kIdOk || id == platform::kIdCancel) {
      // OK and Cancel both end with their own id, and runPadDialog decides from it whether the
      // edits count.
      d.end(id);
    }
  }

 private:
  // Loads the port and SAM of the current maker and enables the one extra field that applies: the
  // version for Verifone, the SAM for the others. loading_ is set around this because setText can
  // raise the same change notification as typing.
  void showMaker(DialogWindow& d) {
    loading_ = true;
    d.checkRadio(kFirstMaker, kFirstMaker + static_cast<std::int32_t>(kMakers.size()) - 1,
                 kFirstMaker + static_cast<std::int32_t>(s_.maker));
    d.select(kPort, static_cast<std::int32_t>(s_.port[s_.maker]));
    const bool verifone = s_.maker == kVerifone;
    d.enable(kVersion, verifone);
    d.enable(kSam, !verifone);
    d.setText(kSam, std::to_string(s_.sam[s_.maker]).c_str());
    loading_ = false;
  }

  PadSettings& s_;
  bool loading_ = false;
};

}  // namespace

std::int32_t runPadDialog(SecurePad& pad, void* parent) {
  static const platform::DialogControl controls[] = {
      {-1, ControlKind::kStatic, "Porta:", 8, 10, 40, 8, 0},
      {kPort, ControlKind::kComboBox, nullptr, 50, 8, 60, 90, platform::kCtlTabStop},
      {-1, ControlKind::kGroupBox, "Fabricante", 8, 26, 110, 74, 0},
      {kFirstMaker, ControlKind::kRadioButton, "Verifone", 14, 38, 90, 10,
       platform::kCtlGroup | platform::kCtlTabStop},
      {kFirstMaker + 1, ControlKind::kRadioButton, "Dione", 14, 50, 90, 10, 0},
      {kFirstMaker + 2, ControlKind::kRadioButton, "Schlumberger", 14, 62, 90, 10, 0},
      {kFirstMaker + 3, ControlKind::kRadioButton, "Gertec", 14, 74, 90, 10, 0},
      {kFirstMaker + 4, ControlKind::kRadioButton, "Ingenico", 14, 86, 90, 10, 0},
      {-1, ControlKind::kStatic, "Versão Verifone:", 8, 108, 60, 8, platform::kCtlGroup},
      {kVersion, ControlKind::kComboBox, nullptr, 70, 106, 170, 60, platform::kCtlTabStop},
      {-1, ControlKind::kStatic, "SAM:", 130, 30, 30, 8, 0},
      {kSam, ControlKind::kEdit, nullptr, 160, 28, 30, 12,
       platform::kCtlTabStop | platform::kCtlNumber},
      {kAbout, ControlKind::kButton, "Sobre", 190, 8, 50, 14, platform::kCtlTabStop},
      {platform::kIdOk, ControlKind::kDefaultButton, "OK", 130, 126, 50, 14, platform::kCtlTabStop},
      {platform::kIdCancel, ControlKind::kButton, "Cancelar", 190, 126, 50, 14,
       platform::kCtlTabStop},
  };
  static const platform::DialogTemplate dialog = {1,   "PIN pad", 250,
                                                  148, controls,  std::size(controls)};
  // Starts from what ppvisa.ini holds now, not from the driver's settings, and edits a local copy.
  // Cancel thus leaves the driver and its files as they were.
  PadSettings settings = readPadSettings();
  PadDialog handler(settings);
  if (platform::runDialog(dialog, handler, parent) != platform::kIdOk) return 0;
  // Must precede writeFiles, which writes from the driver's own settings.
  pad.settings() = settings;
  pad.writeFiles();
  return 1;
}

}  // namespace kx::securepad
