// A second process for tests that need one: a copy of the test process that
// runs one function and ends with its result. Tests use it for what a
// process owns (state kept per process, files written by two processes at
// once). The child starts with the parent's memory, so it sees the fixture.
#pragma once
#include <functional>

namespace kx::testing {

class ChildProcess {
 public:
  // False where the platform gives no such copy (Windows): tests skip.
  static bool supported();

  // Starts the child at once; it runs `body` and ends with its result (an
  // exception ends it with 99).
  explicit ChildProcess(std::function<int()> body);
  // Waits for the child when nobody did.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The child's result, or -1 when it ended abnormally or never started.
  int wait();
  // True while the child has not ended.
  bool running();
  // Ends the child at once, wherever it is (SIGKILL): its result is -1.
  void kill();

 private:
  long id_ = -1;
  int result_ = -1;
};

// Runs `body` in a child process and gives its result.
inline int runInChildProcess(std::function<int()> body) {
  ChildProcess child(std::move(body));
  return child.wait();
}

// Runs `hold` in a child process, which keeps what it opened until `probe`
// has run in this process, then ends. False, without running `probe`, when
// `hold` answered false or threw, or no child could start (always on Windows).
bool withChildHolding(const std::function<bool()>& hold, const std::function<void()>& probe);

}  // namespace kx::testing
