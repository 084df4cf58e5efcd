// DrvLOG_Transfere: the day files up to the day file's date are copied to
// the register folder under the second folder, each only from where its copy
// ends. A run is marked done only when every file it found was copied whole.
#include <cstring>
#include <memory>

#include "day_dates.h"
#include "day_file_list.h"
#include "log_object.h"
#include "store_calls.h"

namespace kx::oplog {
namespace {

constexpr std::int32_t kCopyChunk = 20480;

// A store file closed when it goes out of scope.
class StoreFile {
 public:
  StoreFile() = default;
  ~StoreFile() {
    if (handle_ != 0) store::close(handle_);
  }
  StoreFile(const StoreFile&) = delete;
  StoreFile& operator=(const StoreFile&) = delete;
  std::int32_t* out() { return &handle_; }
  std::int32_t get() const { return handle_; }

 private:
  std::int32_t handle_ = 0;
};

// Opens the copy for writing, creating it only when it does not exist: an
// open that fails for any other reason must not empty a copy already made.
bool openTarget(const char* path, StoreFile& file) {
  const std::int32_t result = store::open(path, RFOPEN_READ | RFOPEN_WRITE, file.out());
  if (result == 0 && file.get() != 0) return true;
  if (result != RFERR_NOTFOUND || store::exists(path)) return false;
  return store::create(path, file.out()) == 0 && file.get() != 0;
}

}  // namespace

bool LogObject::prepareTarget(char* targetFolder) {
  if (store::isServerPath(transferFolder_) && !store::connect(transferFolder_)) return false;
  char folder[store::kPathRoom];
  std::strcpy(folder, transferFolder_);
  if (!store::fullPath(folder)) return false;
  if (StrPrintfN(targetFolder, kPathRoom, "%s%s", folder, registerName_) < 0) return false;
  if (!secondFolderMade_) {
    if (!store::exists(targetFolder)) store::makeDir(targetFolder);
    secondFolderMade_ = store::exists(targetFolder);
  }
  const std::size_t n = std::strlen(targetFolder);
  if (n + 1 >= kPathRoom) return false;
  targetFolder[n] = '\\';
  targetFolder[n + 1] = '\0';
  return true;
}

bool LogObject::copyDayFile(const char* name, const char* targetFolder) {
  char sourcePath[kPathRoom];
  char targetPath[kPathRoom];
  if (StrPrintfN(sourcePath, sizeof sourcePath, "%s%s", registerFolder_, name) < 0 ||
      StrPrintfN(targetPath, sizeof targetPath, "%s%s", targetFolder, name) < 0) {
    return false;
  }
  StoreFile source;
  if (store::open(sourcePath, RFOPEN_READ, source.out()) != 0 || source.get() == 0) return false;
  StoreFile target;
  if (!openTarget(targetPath, target)) return false;

  const std::int32_t sourceSize = store::size(source.get());
  const std::int32_t copied = store::size(target.get());
  if (sourceSize < 0 || copied < 0) return false;
  if (copied >= sourceSize) return true;
  if (store::seek(source.get(), copied, 0) != copied ||
      store::seek(target.get(), copied, 0) != copied) {
    return false;
  }
  auto chunk = std::make_unique<char[]>(kCopyChunk);
  std::int32_t total = copied;
  for (;;) {
    const std::int32_t got = store::read(source.get(), chunk.get(), kCopyChunk);
    if (got < 0) return false;
    if (got == 0) break;
    if (!store::write(target.get(), chunk.get(), got)) return false;
    total += got;
  }
  // A read that fails can look like the end of the file: only a copy as
  // long as its source is whole.
  return total == sourceSize;
}

std::int32_t LogObject::transfer(ESTADOLOG& status) {
  if (transferDone_) return kResultOk;
  status.Register = register_;
  status.SecondNumber = secondNumber_;
  if (transferFolder_[0] == '\0') {
    lastTransferred_ = transferLimit_ = dayFileDate_;
    status.LastTransferred = lastTransferred_;
    status.Limit = transferLimit_;
    return kResultOk;
  }
  closeDayFile();
  transferLimit_ = dayFileDate_;
  store::selectContext(context_);

  bool found = false;
  bool failed = false;
  char targetFolder[kPathRoom];
  bool targetReady = false;
  for (const DayFile& file : listDayFiles(registerFolder_, extension_)) {
    if (compareDates(file.date, lastTransferred_) < 0) continue;
    if (compareDates(file.date, transferLimit_) > 0) break;
    found = true;
    if (!targetReady && !(targetReady = prepareTarget(targetFolder))) {
      failed = true;
      break;
    }
    if (!copyDayFile(file.name.c_str(), targetFolder)) {
      failed = true;
      break;
    }
    lastTransferred_ = file.date;
    KXAUX_HoraAtual(&status.Time);
  }
  if (found && !failed) transferDone_ = true;
  status.LastTransferred = lastTransferred_;
  status.Limit = transferLimit_;
  return kResultOk;
}

}  // namespace kx::oplog
