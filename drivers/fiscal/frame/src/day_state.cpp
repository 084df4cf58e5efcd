#include "kx/fiscal/day_state.h"

#include "kx/kxaux/profile.h"
#include "kx/platform/fs.h"
#include "kx/storeaccess/wrappers.h"

namespace kx::fiscal {
namespace {

namespace platform = kx::platform;

// Outside the day-state calls the main setup file is always the selected one.
struct SelectMainSetupFileOnExit {
  ~SelectMainSetupFileOnExit() { KXAUX_SetSetupFileName(SETUPFILE_DEFAULT); }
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
  // A file that does not exist yet leaves the staging copy empty.
  if (FileExists(target.c_str()) && !FileCopy(target.c_str(), staging.path().c_str())) {
    return false;
  }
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
