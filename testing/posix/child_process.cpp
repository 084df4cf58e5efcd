#include "kx/testing/child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace kx::testing {

bool ChildProcess::supported() { return true; }

ChildProcess::ChildProcess(std::function<int()> body) {
  const pid_t pid = fork();
  if (pid == 0) {
    int result = 99;
    try {
      result = body();
    } catch (...) {
    }
    // No exit handlers: they belong to the parent (the test runner's among them).
    _exit(result);
  }
  id_ = pid;
}

ChildProcess::~ChildProcess() { wait(); }

bool ChildProcess::running() {
  if (id_ <= 0) return false;
  int status = 0;
  const pid_t done = waitpid(static_cast<pid_t>(id_), &status, WNOHANG);
  if (done == 0) return true;
  if (done > 0) {
    id_ = -1;
    result_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return false;
}

void ChildProcess::kill() {
  if (id_ > 0) ::kill(static_cast<pid_t>(id_), SIGKILL);
}

int ChildProcess::wait() {
  if (id_ <= 0) return result_;
  int status = 0;
  pid_t done;
  do {
    done = waitpid(static_cast<pid_t>(id_), &status, 0);
  } while (done < 0 && errno == EINTR);
  id_ = -1;
  result_ = done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result_;
}

}  // namespace kx::testing
