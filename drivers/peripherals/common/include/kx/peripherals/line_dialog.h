// The configuration dialog of a driver that shows every serial field (the
// readers and the Toledo scale): the line fields, the driver's own controls
// beside them, and OK and Cancel under both. OK takes the fields and writes
// the settings, Cancel leaves them, a change of data bits sets the parity
// those bits allow and "Sobre..." shows the driver's title.
#pragma once
#include <array>
#include <cstdint>

#include "kx/module_entry.h"
#include "kx/peripherals/configured_driver.h"
#include "kx/peripherals/port_dialog.h"
#include "kx/platform/dialog.h"

namespace kx::peripherals {

inline constexpr platform::DialogControl kLineAbout = {
    kAboutButton, platform::ControlKind::kButton,
    "&Sobre...",  130,
    70,           50,
    14,           platform::kCtlGroup | platform::kCtlTabStop};
inline constexpr platform::DialogControl kLineOk = {platform::kIdOk,
                                                    platform::ControlKind::kDefaultButton,
                                                    "OK",
                                                    60,
                                                    92,
                                                    50,
                                                    14,
                                                    platform::kCtlGroup | platform::kCtlTabStop};
inline constexpr platform::DialogControl kLineCancel = {
    platform::kIdCancel,  platform::ControlKind::kButton, "Cancelar", 120, 92, 50, 14,
    platform::kCtlTabStop};

// kLineControls, the driver's `own` controls, OK, Cancel, then `after`.
template <std::size_t N, std::size_t M>
constexpr auto lineDialogControls(const std::array<platform::DialogControl, N>& own,
                                  const std::array<platform::DialogControl, M>& after) {
  std::array<platform::DialogControl, std::size(kLineControls) + N + 2 + M> all{};
  std::size_t i = 0;
  for (const platform::DialogControl& c : kLineControls) all[i++] = c;
  for (const platform::DialogControl& c : own) all[i++] = c;
  all[i++] = kLineOk;
  all[i++] = kLineCancel;
  for (const platform::DialogControl& c : after) all[i++] = c;
  return all;
}
template <std::size_t N>
constexpr auto lineDialogControls(const std::array<platform::DialogControl, N>& own) {
  return lineDialogControls(own, std::array<platform::DialogControl, 0>{});
}

class LineDialog : public platform::DialogHandler {
 public:
  // `aboutTitle`: what "Sobre..." shows; null where the dialog has no such button.
  LineDialog(ConfiguredDriver& driver, const char* aboutTitle)
      : driver_(driver), aboutTitle_(aboutTitle) {}

  void onCommand(platform::DialogWindow& d, std::int32_t id, std::int32_t notification) final;
  void trace(const char* line) noexcept override { driver_.trace(line); }

  // Shows the dialog: 1 confirmed, 0 not.
  std::int32_t run(const platform::DialogTemplate& dialogTemplate, DRVPARAM parentWindow);

 protected:
  ~LineDialog() = default;

  // On OK, before the settings are written: the fields into the settings.
  virtual void takeFields(platform::DialogWindow& d) = 0;
  // Any other control of the driver's own.
  virtual void onOwnCommand(platform::DialogWindow& /*d*/, std::int32_t /*id*/) {}

 private:
  ConfiguredDriver& driver_;
  const char* aboutTitle_;
};

}  // namespace kx::peripherals
