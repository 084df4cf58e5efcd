/*
 * Fills the port controls of a settings dialog from a CommString and turns the choices back into
 * one. Both directions go through a DCB, whose wReserved carries the zero-based port index.
 * portFieldsText() starts from the old text and replaces the fields that have a selection, so a
 * baud rate missing from the list survives an OK. The last part builds the small about box.
 */
#include "kx/peripherals/port_dialog.h"

#include <cstdio>
#include <cstdlib>

#include "kx/kxaux/comm.h"

namespace kx::peripherals {
namespace {

using platform::DialogWindow;

constexpr std::int32_t kPorts = 8;

DCB parse(const std::string& commString) {
  DCB dcb{};
  KXAUX_BuildCommDCB(commString.c_str(), &dcb);
  return dcb;
}

std::string text(const DCB& dcb) {
  char buffer[80] = {};
  KXAUX_BuildCommString(buffer, &dcb);
  return buffer;
}

// Selects the item whose number equals `current`; without a match `chosen` stays -1.
void fillNumbers(DialogWindow& d, std::int32_t id, std::span<const std::uint32_t> values,
                 std::uint32_t current) {
  d.clearItems(id);
  std::int32_t chosen = -1;
  for (std::size_t i = 0; i < values.size(); ++i) {
    char item[16];
    std::snprintf(item, sizeof item, "%u", static_cast<unsigned>(values[i]));
    d.addItem(id, item);
    if (values[i] == current) chosen = static_cast<std::int32_t>(i);
  }
  d.select(id, chosen);
}

// Answers `otherwise` when nothing is selected, which is how portFieldsText() keeps a stored
// value. The number is read back from the item's text, so "9600" gives 9600.
std::uint32_t chosenNumber(DialogWindow& d, std::int32_t id, std::uint32_t otherwise) {
  const std::int32_t i = d.selection(id);
  if (i < 0) return otherwise;
  return static_cast<std::uint32_t>(std::strtoul(d.item(id, i).c_str(), nullptr, 10));
}

constexpr std::uint32_t kDataBits[] = {7, 8};
constexpr std::uint32_t kStopBits[] = {1, 2};
// The order matters: the list index is stored as DCB.Parity, so 0, 1 and 2 must stay NOPARITY,
// ODDPARITY and EVENPARITY.
const char* const kParities[] = {"Nenhuma", "Ímpar", "Par"};

}  // namespace

void fillPortFields(DialogWindow& d, const std::string& commString,
                    std::span<const std::uint32_t> bauds, bool lineFields) {
  const DCB dcb = parse(commString);
  d.clearItems(kPortCombo);
  for (std::int32_t i = 1; i <= kPorts; ++i) {
    char item[8];
    std::snprintf(item, sizeof item, "COM%d", static_cast<int>(i));
    d.addItem(kPortCombo, item);
  }
  // A wReserved of 0 selects COM1 and 7 selects COM8; a higher one selects nothing.
  d.select(kPortCombo, dcb.wReserved < kPorts ? dcb.wReserved : -1);
  fillNumbers(d, kBaudCombo, bauds, dcb.BaudRate);
  if (!lineFields) return;
  d.clearItems(kParityCombo);
  for (const char* p : kParities) d.addItem(kParityCombo, p);
  d.select(kParityCombo, dcb.Parity <= EVENPARITY ? dcb.Parity : 0);
  fillNumbers(d, kDataBitsCombo, kDataBits, dcb.ByteSize);
  // StopBits is a code, not a count: ONESTOPBIT is 0, so it is translated to 1 here, and other
  // codes show as 2.
  fillNumbers(d, kStopBitsCombo, kStopBits, dcb.StopBits == ONESTOPBIT ? 1 : 2);
  dataBitsChanged(d);
}

std::string portFieldsText(DialogWindow& d, const std::string& commString, bool lineFields) {
  DCB dcb = parse(commString);
  const std::int32_t port = d.selection(kPortCombo);
  if (port >= 0) dcb.wReserved = static_cast<std::uint16_t>(port);
  dcb.BaudRate = chosenNumber(d, kBaudCombo, dcb.BaudRate);
  if (lineFields) {
    const std::int32_t parity = d.selection(kParityCombo);
    if (parity >= 0) dcb.Parity = static_cast<std::uint8_t>(parity);
    dcb.ByteSize = static_cast<std::uint8_t>(chosenNumber(d, kDataBitsCombo, dcb.ByteSize));
    const std::uint32_t stop = chosenNumber(d, kStopBitsCombo, dcb.StopBits == ONESTOPBIT ? 1 : 2);
    dcb.StopBits = stop == 1 ? ONESTOPBIT : TWOSTOPBITS;
    // Repeats the rule of dataBitsChanged(), because the parity can still be changed after 8 data
    // bits were chosen.
    if (dcb.ByteSize == 8) dcb.Parity = NOPARITY;
  }
  return text(dcb);
}

void dataBitsChanged(DialogWindow& d) {
  if (chosenNumber(d, kDataBitsCombo, 0) == 8) d.select(kParityCombo, 0);
}

// `portIndex` is zero-based, so 2 gives COM3; it is not checked against kPorts.
std::string withPortAndBaud(const std::string& commString, std::int32_t portIndex,
                            std::uint32_t baud) {
  DCB dcb = parse(commString);
  dcb.wReserved = static_cast<std::uint16_t>(portIndex);
  dcb.BaudRate = baud;
  return text(dcb);
}

}  // namespace kx::peripherals

namespace kx::peripherals {
namespace {

class AboutDialog final : public platform::DialogHandler {
 public:
  void onInit(platform::DialogWindow&) override {}
  void onCommand(platform::DialogWindow& d, std::int32_t id, std::int32_t) override {
    if (id == platform::kIdOk || id == platform::kIdCancel) d.end(id);
  }
};

}  // namespace

// The template points to `controls` on this stack frame, so both must outlive the dialog's run.
void showAbout(platform::DialogWindow& owner, const char* title) {
  const platform::DialogControl controls[] = {
      {301, platform::ControlKind::kStatic, title, 10, 10, 160, 8, platform::kCtlCenter},
      {302, platform::ControlKind::kStatic, "Versão 2.0", 10, 22, 160, 8, platform::kCtlCenter},
      {platform::kIdOk, platform::ControlKind::kDefaultButton, "OK", 65, 38, 50, 14,
       platform::kCtlTabStop},
  };
  const platform::DialogTemplate about = {7, "Sobre", 180, 58, controls, std::size(controls)};
  AboutDialog handler;
  owner.runChild(about, handler);
}

}  // namespace kx::peripherals
