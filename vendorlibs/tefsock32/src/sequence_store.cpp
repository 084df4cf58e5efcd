#include "sequence_store.h"

#include <cstdlib>

#include "kx/platform/file.h"
#include "kx/platform/fs.h"
#include "kx/storeaccess/kxts_frame.h"

namespace kx::tefsock32 {
namespace {

namespace plat = kx::platform;

constexpr const char* kFileName = "tefsock32.Nid";
// Windows' MAX_PATH, less its terminating NUL.
constexpr std::size_t kMaxPath = 259;

class OpenFile {
 public:
  explicit OpenFile(plat::FileHandle h) : h_(h) {}
  ~OpenFile() {
    if (h_ != plat::kInvalidFile) plat::closeFile(h_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  plat::FileHandle get() const { return h_; }
  bool close() {
    const bool ok = plat::closeFile(h_);
    h_ = plat::kInvalidFile;
    return ok;
  }

 private:
  plat::FileHandle h_;
};

}  // namespace

void SequenceStore::locate() {
  const char* temp = std::getenv("TEMP");
  std::string folder = temp != nullptr && *temp != '\0' ? temp : ".";
  if (folder.size() > 1 && folder.back() == '\\') folder.pop_back();
  std::string path = folder + "\\" + kFileName;
  if (path.size() > kMaxPath) {
    folder_.clear();
    path_.clear();
    return;
  }
  folder_ = std::move(folder);
  path_ = std::move(path);
}

std::int32_t SequenceStore::read() const {
  if (path_.empty()) return -1;
  OpenFile file(plat::openFile(path_.c_str(), plat::kAccessRead,
                               plat::kShareRead | plat::kShareWrite | plat::kShareDelete,
                               plat::Disposition::kOpenExisting));
  if (file.get() == plat::kInvalidFile) return -1;
  std::uint8_t bytes[4];
  std::uint32_t done = 0;
  if (!plat::readFile(file.get(), bytes, 4, &done) || done != 4) return -1;
  const std::int32_t number = GetInt32(bytes);
  return number < 0 ? -1 : number;
}

bool SequenceStore::write(std::int32_t number) const {
  if (path_.empty()) return false;
  // Written in place: the four bytes sit in one sector, which a disk writes
  // whole or not at all, so a process or machine that dies part way leaves
  // the old number or the new one; a file just made and still empty reads as
  // no number. Readers share writing, so an in-place write never waits for
  // them as a replace of the file would.
  OpenFile file(plat::openFile(path_.c_str(), plat::kAccessWrite,
                               plat::kShareRead | plat::kShareWrite | plat::kShareDelete,
                               plat::Disposition::kOpenAlways));
  std::uint8_t bytes[4];
  PutInt32(bytes, number);
  std::uint32_t done = 0;
  bool ok = file.get() != plat::kInvalidFile && plat::writeFileAt(file.get(), bytes, 4, 0, &done) &&
            done == 4;
  ok = (file.get() == plat::kInvalidFile || file.close()) && ok;
  // An undo must never name an older transaction.
  if (!ok) plat::deleteFile(path_.c_str());
  return ok;
}

}  // namespace kx::tefsock32
