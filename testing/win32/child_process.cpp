#include "kx/testing/child_process.h"

namespace kx::testing {

// Windows has no copy of a running process; tests that need one skip.
bool ChildProcess::supported() { return false; }

ChildProcess::ChildProcess(std::function<int()>) {}

ChildProcess::~ChildProcess() = default;

int ChildProcess::wait() { return -1; }

bool ChildProcess::running() { return false; }

void ChildProcess::kill() {}

bool withChildHolding(const std::function<bool()>&, const std::function<void()>&) { return false; }

}  // namespace kx::testing
