// Any bytes as an update package, as the updater reads and installs it. The
// first byte chooses what the rest is:
//   0: a package file as it lies in the server folder;
//   1: the zip of a package whose blocks are sound (written here), so the
//      zip, its names and the install are reached at every input;
//   2: a package file name and an IdVersao literal, one per line.
// Oracles beyond a crash: a refused package leaves no temporary file; an
// accepted zip installs exactly its listed entries, each of its stated size,
// into the target folder and nothing anywhere else, and a file it replaces
// keeps its name whatever the entry's spelling; a failed install leaves the
// folder as it was; a version literal that
// parses keeps its bounds.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_folder.h"
#include "kx/platform/environment.h"
#include "kx/platform/fs.h"
#include "kx/upgrader/arquivo_kxp.h"
#include "kx/upgrader/package_error.h"
#include "kx/upgrader/package_zip.h"
#include "kx/upgrader/staged_install.h"
#include "kx/upgrader/version_kxp.h"
#include "kxp_packager.h"

namespace {

namespace fs = std::filesystem;
using kx::kxdb::fuzz::folder;
using kx::upgrader::PackageError;

// The fuzz folder holds "tmp" (the temporary folder), "pkg" (the package),
// "out" (the install target) and "jrn" (the journal's folder).
std::string native(const char* sub) { return folder().windows() + sub; }

fs::path nativeFolder(const char* sub) {
  std::string path = folder().windows() + sub;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return fs::path(path);
}

void prepare() {
  static const bool done = [] {
    for (const char* sub : {"tmp", "pkg", "out", "jrn"}) fs::create_directory(nativeFolder(sub));
    const std::string tmp = nativeFolder("tmp").string();
    kx::platform::setEnvironment("TMP", tmp.c_str());
    kx::platform::setEnvironment("TEMP", tmp.c_str());
    return true;
  }();
  (void)done;
}

// What a folder holds, name and size, as the platform lists it: names in the
// system's text, as the updater wrote them (std::filesystem would give
// Windows names in UTF-8).
std::map<std::string, std::uint64_t> listed(const char* sub) {
  std::string pattern = native(sub);
  if (*sub != '\0') pattern += '\\';
  pattern += '*';
  std::map<std::string, std::uint64_t> found;
  kx::platform::FindEntry entry;
  auto finder = kx::platform::findFirst(pattern.c_str(), &entry);
  for (bool more = finder != nullptr; more; more = finder->next(&entry)) {
    if (entry.name != "." && entry.name != "..") found.emplace(entry.name, entry.size);
  }
  return found;
}

std::set<std::string> namesIn(const char* sub) {
  std::set<std::string> names;
  for (const auto& [name, size] : listed(sub)) names.insert(name);
  return names;
}

void clear(const char* sub) {
  for (const auto& entry : fs::directory_iterator(nativeFolder(sub))) fs::remove_all(entry.path());
}

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "oracle: %s\n", what);
  std::abort();
}

void expectOnlyOurFolders() {
  if (namesIn("") != std::set<std::string>{"jrn", "out", "pkg", "tmp"}) {
    broken("a file was written beside the target folder");
  }
}

std::string folded(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

// What the target folder holds before each install: a package may replace
// these under another spelling, and they must keep theirs.
const std::pair<const char*, const char*> kInstalled[] = {{"CAIXA32.EXE", "old caixa"},
                                                          {"kxaux32.dll", "old aux"}};

std::string contentOf(const std::string& name) {
  std::ifstream in(nativeFolder("out") / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void install(const std::string& zipPath) {
  kx::upgrader::PackageLimits limits{64, 4};
  kx::upgrader::PackageZip zip;
  if (!zip.open(zipPath, limits) || !zip.test()) return;
  std::set<std::string> before, expected;
  for (const auto& [name, bytes] : kInstalled) {
    folder().write(std::string("out/") + name, bytes);
    before.insert(name);
  }
  expected = before;
  std::set<std::string> distinct;
  std::uint64_t total = 0;
  for (const auto& entry : zip.entries()) {
    bool replaces = false;
    for (const auto& [name, bytes] : kInstalled)
      replaces = replaces || folded(name) == folded(entry.name);
    if (!replaces) expected.insert(entry.name);
    distinct.insert(folded(entry.name));
    total += entry.size;
  }
  if (distinct.size() != zip.entries().size()) broken("two entries install one file");
  if (zip.entries().size() > limits.maxEntries || total > limits.maxBytes()) {
    broken("a zip past the limits was accepted");
  }
  bool installed = true;
  {
    kx::upgrader::StagedInstall staged(native("out\\"), native("jrn\\upgrader.jrn"));
    for (const auto& entry : zip.entries()) {
      installed = installed && staged.stage(entry.name, entry.time,
                                            [&](auto h) { return zip.extract(entry, h); });
    }
    installed = installed && staged.commit();
  }
  if (installed) {
    if (namesIn("out") != expected) broken("the files installed are not the entries listed");
    const auto sizes = listed("out");
    for (const auto& entry : zip.entries()) {
      std::string name = entry.name;
      for (const auto& [had, bytes] : kInstalled) {
        if (folded(had) == folded(name)) name = had;
      }
      if (sizes.at(name) != entry.size) {
        broken("a file installed is not its stated size");
      }
    }
  } else {
    if (namesIn("out") != before) broken("a failed install left other files than it found");
    for (const auto& [name, bytes] : kInstalled) {
      if (contentOf(name) != bytes) broken("a failed install did not put a file back");
    }
  }
  if (!namesIn("jrn").empty()) broken("a journal was left behind");
  expectOnlyOurFolders();
  clear("out");
}

void readPackage(const std::string& bytes) {
  folder().write("pkg/kx2w-loja-07.kxp", bytes);
  {
    kx::upgrader::ArquivoKxp package;
    try {
      package.read(native("pkg\\kx2w-loja-07.kxp"), false);
    } catch (const PackageError&) {
      if (!namesIn("tmp").empty()) broken("a refused package left a temporary file");
      return;
    }
    if (namesIn("tmp").size() != 1) broken("an accepted package has no zip of its own");
    if (package.idVersao.name.size() > 5) broken("a version name longer than 5");
    install(package.tempZip());
  }
  if (!namesIn("tmp").empty()) broken("the package's zip outlived it");
}

void parseVersions(const std::string& text) {
  const auto cut = text.find('\n');
  const std::string name = text.substr(0, cut);
  const std::string key = cut == std::string::npos ? std::string() : text.substr(cut + 1);
  try {
    const auto v = kx::upgrader::VersaoKxp::parseName(name);
    if (v.name.empty() || v.name.size() > 5 || v.number < 0 || v.number > 99 || v.build < 0 ||
        v.build > 999 || v.text().size() != v.name.size() + 3) {
      broken("a file name parsed out of bounds");
    }
    if (v.compare(v) != 0) broken("a version differs from itself");
  } catch (const PackageError&) {
  }
  try {
    const auto v = kx::upgrader::VersaoKxp::parseKey(key);
    if (!key.empty() && (v.name.empty() || v.name.size() > 5 || v.number < 0)) {
      broken("a key parsed out of bounds");
    }
  } catch (const PackageError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  prepare();
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      readPackage(rest);
      break;
    case 1:
      readPackage(kx::testing::buildPackage({}, kx::testing::infoText("loja-07"), rest));
      break;
    default:
      parseVersions(rest);
      break;
  }
  return 0;
}
