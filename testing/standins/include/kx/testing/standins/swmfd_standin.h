// The test kit's stand-in for the printer maker's swmfd.dll: the capture of
// the fiscal memory and the MFD (SWEDA_CapturarDispositivo) and the
// electronic fiscal file (SWEDA_ArquivoEletronicoCOTEPE). It records what it
// was given, fills the name buffers with the names it is told, lets the
// test act as the maker's library would (check the port is free, write the
// file) and answers as scripted. A test reaches it through the library's
// SwmfdStandin() (the copy the driver bound: the same file in one process).
#pragma once
#include <cstdint>

namespace kx::testing::standins {

enum : int { kSwmfdCaptureCall = 1, kSwmfdCotepeCall = 2 };

struct SwmfdCapture {
  std::int32_t device = 0;
  std::int32_t flags = 0;
  std::int32_t size = 0;
  std::int32_t timeoutMs = 0;
  std::int32_t extra1 = 0;
  std::int32_t extra2 = 0;
};

struct SwmfdStandinState {
  // Answers: the capture of the fiscal memory (device 2), of the MFD
  // (device 1) and the generation.
  std::int16_t memoryAnswer = 0;
  std::int16_t mfdAnswer = 0;
  std::int16_t cotepeAnswer = 0;
  // The names written into the driver's buffers.
  char memoryFile[64] = "MF0001.BIN";
  char mfdFile[64] = "MFD0001.BIN";
  // Called inside each call; null: nothing.
  void (*during)(int call, void* context) = nullptr;
  void* context = nullptr;
  // What it saw.
  std::int32_t captures = 0;
  SwmfdCapture capture[2];
  std::int32_t cotepes = 0;
  char cotepeMfd[256] = {};
  char cotepeMemory[256] = {};
  char target[256] = {};
  char start[32] = {};
  char end[32] = {};
  std::int32_t cotepeLast = 0;
};

}  // namespace kx::testing::standins
