// Programs started with CreateProcess: the command line as given, no
// inherited handles, in a process group of their own.
#include <memory>
#include <string>
#include <vector>

#include "kx/platform/errors.h"
#include "kx/platform/path.h"
#include "kx/platform/process.h"
#include "kx/platform/win32/win.h"
#include "process_native.h"

namespace kx::platform::detail {
namespace {

// What a KxProcess pointer from startNativeProcess really points to. The operations below cast
// back to it without a check, so they may only be given such objects. It owns `handle` until
// closeOp.
struct NativeProcess : KxProcess {
  HANDLE handle = nullptr;
};

// The time goes to Windows unchanged: 0 only polls, and 0xFFFFFFFF (INFINITE) waits without a
// limit. `exitCode` is written only when the process has ended and its code could be read.
std::uint32_t waitOp(KxProcess* process, std::uint32_t milliseconds, std::uint32_t* exitCode) {
  auto* p = static_cast<NativeProcess*>(process);
  const DWORD result = WaitForSingleObject(p->handle, milliseconds);
  if (result == WAIT_TIMEOUT) return kErrTimeout;
  if (result != WAIT_OBJECT_0) return GetLastError();
  DWORD code = 0;
  if (!GetExitCodeProcess(p->handle, &code)) return GetLastError();
  *exitCode = code;
  return 0;
}

// Termination is only begun when this returns 0; waitOp tells when the process is really gone.
std::uint32_t terminateOp(KxProcess* process, std::uint32_t exitCode) {
  auto* p = static_cast<NativeProcess*>(process);
  return TerminateProcess(p->handle, exitCode) ? 0 : GetLastError();
}

void closeOp(KxProcess* process) {
  // Takes the object back from the caller, closes the handle and then frees the object at the end
  // of the scope. The program itself runs on, and the pointer must not be used again.
  std::unique_ptr<NativeProcess> p(static_cast<NativeProcess*>(process));
  CloseHandle(p->handle);
}

// Filled by position, so the order must be that of the members of KxProcessOps.
const KxProcessOps nativeOps = {sizeof(KxProcessOps), waitOp, terminateOp, closeOp};

}  // namespace

KxProcess* startNativeProcess(const char* commandLine, const char* workingFolder,
                              std::uint32_t show, std::uint32_t* error) {
  // CreateProcess may write into the command line: give it a copy.
  std::vector<char> line(commandLine, commandLine + std::string(commandLine).size() + 1);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  // Without this flag Windows ignores wShowWindow. Any `show` other than kShowMinimized opens a
  // normal window; the minimized one does not take the focus.
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = show == kShowMinimized ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL;
  PROCESS_INFORMATION info{};
  // With no application name, Windows takes the program from the start of the command line. A null
  // working folder means the caller's current one.
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP,
                      nullptr, workingFolder, &startup, &info)) {
    *error = GetLastError();
    return nullptr;
  }
  // Nothing here uses the main thread's handle, and closing it does not affect the thread. The
  // process handle is kept for waiting and terminating.
  CloseHandle(info.hThread);
  auto process = std::make_unique<NativeProcess>();
  process->ops = &nativeOps;
  process->handle = info.hProcess;
  return process.release();
}

}  // namespace kx::platform::detail
