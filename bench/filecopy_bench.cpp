// FileCopy of a 100 MB file against cp(1), both within the page cache of one
// file system. FileCopy also flushes its copy to disk before it replaces the
// target, so "cp + sync" (cp, then fsync of the copy) is the like-for-like
// baseline; plain cp is the upper bound. Goal: FileCopy at least 0.7x cp.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kx/platform/file.h"
#include "kx/platform/fs.h"
#include "kx/platform/path.h"
#include "kx/storeaccess/wrappers.h"

namespace {

constexpr std::size_t kFileBytes = 100u << 20;

// One 100 MB source for every benchmark, removed at exit.
class Workspace {
 public:
  Workspace() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kxcopy-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    std::ofstream out(source(), std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + 7);
    for (std::size_t written = 0; written < kFileBytes; written += block.size()) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  ~Workspace() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string source() const { return folder_ + "/source.bin"; }
  std::string target() const { return folder_ + "/target.bin"; }

 private:
  std::string folder_;
};

Workspace& workspace() {
  static Workspace instance;
  return instance;
}

void BM_FileCopy(benchmark::State& state) {
  const std::string source = kx::platform::windowsForm(workspace().source());
  const std::string target = kx::platform::windowsForm(workspace().target());
  for (auto _ : state) {
    if (FileCopy(source.c_str(), target.c_str()) != 1) state.SkipWithError("FileCopy failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

// FileCopy's loop (same buffer, same platform calls) without the flush: shows
// how much of FileCopy's time is the copy and how much the trip to the disk.
void BM_CopyLoopWithoutFlush(benchmark::State& state) {
  namespace platform = kx::platform;
  const std::string source = platform::windowsForm(workspace().source());
  const std::string target = platform::windowsForm(workspace().target());
  const std::string temporary = target + ".$$$";
  std::string buffer(131072, '\0');
  for (auto _ : state) {
    const platform::FileHandle in = platform::openFile(source.c_str(), platform::kAccessRead,
                                                       platform::kShareRead | platform::kShareWrite,
                                                       platform::Disposition::kOpenExisting);
    const platform::FileHandle out = platform::openFile(
        temporary.c_str(), platform::kAccessRead | platform::kAccessWrite,
        platform::kShareRead | platform::kShareWrite, platform::Disposition::kCreateAlways);
    std::uint32_t got = 0;
    std::uint32_t put = 0;
    while (platform::readFile(in, buffer.data(), 131072, &got) && got > 0) {
      platform::writeFile(out, buffer.data(), got, &put);
    }
    platform::closeFile(out);
    platform::closeFile(in);
    if (!platform::replaceFile(temporary.c_str(), target.c_str())) {
      state.SkipWithError("replace failed");
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

void runShell(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("command failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

void BM_Cp(benchmark::State& state) {
  runShell(state, "/bin/cp '" + workspace().source() + "' '" + workspace().target() + "'");
}

void BM_CpThenSync(benchmark::State& state) {
  runShell(state, "/bin/cp '" + workspace().source() + "' '" + workspace().target() +
                      "' && /bin/sync '" + workspace().target() + "'");
}

BENCHMARK(BM_FileCopy)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_CopyLoopWithoutFlush)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_CpThenSync)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
