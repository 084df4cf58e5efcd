// Starting programs: CreateProcess without a shell, the way WinExec starts
// one, on both backends.
//
// A command line is one text in the Windows form: the program name (quoted
// when it holds blanks; no escapes inside), then the arguments quoted by the
// rules the C runtime and CommandLineToArgvW read back (backslashes count
// only before a double quote). Windows hands the text to CreateProcess as it
// is. The POSIX backend splits it by the same rules, maps the program's path
// as path.h does (a bare name is searched in PATH), and runs it in a process
// group of its own (fork and exec, no shell), so a test can end the program
// with everything it started. No handle or descriptor of this process is
// inherited beyond the standard three, as CreateProcess with inheritance off.
//
// Tests replace the start through the seam in overrides.h (startProcess).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
struct KxProcess;
}

namespace kx::platform {

// One argument quoted so that the Windows rules read it back unchanged.
std::string quoteArgument(std::string_view argument);
// A command line from the program and its arguments.
std::string commandLineOf(const std::vector<std::string>& programAndArguments);
// The program and arguments a command line names, by the Windows rules.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

enum ProcessShow : std::uint32_t { kShowNormal = 0, kShowMinimized = 1 };

inline constexpr std::uint32_t kWaitForever = 0xFFFFFFFFu;

// A started program. Closing it (the destructor) lets the program run on, as
// CloseHandle does; it never ends the program.
class Process {
 public:
  Process() = default;
  explicit Process(KxProcess* process) : process_(process) {}
  ~Process();
  Process(Process&& other) noexcept : process_(other.process_) { other.process_ = nullptr; }
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool valid() const { return process_ != nullptr; }

  // Waits up to `milliseconds` (kWaitForever: no limit) for the program to
  // end: true with its exit code; false with lastError kErrTimeout while it
  // still runs (or kErrInvalidHandle without a program).
  bool wait(std::uint32_t milliseconds, std::uint32_t* exitCode = nullptr);
  // Ends the program at once (TerminateProcess; POSIX: SIGKILL to its group).
  // Its exit code is then `exitCode`.
  bool terminate(std::uint32_t exitCode);

 private:
  KxProcess* process_ = nullptr;
};

// Starts `commandLine` in `workingFolder` (null or empty: this process's
// current folder). An invalid Process and lastError on failure:
// kErrFileNotFound (no such program), kErrAccessDenied (not runnable),
// kErrDirectory (no such working folder), kErrInvalidParameter (an empty
// command line).
Process startProcess(const char* commandLine, const char* workingFolder = nullptr,
                     std::uint32_t show = kShowNormal);

}  // namespace kx::platform
