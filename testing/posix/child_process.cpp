#include "kx/testing/child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace kx::testing {
namespace {

// Both ends of a pipe, each closed once.
class Pipe {
 public:
  Pipe() {
    if (::pipe(fd_) != 0) fd_[0] = fd_[1] = -1;
  }
  ~Pipe() {
    closeReader();
    closeWriter();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  bool valid() const { return fd_[0] >= 0; }
  int reader() const { return fd_[0]; }
  int writer() const { return fd_[1]; }
  void closeReader() { closeEnd(0); }
  void closeWriter() { closeEnd(1); }

 private:
  void closeEnd(int end) {
    if (fd_[end] >= 0) ::close(fd_[end]);
    fd_[end] = -1;
  }
  int fd_[2];
};

}  // namespace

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

bool withChildHolding(const std::function<bool()>& hold, const std::function<void()>& probe) {
  Pipe ready;    // the child writes 'y' when it holds, 'n' when it does not
  Pipe release;  // closed by this side when the child may end
  if (!ready.valid() || !release.valid()) return false;
  ChildProcess child([&] {
    // Each side keeps only its own ends, so an end of file always arrives:
    // here when this process lets go, there when the child dies early.
    ready.closeReader();
    release.closeWriter();
    const char answer = hold() ? 'y' : 'n';
    (void)!::write(ready.writer(), &answer, 1);
    char ignored;
    while (::read(release.reader(), &ignored, 1) < 0 && errno == EINTR) {
    }
    return 0;
  });
  ready.closeWriter();
  release.closeReader();
  char answer = 0;
  ssize_t n;
  do {
    n = ::read(ready.reader(), &answer, 1);
  } while (n < 0 && errno == EINTR);
  const bool held = n == 1 && answer == 'y';
  if (held) probe();
  release.closeWriter();
  child.wait();
  return held;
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
