// The updater's speed goals: reading package blocks against md5sum, testing
// and extracting a package's zip against unzip, a whole update with the
// signature check against one without, and a whole update's time against its
// number of entries.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdlib>
#include <random>
#include <string>

#include "kx/platform/fs.h"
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

// Eight entries, `size` bytes in all, stored as the packager's zip tool would.
std::vector<kx::testing::ZipEntry> entries(std::size_t size) {
  std::vector<kx::testing::ZipEntry> out;
  for (int i = 0; i < 8; ++i) {
    out.push_back({"m" + std::to_string(i) + ".dll", randomBytes(size / 8, 19 + i)});
  }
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

constexpr std::size_t kZipBytes = 32u << 20;

void BM_TestAndExtract(benchmark::State& state) {
  TempFolder folder, target;
  folder.write("p.zip", kx::testing::buildZip(entries(kZipBytes)));
  for (auto _ : state) {
    kx::upgrader::PackageZip zip;
    if (!zip.open(folder.windowsPath("p.zip")) || !zip.test()) std::abort();
    kx::upgrader::StagedInstall staged(target.windows(), target.windowsPath("j.jrn"));
    for (const auto& entry : zip.entries()) {
      if (!staged.stage(entry.name, entry.time,
                        [&](kx::platform::FileHandle h) { return zip.extract(entry, h); })) {
        std::abort();
      }
    }
    if (!staged.commit()) std::abort();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kZipBytes));
}
BENCHMARK(BM_TestAndExtract)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnzipTestAndExtract(benchmark::State& state) {
  TempFolder folder, target;
  folder.write("p.zip", kx::testing::buildZip(entries(kZipBytes)));
  const std::string zip = folder.nativePath("p.zip");
  for (auto _ : state)
    run("unzip -tq " + zip + " > /dev/null && unzip -oq " + zip + " -d " + target.native());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kZipBytes));
}
BENCHMARK(BM_UnzipTestAndExtract)->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole update of a 50 MB package, with the signature check on or off.
void BM_Update50MB(benchmark::State& state) {
  const bool checked = state.range(0) != 0;
  TempFolder install, server, tmp;
  kx::testing::ScopedEnv env("TMP", tmp.native());
  server.makeFolder("atualiza");
  const std::string package = kx::testing::buildPackage({}, kx::testing::infoText("loja-07"),
                                                        kx::testing::buildZip(entries(50u << 20)));
  server.write("atualiza/kx2w-loja-07.kxp", package);
  server.write("atualiza/kx2w-loja-07.kxp.sig",
               kx::testing::signPackage(kx::testing::testSigningKey(), package));
  install.write("versao.txt",
                "versao=loja-05\r\nrelease=1\r\ndirserv=" + server.windows() + "\r\n");
  kx::upgrader::UpdaterSettings settings;
  settings.checkSignature = checked;
  settings.publicKeyHex = kx::testing::testSigningKey().publicHex;
  for (auto _ : state) {
    kx::upgrader::Atualiza updater(install.windows(), settings);
    updater.readVersionFile(install.windowsPath("versao.txt"));
    if (updater.findPackage() != 1) std::abort();
    updater.runUpdate();
  }
}
BENCHMARK(BM_Update50MB)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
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
