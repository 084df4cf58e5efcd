// The updater's speed goals: reading package blocks against md5sum; testing
// and extracting a package's zip of 50 MB of deflated modules, and a whole
// update of that package (with the signature check and without), each
// against unzip of the same zip, interleaved, on disk (below the working
// folder, or KX_BENCH_DISK_DIR), the ratio printed (counter `ratio`, ours /
// unzip); and a whole update's time against its number of entries.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "bench_disk.h"
#include "kx/platform/fs.h"
#include "kx/platform/path.h"
#include "kx/testing/scoped_env.h"
#include "kx/testing/temp_folder.h"
#include "kx/upgrader/arquivo_kxp.h"
#include "kx/upgrader/atualiza.h"
#include "kx/upgrader/package_zip.h"
#include "kx/upgrader/staged_install.h"
#include "kxp_packager.h"
#include "kxp_signer.h"

namespace {

using kx::testing::TempFolder;

std::string randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(random() & 0xFF);
  return out;
}

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::abort();
}

constexpr std::size_t kBlockBytes = 32u << 20;

void BM_ReadPackageBlocks(benchmark::State& state) {
  TempFolder folder, tmp;
  kx::testing::ScopedEnv env("TMP", tmp.native());
  folder.write("kx2w-loja-07.kxp", kx::testing::buildPackage({}, kx::testing::infoText("loja-07"),
                                                             randomBytes(kBlockBytes, 7)));
  kx::upgrader::ArquivoKxp package;
  for (auto _ : state) package.read(folder.windowsPath("kx2w-loja-07.kxp"), false);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlockBytes));
}
BENCHMARK(BM_ReadPackageBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Md5sum(benchmark::State& state) {
  TempFolder folder;
  folder.write("data", randomBytes(kBlockBytes, 7));
  for (auto _ : state) run("md5sum " + folder.nativePath("data") + " > /dev/null");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlockBytes));
}
BENCHMARK(BM_Md5sum)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- a 50 MB package of deflated entries, on disk, against unzip ----

constexpr std::size_t kInstalledBytes = 50u << 20;

// A module's bytes as they deflate: 4 KB pages of code and resources that do
// not shrink, of repeated text and tables, and of zeros with a few bytes set;
// about half the size once deflated.
std::string moduleBytes(std::size_t size, unsigned seed) {
  static constexpr std::string_view kWords[] = {"KXAUX_",       "DrvFISCAL_",   "Erro ", "CUPOM ",
                                                "\x8b\x45\x08", "\xe8\x00\x00", "TOTAL", "  "};
  std::mt19937 random(seed);
  std::string out(size, '\0');
  for (std::size_t page = 0; page < size; page += 4096) {
    const std::size_t end = std::min(size, page + 4096);
    const unsigned kind = random() % 4;
    for (std::size_t i = page; i < end;) {
      if (kind < 2) {
        out[i++] = static_cast<char>(random() & 0xFF);
      } else if (kind == 2) {
        for (char c : kWords[random() % std::size(kWords)]) {
          if (i < end) out[i++] = c;
        }
      } else {
        out[i++] = random() % 64 == 0 ? static_cast<char>(random() & 0xFF) : '\0';
      }
    }
  }
  return out;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double secondsOf(const std::string& command) {
  const double start = kx::bench::wallSeconds();
  run(command);
  return kx::bench::wallSeconds() - start;
}

// An empty folder again (its contents gone with the page cache's copies).
void emptyFolder(const std::filesystem::path& folder) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
}

// Eight modules, kInstalledBytes in all, deflated by zip as the packager
// does, in p.zip of a scratch folder on disk; made once for the run.
struct DeflatedZip {
  kx::bench::DiskFolder folder{"upgrader"};
  std::string path = folder.nativePath("p.zip");
  DeflatedZip() {
    folder.makeFolder("entries");
    for (int i = 0; i < 8; ++i) {
      std::ofstream(folder.nativePath("entries/m" + std::to_string(i) + ".dll"), std::ios::binary)
          << moduleBytes(kInstalledBytes / 8, 19 + i);
    }
    run("cd '" + folder.nativePath("entries") + "' && zip -qX '" + path + "' m*.dll");
    std::filesystem::remove_all(folder.nativePath("entries"));
  }
};

DeflatedZip& deflatedZip() {
  static DeflatedZip zip;
  return zip;
}

// The ratio counters of a figure against its anchor, both summed over the
// run's iterations.
void reportAgainst(benchmark::State& state, const char* ours, double oursSeconds,
                   const char* anchor, double anchorSeconds) {
  const auto n = static_cast<double>(state.iterations());
  if (n == 0 || anchorSeconds <= 0) return;
  state.counters[std::string(ours) + "_ms"] = oursSeconds / n * 1e3;
  state.counters[std::string(anchor) + "_ms"] = anchorSeconds / n * 1e3;
  state.counters["ratio"] = oursSeconds / anchorSeconds;
  state.counters["installed_MB"] = static_cast<double>(kInstalledBytes) / (1u << 20);
  state.counters["zip_MB"] =
      static_cast<double>(std::filesystem::file_size(deflatedZip().path)) / (1u << 20);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInstalledBytes));
}

