// Programs started with fork and exec in a process group of their own. The
// child is prepared before the fork (paths resolved, arguments built), so
// between fork and exec it only calls what is safe after a fork in a
// program with threads; an exec that fails sends its errno back through a
// pipe closed on exec.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "errno_map.h"
#include "kx/platform/errors.h"
#include "kx/platform/path.h"
#include "kx/platform/process.h"
#include "process_native.h"

namespace kx::platform::detail {
using posix::winErrorFromErrno;
namespace {

// Programs closed before they ended: reaped when they end, at the next start
// or close, so none stays a zombie for long.
std::mutex orphansLock;
std::vector<pid_t> orphans;

void reapOrphans() {
  std::lock_guard<std::mutex> hold(orphansLock);
  std::erase_if(orphans, [](pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) != 0;
  });
}

struct NativeProcess : KxProcess {
  pid_t pid = -1;
  bool ended = false;
  bool terminated = false;
  std::uint32_t terminateCode = 0;
  std::uint32_t exitCode = 0;
};

std::uint32_t codeOf(const NativeProcess& p, int status) {
  if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
  if (p.terminated) return p.terminateCode;
  return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
}

std::uint64_t nowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

std::uint32_t waitOp(KxProcess* process, std::uint32_t milliseconds, std::uint32_t* exitCode) {
  auto* p = static_cast<NativeProcess*>(process);
  const std::uint64_t deadline = nowMs() + milliseconds;
  while (!p->ended) {
    int status = 0;
    const int flags = milliseconds == kWaitForever ? 0 : WNOHANG;
    const pid_t done = waitpid(p->pid, &status, flags);
    if (done == p->pid) {
      p->ended = true;
      p->exitCode = codeOf(*p, status);
      break;
    }
    if (done < 0 && errno != EINTR) return winErrorFromErrno(errno);
    if (done == 0) {
      if (nowMs() >= deadline) return kErrTimeout;
      // A process has no descriptor to poll here; a short pause keeps the
      // wait cheap and its answer prompt.
      const timespec pause{0, 2 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
  }
  *exitCode = p->exitCode;
  return 0;
}

std::uint32_t terminateOp(KxProcess* process, std::uint32_t exitCode) {
  auto* p = static_cast<NativeProcess*>(process);
  if (p->ended) return kErrAccessDenied;  // as TerminateProcess on an ended one
  p->terminated = true;
  p->terminateCode = exitCode;
  if (kill(-p->pid, SIGKILL) != 0 && kill(p->pid, SIGKILL) != 0) return winErrorFromErrno(errno);
  return 0;
}

void closeOp(KxProcess* process) {
  std::unique_ptr<NativeProcess> p(static_cast<NativeProcess*>(process));
  if (!p->ended) {
    std::lock_guard<std::mutex> hold(orphansLock);
    orphans.push_back(p->pid);
  }
  reapOrphans();
}

const KxProcessOps nativeOps = {sizeof(KxProcessOps), waitOp, terminateOp, closeOp};

bool isRunnableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The native file of the program, or *error.
bool resolveProgram(const std::string& program, std::string* native, std::uint32_t* error) {
  if (program.find_first_of("\\/:") != std::string::npos) {
    if (!nativePath(program.c_str(), native)) {
      *error = lastError();
      return false;
    }
    struct stat st {};
    if (stat(native->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      *error = kErrFileNotFound;
      return false;
    }
    if (access(native->c_str(), X_OK) != 0) {
      *error = kErrAccessDenied;
      return false;
    }
    return true;
  }
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    // An empty entry is the current folder. Built by appending: GCC 12 at -O2
    // warns wrongly about overlapping copies in the assignments.
    const std::string_view folder(folders.data() + start, end - start);
    std::string candidate(folder.empty() ? std::string_view(".") : folder);
    candidate.push_back('/');
    candidate.append(program);
    if (isRunnableFile(candidate)) {
      *native = candidate;
      return true;
    }
    start = end + 1;
  }
  *error = kErrFileNotFound;
  return false;
}

}  // namespace

KxProcess* startNativeProcess(const char* commandLine, const char* workingFolder,
                              std::uint32_t /*show*/, std::uint32_t* error) {
  reapOrphans();
  std::vector<std::string> arguments = splitCommandLine(commandLine);
  std::string program;
  if (!resolveProgram(arguments.front(), &program, error)) return nullptr;
  std::string folder;
  if (workingFolder != nullptr) {
    struct stat st {};
    if (!nativePath(workingFolder, &folder) || stat(folder.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode)) {
      *error = kErrDirectory;
      return nullptr;
    }
  }
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  rlimit limit{};
  int highest = 1024;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    highest = static_cast<int>(limit.rlim_cur < 65536 ? limit.rlim_cur : 65536);
  }

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    *error = winErrorFromErrno(errno);
    return nullptr;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    *error = winErrorFromErrno(errno);
    close(report[0]);
    close(report[1]);
    return nullptr;
  }
  if (pid == 0) {
    setpgid(0, 0);
    // Nothing of this process's beyond the standard three: an inherited
    // descriptor would carry its share locks into the program.
    for (int fd = 3; fd < highest; ++fd) {
      if (fd != report[1]) close(fd);
    }
    int failure = 0;
    if (!folder.empty() && chdir(folder.c_str()) != 0) {
      failure = -1;
    } else {
      execv(program.c_str(), argv.data());
      failure = errno;
    }
    [[maybe_unused]] ssize_t ignored = write(report[1], &failure, sizeof failure);
    _exit(127);
  }
  // Also from here, so a kill of the group cannot come before the child set it.
  setpgid(pid, pid);
  close(report[1]);
  int failure = 0;
  ssize_t got = 0;
  do {
    got = read(report[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    int status = 0;
    waitpid(pid, &status, 0);
    *error = failure == -1 ? kErrDirectory : winErrorFromErrno(failure);
    return nullptr;
  }
  auto process = std::make_unique<NativeProcess>();
  process->ops = &nativeOps;
  process->pid = pid;
  return process.release();
}

}  // namespace kx::platform::detail
