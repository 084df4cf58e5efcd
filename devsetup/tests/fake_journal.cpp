/*
 * Builds the folder each test runs in and reads back what happened there. make creates the
 * checkout and points kxaux32's paths at it; the fake modules then append their calls to
 * fakedrv.jnl, which takeCalls parses from the point where the last take ended. Error lines go to
 * one log folder shared by the whole process, so make counts those already present and errorLines
 * leaves them out. make must therefore run before any reader.
 */
#include "fake_journal.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "kx/kxaux/logs.h"
#include "kx/kxaux/profile.h"
#include "kx/testing/log_reader.h"
#include "kx/testing/temp_folder.h"

namespace kx::devsetup::test {
namespace {

// kxaux32 names its log folder once per process, at the first line: every
// test's lines go to this one folder, which outlives the tests' folders.
kx::testing::TempFolder& logHome() {
  static kx::testing::TempFolder home;
  // Initialised after home, whose path it needs. The trace line is written while PATH_STATE still
  // points here, which settles the log folder before make moves that path to a test's folder.
  static const bool named = [] {
    KXAUX_SetPath(PATH_STATE, home.windows().c_str());
    KXAUX_PRINTFTRACE("TESTE", "log dos testes do instalador");
    return true;
  }();
  (void)named;
  return home;
}

std::vector<std::string> allErrorLines() {
  std::vector<std::string> lines;
  const std::filesystem::path logs = logHome().nativePath("logerros");
  std::error_code error;
  // The error code keeps a missing folder from throwing; the loop then has no files and the result
  // is empty.
  for (const auto& file : std::filesystem::directory_iterator(logs, error)) {
    const std::string name = file.path().filename().string();
    if (name.rfind("erro.", 0) != 0) continue;
    const auto contents = kx::testing::decodeLog(logHome().read("logerros/" + name));
    EXPECT_TRUE(contents.ok()) << contents.error;
    lines.insert(lines.end(), contents.lines.begin(), contents.lines.end());
  }
  return lines;
}

}  // namespace

void InstallerFolder::make(const std::string& korvanixIni, const std::string& kxdrvInf) {
  kx::testing::CheckoutSetup setup;
  setup.korvanixIni = korvanixIni;
  setup.testModules = {"fakedrv.d32",   "fakeload0.d32", "fakeopen1.d32",
                       "fakeopen2.d32", "fakestat.d32",  "fakeerase.d32",
                       "fakedesc.d32",  "noentry.d32",   "underscore.d32"};
  // Must come before the paths are set below, or the first log line could settle the log in a
  // folder that is deleted with its test.
  logHome();
  // Destroys the old checkout before the new one is built; assigning alone would have both alive
  // for a moment.
  folder_.reset();
  folder_ = std::make_unique<kx::testing::CheckoutFixture>(setup);
  if (!kxdrvInf.empty()) folder_->writeFile("kxdrv.inf", kxdrvInf);
  // The test program holds the only kxaux32: point its paths at this folder.
  const std::string windows = folder_->windowsFolder();
  for (std::int32_t path : {PATH_PROGRAM, PATH_SETUP, PATH_STATE}) {
    KXAUX_SetPath(path, windows.c_str());
  }
  // The journal is new with the folder and is read from its start, but the error log carries over
  // from earlier tests, so its present length becomes the starting point.
  journalTaken_ = 0;
  errorsSeen_ = allErrorLines().size();
}

std::vector<Call> InstallerFolder::takeCalls() {
  const std::string text = folder_->readFile("fakedrv.jnl");
  std::vector<Call> calls;
  std::istringstream lines(text.substr(journalTaken_));
  // The mark is a byte offset: after a take of 120 bytes the next one starts at 120. It stays
  // within the text because the journal grows until make replaces the folder.
  journalTaken_ = text.size();
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    Call call;
    std::string id;
    // Fields are split at blanks, so a parameter containing one would be cut at it.
    fields >> call.module >> id;
    // The second word here is not a number, and std::stoul would throw on it.
    if (id == "Descricao") continue;  // fakedesc's reading, checked by its own test
    call.id = static_cast<std::uint32_t>(std::stoul(id));
    fields >> call.message >> call.p1 >> call.p2;
    calls.push_back(call);
  }
  return calls;
}

std::vector<std::uint32_t> InstallerFolder::messages(const std::vector<Call>& calls) {
  std::vector<std::uint32_t> result;
  for (const Call& call : calls) result.push_back(call.message);
  return result;
}

std::vector<std::string> InstallerFolder::errorLines() const {
  std::vector<std::string> lines = allErrorLines();
  lines.erase(lines.begin(),
              lines.begin() + static_cast<std::ptrdiff_t>(std::min(errorsSeen_, lines.size())));
  // The log's own lines (a new file's header) are not the manager's.
  std::erase_if(lines,
                [](const std::string& line) { return line.find("[KXDRV]") == std::string::npos; });
  return lines;
}

std::string InstallerFolder::setupValue(const char* section, const char* key) const {
  char value[512] = {};
  // A module may have selected another setup file during its messages, as fakestat.d32 does, so
  // the default is selected again before reading.
  KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  KXAUX_GetProfileString(section, key, "", value, sizeof value);
  return value;
}

void InstallerFolder::copyModule(const std::string& from, const std::string& to) {
  folder_->writeFile(to, folder_->readFile(from));
}

}  // namespace kx::devsetup::test
