// Program starts on demand, in every copy of the platform layer of the test
// process (loaded modules too): each start asked for is recorded and then
// passed to the real start, failed, or answered with a program that only
// pretends to run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
struct KxProcess;
}

namespace kx::testing {

class ProcessStarts {
 public:
  enum class Answer { kReal, kFail, kPretend };
  struct Start {
    std::string commandLine;
    std::string workingFolder;
    std::uint32_t show = 0;
  };

  ProcessStarts();
  ~ProcessStarts();
  ProcessStarts(const ProcessStarts&) = delete;
  ProcessStarts& operator=(const ProcessStarts&) = delete;

  // Every later start: run for real (the default), fail with `error`, or
  // pretend (a program that runs until terminated and then ends with the
  // code given).
  void answer(Answer how, std::uint32_t error = 2);

  const std::vector<Start>& starts() const { return starts_; }

  // Used by the platform seam: null with *error 0 for a real start.
  KxProcess* start(const char* commandLine, const char* workingFolder, std::uint32_t show,
                   std::uint32_t* error);
  static ProcessStarts* current();

 private:
  ProcessStarts* previous_ = nullptr;
  Answer answer_ = Answer::kReal;
  std::uint32_t error_ = 0;
  std::vector<Start> starts_;
};

}  // namespace kx::testing