// The package's zip tested and its entries inflated into a folder through the
// staged install, against `unzip -t` and `unzip -o` of the same zip into
// another, interleaved iteration by iteration.
void BM_TestAndExtract(benchmark::State& state) {
  DeflatedZip& zipFile = deflatedZip();
  zipFile.folder.makeFolder("ours");
  zipFile.folder.makeFolder("unzip");
  const std::string target = zipFile.folder.windowsPath("ours\\");
  const std::string anchorFolder = zipFile.folder.nativePath("unzip");
  const std::string unzip = "unzip -tq '" + zipFile.path + "' > /dev/null && unzip -oq '" +
                            zipFile.path + "' -d '" + anchorFolder + "'";
  double ours = 0, anchor = 0;
  for (auto _ : state) {
    emptyFolder(zipFile.folder.nativePath("ours"));
    const double start = kx::bench::wallSeconds();
    kx::upgrader::PackageZip zip;
    if (!zip.open(kx::platform::windowsForm(zipFile.path)) || !zip.test()) std::abort();
    kx::upgrader::StagedInstall staged(target, target + "j.jrn");
    for (const auto& entry : zip.entries()) {
      if (!staged.stage(entry.name, entry.time,
                        [&](kx::platform::FileHandle h) { return zip.extract(entry, h); })) {
        std::abort();
      }
    }
    if (!staged.commit()) std::abort();
    const double took = kx::bench::wallSeconds() - start;
    ours += took;
    state.SetIterationTime(took);
    emptyFolder(anchorFolder);
    anchor += secondsOf(unzip);
  }
  reportAgainst(state, "ours", ours, "unzip", anchor);
}
BENCHMARK(BM_TestAndExtract)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// A whole update of the 50 MB package (read, checked or not against its
// signature, tested, installed into a folder without the modules, so that
// nothing is backed up), against `unzip -o` of its zip: the same bytes
// inflated and written. Interleaved iteration by iteration; TMP, where the
// updater keeps its copies, is on the same disk.
void BM_Update50MB(benchmark::State& state) {
  const bool checked = state.range(0) != 0;
  DeflatedZip& zipFile = deflatedZip();
  const kx::bench::DiskFolder& folder = zipFile.folder;
  folder.makeFolder("tmp");
  folder.makeFolder("server/atualiza");
  kx::testing::ScopedEnv env("TMP", folder.nativePath("tmp"));
  const std::string package =
      kx::testing::buildPackage({}, kx::testing::infoText("loja-07"), readFile(zipFile.path));
  std::ofstream(folder.nativePath("server/atualiza/kx2w-loja-07.kxp"), std::ios::binary) << package;
  std::ofstream(folder.nativePath("server/atualiza/kx2w-loja-07.kxp.sig"), std::ios::binary)
      << kx::testing::signPackage(kx::testing::testSigningKey(), package);
  const std::string versionFile =
      "versao=loja-05\r\nrelease=1\r\ndirserv=" + folder.windowsPath("server\\") + "\r\n";
  kx::upgrader::UpdaterSettings settings;
  settings.checkSignature = checked;
  settings.publicKeyHex = kx::testing::testSigningKey().publicHex;
  const std::string anchorFolder = folder.nativePath("unzip");
  const std::string unzip = "unzip -oq '" + zipFile.path + "' -d '" + anchorFolder + "'";
  double ours = 0, anchor = 0;
  for (auto _ : state) {
    emptyFolder(folder.nativePath("install"));
    std::ofstream(folder.nativePath("install/versao.txt"), std::ios::binary) << versionFile;
    const double start = kx::bench::wallSeconds();
    kx::upgrader::Atualiza updater(folder.windowsPath("install\\"), settings);
    updater.readVersionFile(folder.windowsPath("install\\versao.txt"));
    if (updater.findPackage() != 1) std::abort();
    try {
      updater.runUpdate();
    } catch (const kx::upgrader::FatalError& e) {
      state.SkipWithError(e.what());
      break;
    }
    const double took = kx::bench::wallSeconds() - start;
    ours += took;
    state.SetIterationTime(took);
    emptyFolder(anchorFolder);
    anchor += secondsOf(unzip);
  }
  if (!std::filesystem::exists(folder.nativePath("install/m7.dll"))) {
    state.SkipWithError("the update installed nothing");
  }
  reportAgainst(state, "update", ours, "unzip", anchor);
}
BENCHMARK(BM_Update50MB)
    ->ArgName("signature")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(4);

// A whole update of a package of `n` one-byte entries over a folder that
// already holds half of them: the time must grow in proportion to n (the
// reported complexity), not with one folder listing per file.
void BM_UpdateEntries(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  TempFolder install, server, tmp;
  kx::testing::ScopedEnv env("TMP", tmp.native());
  server.makeFolder("atualiza");
  std::vector<kx::testing::ZipEntry> files;
  for (int i = 0; i < count; ++i) files.push_back({"m" + std::to_string(i) + ".dll", "x"});
  server.write("atualiza/kx2w-loja-07.kxp",
               kx::testing::buildPackage({}, kx::testing::infoText("loja-07"),
                                         kx::testing::buildZip(files)));
  install.write("versao.txt",
                "versao=loja-05\r\nrelease=1\r\ndirserv=" + server.windows() + "\r\n");
  kx::upgrader::UpdaterSettings settings;
  settings.limits.maxEntries = static_cast<std::uint64_t>(count);
  for (auto _ : state) {
    state.PauseTiming();
    for (const std::string& name : install.names()) {
      if (name != "versao.txt" && name != "atualiza")
        kx::platform::deleteFile(install.windowsPath(name).c_str());
    }
    kx::platform::deleteFile(install.windowsPath("atualiza\\bkpw-101.zip").c_str());
    for (int i = 0; i < count; i += 2) install.write("M" + std::to_string(i) + ".DLL", "old");
    state.ResumeTiming();
    kx::upgrader::Atualiza updater(install.windows(), settings);
    updater.readVersionFile(install.windowsPath("versao.txt"));
    if (updater.findPackage() != 1) std::abort();
    updater.runUpdate();
  }
  state.SetComplexityN(count);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_UpdateEntries)
    ->RangeMultiplier(4)
    ->Range(256, 4096)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
