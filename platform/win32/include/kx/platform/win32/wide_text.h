// Texts are Windows-1252 on our side and UTF-16 on the system's: converted
// at the boundary, whatever the machine's code page.
#pragma once
#include <cstring>
#include <cwchar>
#include <string>

#include "kx/platform/win32/win.h"

namespace kx::platform::win32 {

inline constexpr UINT kTextCodePage = 1252;

inline std::wstring wide(const char* text) {
  if (text == nullptr || *text == '\0') return {};
  const int n = MultiByteToWideChar(kTextCodePage, 0, text, -1, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
  MultiByteToWideChar(kTextCodePage, 0, text, -1, out.data(), n);
  out.resize(std::wcslen(out.c_str()));
  return out;
}

inline std::wstring wide(const std::string& text) { return wide(text.c_str()); }

inline std::string narrow(const wchar_t* text) {
  if (text == nullptr || *text == L'\0') return {};
  const int n = WideCharToMultiByte(kTextCodePage, 0, text, -1, nullptr, 0, "?", nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
  WideCharToMultiByte(kTextCodePage, 0, text, -1, out.data(), n, "?", nullptr);
  out.resize(std::strlen(out.c_str()));
  return out;
}

}  // namespace kx::platform::win32
