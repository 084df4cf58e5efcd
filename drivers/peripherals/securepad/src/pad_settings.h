// The pad layer's settings, which live only in ppvisa.ini (Windows folder),
// and the files the driver writes for the pad layer and the SiTef client.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace kx::securepad {

struct PadMaker {
  const char* name;
  const char* library16;
  const char* library32;
  const char* section;
};
inline constexpr std::array<PadMaker, 5> kMakers = {{
    {"Verifone", "PPVFNW16.DLL", "PPVFNW32.DLL", "VFN"},
    {"Dione", "PPDIOW16.DLL", "PPDIOW32.DLL", "DIO"},
    {"Schlumberger", "PPSLBW16.DLL", "PPSLBW32.DLL", "SLB"},
    {"Gertec", "PPGERW16.DLL", "PPGERW32.DLL", "GER"},
    {"Ingenico", "PPINGW16.DLL", "PPINGW32.DLL", "ING"},
}};
inline constexpr std::size_t kVerifone = 0;
// One port range for the dialog and for reading ppvisa.ini: COM1 to COM8.
inline constexpr std::uint32_t kPortCount = 8;

struct PadSettings {
  std::size_t maker = kVerifone;
  std::array<std::uint32_t, kMakers.size()> port{};  // 0-based
  std::array<std::uint32_t, kMakers.size()> sam{0, 1, 1, 1, 1};
  std::string version = "CHIP";
};

// The file's full name in the Windows folder.
std::string ppvisaPath();
PadSettings readPadSettings();
// True when the file lacks its EMV table (AID01 of 7 characters or fewer).
bool padFilesMissing();
// ppvisa.ini, section CliSiTef of the main setup file and clisitef.ini.
void writePadFiles(const PadSettings& settings);

}  // namespace kx::securepad
