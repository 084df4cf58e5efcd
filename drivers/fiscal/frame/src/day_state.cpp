#include "kx/fiscal/day_state.h"

#include <vector>

#include "kx/kxaux/profile.h"
#include "kx/platform/file.h"
#include "kx/platform/fs.h"

namespace kx::fiscal {
namespace {

namespace platform = kx::platform;

// Outside the day-state calls the main setup file is always the selected one.
struct SelectMainSetupFileOnExit {
  ~SelectMainSetupFileOnExit() { KXAUX_SetSetupFileName(SETUPFILE_DEFAULT); }
};

class FileCloser {
 public:
  explicit FileCloser(platform::FileHandle h) : h_(h) {}
  ~FileCloser() {
    if (h_ != platform::kInvalidFile) platform::closeFile(h_);
  }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;
  platform::FileHandle get() const { return h_; }
  bool close() {
    const bool ok = platform::closeFile(h_);
    h_ = platform::kInvalidFile;
    return ok;
  }

 private:
  platform::FileHandle h_;
};

// Removes the staging copy unless it replaced the file.
class StagingFile {
 public:
  explicit StagingFile(std::string path) : path_(std::move(path)) {}
  ~StagingFile() {
    if (!path_.empty()) platform::deleteFile(path_.c_str());
  }
  StagingFile(const StagingFile&) = delete;
  StagingFile& operator=(const StagingFile&) = delete;
  const std::string& path() const { return path_; }
  void keep() { path_.clear(); }

 private:
  std::string path_;
};

// The current day-state file into the staging copy, which the platform made
// empty; a file that does not exist yet stays empty.
bool copyCurrent(const std::string& from, const std::string& to) {
  FileCloser source(platform::openFile(from.c_str(), platform::kAccessRead,
                                       platform::kShareRead | platform::kShareWrite,
                                       platform::Disposition::kOpenExisting));
  if (source.get() == platform::kInvalidFile) {
    return platform::fileAttributes(from.c_str()) == platform::kInvalidAttributes;
  }
  FileCloser target(platform::openFile(to.c_str(), platform::kAccessWrite, platform::kShareNone,
                                       platform::Disposition::kTruncateExisting));
  if (target.get() == platform::kInvalidFile) return false;
  std::vector<char> buffer(16 * 1024);
  for (;;) {
    std::uint32_t got = 0;
    if (!platform::readFile(source.get(), buffer.data(), static_cast<std::uint32_t>(buffer.size()),
                            &got)) {
      return false;
    }
    if (got == 0) break;
    std::uint32_t put = 0;
    if (!platform::writeFile(target.get(), buffer.data(), got, &put) || put != got) return false;
  }
  return platform::flushFile(target.get()) && target.close();
}

std::string stateFolder() {
  char folder[256] = {};
  KXAUX_GetPath(PATH_STATE, folder);
  return folder;
}

}  // namespace

void readDayState(const std::string& section,
                  const std::function<void(const ProfileSection&)>& read) {
  SelectMainSetupFileOnExit reselect;
  KXAUX_SetSetupFileName(SETUPFILE_DEVSTAT);
  read(ProfileSection(section));
}

bool writeDayState(const std::string& section, const DayValues& values) {
  const std::string folder = stateFolder();
  const std::string target = folder + "devstat.ini";
  std::string staged;
  if (!platform::tempFileName(folder.empty() ? "." : folder.c_str(), "dst", &staged)) return false;
  StagingFile staging(staged);
  if (!copyCurrent(target, staging.path())) return false;
  {
    SelectMainSetupFileOnExit reselect;
    if (KXAUX_SetSetupFileName(staging.path().c_str()) == 0) return false;
    const ProfileSection keys(section);
    for (const auto& [key, value] : values) {
      if (!keys.writeString(key.c_str(), value)) return false;
    }
    if (KXAUX_ProfFlush() == 0) return false;
  }
  if (!platform::replaceFile(staging.path().c_str(), target.c_str())) return false;
  staging.keep();
  return true;
}

}  // namespace kx::fiscal
