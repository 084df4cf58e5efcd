// The driver file comes only from the library's own folder, never from
// whatever the current folder holds, and a file already in the system's
// driver folder is never replaced: a kernel driver is code the system runs
// with every right, so it is taken only from where the library was
// installed. Without the file in place no service is created.
#include "driver_install.h"

#include <string>
#include <vector>

#include "kx/platform/errors.h"
#include "kx/platform/file.h"
#include "kx/platform/fs.h"

namespace kx::gertecusb {
namespace {

using namespace kx::platform;

constexpr char kService[] = "gnttec65";
constexpr char kDevice[] = "\\\\.\\gnttec65";
constexpr char kDriverFile[] = "gnttec65.sys";
constexpr char kBinaryPath[] = "System32\\Drivers\\gnttec65.sys";

class File {
 public:
  File(const std::string& path, std::uint32_t access, Disposition disposition)
      : handle_(openFile(path.c_str(), access, kShareRead, disposition)) {}
  ~File() {
    if (handle_ != kInvalidFile) closeFile(handle_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool isOpen() const { return handle_ != kInvalidFile; }
  FileHandle handle() const { return handle_; }

 private:
  FileHandle handle_;
};

bool exists(const std::string& path) { return fileAttributes(path.c_str()) != kInvalidAttributes; }

// Puts the driver file into the system's driver folder; true when it is
// there afterwards (copied now, or there before and left as it was).
bool placeDriverFile() {
  const std::string folder = driversFolder();
  if (folder.empty()) return false;
  const std::string target = folder + kDriverFile;
  if (exists(target)) return true;
  const std::string source =
      moduleFileName(reinterpret_cast<const void*>(&placeDriverFile)) + kDriverFile;
  std::vector<std::uint8_t> bytes;
  {
    File in(source, kAccessRead, Disposition::kOpenExisting);
    if (!in.isOpen()) return false;
    std::uint8_t block[4096];
    std::uint32_t done = 0;
    while (readFile(in.handle(), block, sizeof block, &done) && done > 0) {
      bytes.insert(bytes.end(), block, block + done);
    }
  }
  bool written = false;
  {
    File out(target, kAccessWrite, Disposition::kCreateNew);
    if (!out.isOpen()) return exists(target);  // another installer was first
    std::uint32_t done = 0;
    written =
        writeFile(out.handle(), bytes.data(), static_cast<std::uint32_t>(bytes.size()), &done) &&
        done == bytes.size();
  }
  if (!written) deleteFile(target.c_str());  // never leave half a driver behind
  return written;
}

bool installDriver() {
  if (!placeDriverFile()) return false;
  const std::uint32_t created = createKernelService(kService, kBinaryPath);
  if (created != 0 && created != kErrServiceExists) return false;
  return startService(kService) == 0;
}

}  // namespace

PortDriver openPortDriver() {
  PortDriver driver = PortDriver::open(kDevice);
  if (driver.isOpen()) return driver;
  if (startService(kService) != 0 && !installDriver()) return driver;
  return PortDriver::open(kDevice);
}

void closePortDriver(PortDriver& driver) {
  if (!driver.isOpen()) return;
  stopService(kService);
  driver.close();
}

}  // namespace kx::gertecusb
