// The machine's own HID devices and desktop, behind hid.h and
// window_broadcast.h.
#pragma once
#include <cstdint>
#include <vector>

#include "kx/platform/hid.h"

namespace kx::platform::detail {

// 0 or a WinError code.
std::uint32_t nativeEnumerateHid(std::vector<HidDeviceInfo>& out);
void* nativeOpenHid(const char* path, std::uint32_t* error);
std::uint32_t nativeWriteHid(void* device, const std::uint8_t* report, std::uint32_t length);
void nativeCloseHid(void* device);

std::uint32_t nativeRegisterWindowMessage(const char* name);
void nativeBroadcastMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                            std::uint32_t timeoutMs);

}  // namespace kx::platform::detail
