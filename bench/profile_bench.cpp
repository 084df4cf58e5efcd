// Reading a setup file one key at a time must cost little more than parsing
// the file once: the parse is kept while the file stays the same.
//
// ReadEveryKey reads all 1,000 keys of a setup file through kxaux32, one call
// each; ParseOnce reads and parses the same file once. Goal: ReadEveryKey at
// most 3x ParseOnce. LookUpEveryKey is the same 1,000 reads on a parse already
// in hand: ReadEveryKey less that is what checking the file costs (one fstat
// per call, so that every call sees the file as it is).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ini_engine.h"
#include "kx/kxaux.h"
#include "kx/platform/file.h"

namespace {

constexpr int kSections = 10;
constexpr int kKeysPerSection = 100;

struct SetupFile {
  SetupFile() {
    folder = std::filesystem::temp_directory_path() / "kx-profile-bench";
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / "korvanix.ini", std::ios::binary | std::ios::trunc);
    for (int s = 0; s < kSections; ++s) {
      sections.push_back("Section" + std::to_string(s));
      out << "[" << sections.back() << "]\r\n";
      for (int k = 0; k < kKeysPerSection; ++k) {
        const std::string key = "Key" + std::to_string(1000 + k);
        if (s == 0) keys.push_back(key);
        out << key << "=Value of key " << k << " in section " << s << "\r\n";
      }
    }
    out.close();
    windowsName = (folder / "korvanix.ini").string();
    for (char& c : windowsName) c = c == '/' ? '\\' : c;
    KXAUX_SetSetupFileName(windowsName.c_str());
  }
  ~SetupFile() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  std::filesystem::path folder;
  std::string windowsName;
  std::vector<std::string> sections;
  std::vector<std::string> keys;
};

const SetupFile& setupFile() {
  static const SetupFile file;
  return file;
}

std::string readWholeFile(const char* name) {
  using namespace kx::platform;
  std::string bytes;
  const FileHandle h =
      openFile(name, kAccessRead, kShareRead | kShareWrite, Disposition::kOpenExisting);
  char chunk[65536];
  std::uint32_t done = 0;
  while (readFile(h, chunk, sizeof chunk, &done) && done > 0) bytes.append(chunk, done);
  closeFile(h);
  return bytes;
}

void ParseOnce(benchmark::State& state) {
  const SetupFile& file = setupFile();
  for (auto _ : state) {
    kx::platform::ini::Document document(readWholeFile(file.windowsName.c_str()));
    benchmark::DoNotOptimize(document);
  }
}
BENCHMARK(ParseOnce)->Unit(benchmark::kMicrosecond);

void ParseOnceFromMemory(benchmark::State& state) {
  const std::string bytes = readWholeFile(setupFile().windowsName.c_str());
  for (auto _ : state) {
    kx::platform::ini::Document document(bytes);
    benchmark::DoNotOptimize(document);
  }
}
BENCHMARK(ParseOnceFromMemory)->Unit(benchmark::kMicrosecond);

void ReadEveryKey(benchmark::State& state) {
  const SetupFile& file = setupFile();
  char value[64];
  for (auto _ : state) {
    for (const std::string& section : file.sections) {
      for (const std::string& key : file.keys) {
        KXAUX_GetProfileString(section.c_str(), key.c_str(), "", value, sizeof value);
        benchmark::DoNotOptimize(value);
      }
    }
  }
  state.counters["keys"] = kSections * kKeysPerSection;
}
BENCHMARK(ReadEveryKey)->Unit(benchmark::kMicrosecond);

void LookUpEveryKey(benchmark::State& state) {
  const SetupFile& file = setupFile();
  const kx::platform::ini::Document document(readWholeFile(file.windowsName.c_str()));
  char value[64];
  for (auto _ : state) {
    for (const std::string& section : file.sections) {
      for (const std::string& key : file.keys) {
        document.read(section.c_str(), key.c_str(), "", value, sizeof value);
        benchmark::DoNotOptimize(value);
      }
    }
  }
}
BENCHMARK(LookUpEveryKey)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
