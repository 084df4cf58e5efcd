// gertecusb.dll as its callers have it: loaded by name from the stage,
// with a HID bus, a registry, a keyboard controller, the keyboard's input
// and the desktop's windows all simulated, on the virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "kx/gertecusb/api.h"
#include "kx/platform/library.h"
#include "kx/testing/fake_desktop.h"
#include "kx/testing/fake_hid.h"
#include "kx/testing/fake_port_driver.h"
#include "kx/testing/fake_registry.h"
#include "kx/testing/input_system.h"
#include "kx/testing/keyboard_controller.h"
#include "kx/testing/virtual_clock.h"

namespace kx::gertecusb::test {

inline std::string stageFolder() {
  const char* stage = std::getenv("KX_STAGE_DIR");
  return stage != nullptr ? stage : "";
}

#define KX_TEC65_CALLS(X)                                                                          \
  X(OpenTec65)                                                                                     \
  X(CloseTec65)                                                                                    \
  X(IsTec65UsbOn)                                                                                  \
  X(DispStr)                                                                                       \
  X(DispCh) X(GoToXY) X(FormFeed) X(LineFeed) X(CarRet) X(BackSpace) X(LcdClearLine) X(ModoCursor) \
      X(SetDisp) X(HabilitaLCD) X(BeepOn) X(BeepKeyOn) X(SetOpKey) X(SetCard) X(CardTrackOnOff)    \
          X(KeyboardOnOff) X(AutoRepeatOnOff) X(ShowFirmCheckSum) X(LcdBrightMode) X(LcdSetBright) \
              X(LCDInstruction) X(ProgSpecialChar) X(Tec65Setup) X(Tec65SetupBright)               \
                  X(Tec65SetupType) X(Tec65ProgKeyboard) X(SetupInitStr) X(RawSendReport) X(TxKbd) \
                      X(Reset) X(SetNumL) X(SetCapsL) X(SetPIN) X(SetEcho) X(ReadOpKey)            \
                          X(GetMCRBuf) X(GetMCRMsg)

// The calls of the loaded library.
class Tec65Library {
 public:
  Tec65Library() {
    handle_ = kx::platform::loadLibrary((stageFolder() + "/gertecusb.dll").c_str());
    if (handle_ == nullptr) {
      ADD_FAILURE() << "gertecusb.dll does not load from " << stageFolder();
      return;
    }
#define KX_BIND(name) name = proc<decltype(&::name)>(#name);
    KX_TEC65_CALLS(KX_BIND)
#undef KX_BIND
  }
  ~Tec65Library() {
    if (handle_ != nullptr) kx::platform::freeLibrary(handle_);
  }
  Tec65Library(const Tec65Library&) = delete;
  Tec65Library& operator=(const Tec65Library&) = delete;

  template <typename T>
  T proc(const char* name) const {
    void* address = kx::platform::libraryProc(handle_, name);
    if (address == nullptr) ADD_FAILURE() << "no export " << name;
    return reinterpret_cast<T>(address);
  }

#define KX_FIELD(name) decltype(&::name) name = nullptr;
  KX_TEC65_CALLS(KX_FIELD)
#undef KX_FIELD

 private:
  kx::platform::LibraryHandle handle_ = nullptr;
};

// The TEC-65's own ids.
inline constexpr std::uint16_t kVendor = 0x1753;
inline constexpr std::uint16_t kProduct = 0x0101;

class Tec65Test : public ::testing::Test {
 protected:
  // Opens with the keyboard on USB (usb) or behind the controller.
  void open(bool usb = true, std::uint16_t reportLength = 65) {
    if (usb) device = bus.plug(kVendor, kProduct, reportLength);
    ASSERT_EQ(tec.OpenTec65(), 0);
    // The library lives for the process: flags of an earlier test go.
    tec.SetEcho(0, 0);
    tec.SetCard(0);
    tec.SetOpKey(0);
    tec.SetDisp(0);
    bus.clearReports();
    controller.clearBytes();
  }
  void TearDown() override {
    if (tec.CloseTec65 != nullptr) tec.CloseTec65();
  }

  // The reports written, as command and data.
  std::vector<std::pair<int, std::vector<std::uint8_t>>> sent() const {
    std::vector<std::pair<int, std::vector<std::uint8_t>>> out;
    for (const auto& r : bus.reports()) out.emplace_back(r.command(), r.data());
    return out;
  }

  // A key stroke of the simulated keyboard (with Shift when asked).
  void type(std::uint8_t virtualKey, bool shift = false) {
    if (shift) input.keyDown(0x10);
    input.tap(virtualKey);
    if (shift) input.keyUp(0x10);
  }

  kx::testing::VirtualClock clock;
  kx::testing::FakeHidBus bus;
  kx::testing::FakeRegistry registry;
  kx::testing::FakeKeyboardController controller;
  kx::testing::FakePortDriver portDriver;
  kx::testing::SimulatedInput input;
  kx::testing::FakeDesktop desktop;
  Tec65Library tec;
  std::string device;
};

}  // namespace kx::gertecusb::test
