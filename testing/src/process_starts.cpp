/*
 * Stands in for program starts in tests: current() gives the ProcessStarts built last, which
 * records each start and answers it as answer() set. A pretended start yields a process whose ops
 * lead back to the functions here. Objects nest like a stack, each destructor restoring the one
 * before, so they must be destroyed in reverse order of construction.
 */
#include "kx/testing/process_starts.h"

#include <memory>

#include "kx/platform/errors.h"
#include "kx/platform/overrides.h"

namespace kx::testing {
namespace {

ProcessStarts* active = nullptr;

// A program that runs until it is terminated; a wait on it runs out at once,
// so no test ever waits real time for it.
struct PretendProcess : KxProcess {
  bool ended = false;
  std::uint32_t code = 0;
};

std::uint32_t pretendWait(KxProcess* process, std::uint32_t /*milliseconds*/,
                          std::uint32_t* exitCode) {
  auto* p = static_cast<PretendProcess*>(process);
  if (!p->ended) return kx::platform::kErrTimeout;
  *exitCode = p->code;
  return 0;
}

std::uint32_t pretendTerminate(KxProcess* process, std::uint32_t exitCode) {
  auto* p = static_cast<PretendProcess*>(process);
  // A second terminate is refused, so the first exit code stays the one a later wait reports.
  if (p->ended) return kx::platform::kErrAccessDenied;
  p->ended = true;
  p->code = exitCode;
  return 0;
}

void pretendClose(KxProcess* process) {
  // Takes back what start() released and deletes it as the derived type.
  std::unique_ptr<PretendProcess> owned(static_cast<PretendProcess*>(process));
}

const KxProcessOps pretendOps = {sizeof(KxProcessOps), pretendWait, pretendTerminate, pretendClose};

}  // namespace

ProcessStarts::ProcessStarts() : previous_(active) { active = this; }
ProcessStarts::~ProcessStarts() { active = previous_; }
ProcessStarts* ProcessStarts::current() { return active; }

void ProcessStarts::answer(Answer how, std::uint32_t error) {
  answer_ = how;
  error_ = error;
}

KxProcess* ProcessStarts::start(const char* commandLine, const char* workingFolder,
                                std::uint32_t show, std::uint32_t* error) {
  // Recorded before the answer is chosen, so failed starts are listed too; a null folder becomes
  // empty text.
  starts_.push_back({commandLine, workingFolder != nullptr ? workingFolder : "", show});
  *error = 0;
  switch (answer_) {
    case Answer::kReal:
      // Null with error 0, unlike kFail, whose error is nonzero.
      return nullptr;
    case Answer::kFail:
      *error = error_ != 0 ? error_ : kx::platform::kErrFileNotFound;
      return nullptr;
    case Answer::kPretend: {
      auto process = std::make_unique<PretendProcess>();
      process->ops = &pretendOps;
      return process.release();
    }
  }
  return nullptr;
}

}  // namespace kx::testing
