// The system's HID devices (the HID class interfaces through SetupDi, ids
// and report lengths through the HID stack) and its top-level windows.
#include <memory>

#include "../common/hid_native.h"
#include "kx/platform/win32/win.h"

// clang-format off
#include <setupapi.h>
// The HID headers of mingw declare the hid.dll calls without C linkage.
extern "C" {
#include <hidsdi.h>
#include <hidpi.h>
}
// clang-format on

namespace kx::platform::detail {
namespace {

struct DeviceListCloser {
  void operator()(void* list) const { SetupDiDestroyDeviceInfoList(list); }
};
struct HandleCloser {
  void operator()(void* h) const { CloseHandle(h); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

HANDLE openShared(const char* path) {
  return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

// The ids and output report length of an open device; false when the stack
// does not tell them.
bool describe(HANDLE device, HidDeviceInfo& info) {
  HIDD_ATTRIBUTES attributes{};
  attributes.Size = sizeof attributes;
  if (!HidD_GetAttributes(device, &attributes)) return false;
  info.vendorId = attributes.VendorID;
  info.productId = attributes.ProductID;
  PHIDP_PREPARSED_DATA data = nullptr;
  if (HidD_GetPreparsedData(device, &data)) {
    HIDP_CAPS caps{};
    if (HidP_GetCaps(data, &caps) == HIDP_STATUS_SUCCESS) {
      info.outputReportLength = caps.OutputReportByteLength;
    }
    HidD_FreePreparsedData(data);
  }
  return true;
}

}  // namespace

std::uint32_t nativeEnumerateHid(std::vector<HidDeviceInfo>& out) {
  GUID hidClass;
  HidD_GetHidGuid(&hidClass);
  HDEVINFO raw =
      SetupDiGetClassDevsA(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (raw == INVALID_HANDLE_VALUE) return GetLastError();
  const std::unique_ptr<void, DeviceListCloser> list(raw);
  for (DWORD index = 0;; ++index) {
    SP_DEVICE_INTERFACE_DATA item{};
    item.cbSize = sizeof item;
    if (!SetupDiEnumDeviceInterfaces(raw, nullptr, &hidClass, index, &item)) {
      const DWORD error = GetLastError();
      return error == ERROR_NO_MORE_ITEMS ? 0 : error;
    }
    DWORD needed = 0;
    SetupDiGetDeviceInterfaceDetailA(raw, &item, nullptr, 0, &needed, nullptr);
    if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) continue;
    std::vector<std::uint8_t> buffer(needed);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!SetupDiGetDeviceInterfaceDetailA(raw, &item, detail, needed, nullptr, nullptr)) continue;
    HANDLE opened = openShared(detail->DevicePath);
    if (opened == INVALID_HANDLE_VALUE) continue;
    const UniqueHandle device(opened);
    HidDeviceInfo info;
    info.path = detail->DevicePath;
    if (describe(opened, info)) out.push_back(info);
  }
}

void* nativeOpenHid(const char* path, std::uint32_t* error) {
  HANDLE device = openShared(path);
  if (device == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return nullptr;
  }
  return device;
}

std::uint32_t nativeWriteHid(void* device, const std::uint8_t* report, std::uint32_t length) {
  DWORD written = 0;
  if (!WriteFile(device, report, length, &written, nullptr)) return GetLastError();
  return written == length ? 0u : static_cast<std::uint32_t>(ERROR_WRITE_FAULT);
}

void nativeCloseHid(void* device) { CloseHandle(device); }

std::uint32_t nativeRegisterWindowMessage(const char* name) { return RegisterWindowMessageA(name); }

void nativeBroadcastMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                            std::uint32_t timeoutMs) {
  DWORD_PTR result = 0;
  SendMessageTimeoutA(HWND_BROADCAST, message, wParam, lParam, SMTO_ABORTIFHUNG | SMTO_NORMAL,
                      timeoutMs, &result);
}

}  // namespace kx::platform::detail
