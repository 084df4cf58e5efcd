// The port driver's device (CreateFile, DeviceIoControl) and the service
// manager (OpenSCManager and its service calls).
#include <memory>
#include <type_traits>

#include "../common/port_driver_native.h"
#include "kx/platform/win32/win.h"

// windows.h leaves the service manager out under WIN32_LEAN_AND_MEAN.
#include <winsvc.h>

namespace kx::platform::detail {
namespace {

// Makes the unique_ptr below close service manager and service handles alike with
// CloseServiceHandle. A null handle never reaches it, because unique_ptr skips its deleter for
// null.
struct ServiceCloser {
  void operator()(SC_HANDLE h) const { CloseServiceHandle(h); }
};
using UniqueService = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceCloser>;

// All access, else read access where all is denied.
UniqueService openManager() {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  // Only a refusal is tried again with fewer rights; any other failure stays as it is. A manager
  // opened for reading can still look services up, since the rights on a service are checked
  // against that service, but it cannot create one.
  if (manager == nullptr && GetLastError() == ERROR_ACCESS_DENIED) {
    manager = OpenSCManagerA(nullptr, nullptr, GENERIC_READ);
  }
  // Wrapping a null handle makes no system call, so the callers can still read the reason from
  // GetLastError.
  return UniqueService(manager);
}

}  // namespace

void* nativeOpenPortDriver(const char* deviceName, std::uint32_t* error) {
  // The share mode of 0 refuses a second open while this handle lives. Without
  // FILE_FLAG_OVERLAPPED the control calls on it are synchronous.
  HANDLE h = CreateFileA(deviceName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFile reports failure as INVALID_HANDLE_VALUE, which is not null, so it is turned into
  // the null that callers of this function get.
  if (h == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return nullptr;
  }
  return h;
}

std::uint32_t nativeControlPortDriver(void* device, std::uint32_t code, const void* in,
                                      std::uint32_t inSize, void* out, std::uint32_t outSize,
                                      std::uint32_t* returned) {
  // DeviceIoControl needs somewhere to put its count when no OVERLAPPED is passed. The count goes
  // to the caller on failure as well, so `returned` must not be null.
  DWORD done = 0;
  const BOOL ok =
      DeviceIoControl(device, code, const_cast<void*>(in), inSize, out, outSize, &done, nullptr);
  *returned = done;
  return ok ? 0 : GetLastError();
}

void nativeClosePortDriver(void* device) { CloseHandle(device); }

std::uint32_t nativeStartService(const char* name) {
  const UniqueService manager = openManager();
  if (!manager) return GetLastError();
  const UniqueService service(OpenServiceA(manager.get(), name, GENERIC_EXECUTE));
  // The return value is worked out before the handles are destroyed, so closing them cannot
  // replace the error code.
  if (!service) return GetLastError();
  if (StartServiceA(service.get(), 0, nullptr)) return 0;
  const DWORD error = GetLastError();
  // A service that already runs counts as started, so a repeated start returns 0.
  return error == ERROR_SERVICE_ALREADY_RUNNING ? 0 : error;
}

std::uint32_t nativeStopService(const char* name) {
  const UniqueService manager = openManager();
  if (!manager) return GetLastError();
  const UniqueService service(OpenServiceA(manager.get(), name, SERVICE_STOP));
  if (!service) return GetLastError();
  SERVICE_STATUS status{};
  // 0 means that the stop request was accepted; the state left in `status` is not looked at.
  // Unlike a repeated start, stopping a service that is not running returns its error.
  return ControlService(service.get(), SERVICE_CONTROL_STOP, &status) ? 0 : GetLastError();
}

std::uint32_t nativeCreateKernelService(const char* name, const char* binaryPath) {
  const UniqueService manager = openManager();
  if (!manager) return GetLastError();
  // Registers the driver without starting it: nativeStartService does that now, and
  // SERVICE_SYSTEM_START does it at later system starts. The name serves as display name too, and
  // a name already registered comes back as an error.
  const UniqueService service(CreateServiceA(
      manager.get(), name, name, SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, SERVICE_SYSTEM_START,
      SERVICE_ERROR_NORMAL, binaryPath, nullptr, nullptr, nullptr, nullptr, nullptr));
  return service ? 0 : GetLastError();
}

std::string nativeDriversFolder() {
  char folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  // On success the length leaves out the NUL; for a short buffer it is the size needed, so a value
  // of MAX_PATH or more means that `folder` holds no usable path. Both failures give an empty
  // string.
  if (length == 0 || length >= MAX_PATH) return {};
  return std::string(folder, length) + "\\Drivers\\";
}

}  // namespace kx::platform::detail
