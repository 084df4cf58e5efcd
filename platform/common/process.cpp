// Command-line quoting and splitting by the Windows rules, and the started
// programs of this copy of the platform (the machine's own, or the seam's).
#include "kx/platform/process.h"

#include "kx/platform/errors.h"
#include "kx/platform/overrides.h"
#include "process_native.h"

namespace kx::platform {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool needsQuotes(std::string_view argument) {
  if (argument.empty()) return true;
  for (char c : argument) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '"') return true;
  }
  return false;
}

}  // namespace

std::string quoteArgument(std::string_view argument) {
  if (!needsQuotes(argument)) return std::string(argument);
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes mean themselves except before a quote, where each is
    // doubled and the quote escaped.
    if (c == '"') backslashes = backslashes * 2 + 1;
    out.append(backslashes, '\\');
    backslashes = 0;
    out.push_back(c);
  }
  // Before the closing quote they are doubled too.
  out.append(backslashes * 2, '\\');
  out.push_back('"');
  return out;
}

std::string commandLineOf(const std::vector<std::string>& programAndArguments) {
  std::string line;
  for (std::size_t i = 0; i < programAndArguments.size(); ++i) {
    const std::string& part = programAndArguments[i];
    if (i == 0) {
      // The program name is read up to the next quote, without escapes: a
      // name cannot hold one.
      const bool quote = part.empty() || part.find_first_of(" \t") != std::string::npos;
      line += quote ? "\"" + part + "\"" : part;
    } else {
      line += ' ';
      line += quoteArgument(part);
    }
  }
  return line;
}

std::vector<std::string> splitCommandLine(std::string_view line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  if (i == line.size()) return out;

  // The program name: quoted up to the next quote, or up to a blank.
  std::string program;
  if (line[i] == '"') {
    ++i;
    while (i < line.size() && line[i] != '"') program.push_back(line[i++]);
    if (i < line.size()) ++i;
  }
  while (i < line.size() && !isBlank(line[i])) program.push_back(line[i++]);
  out.push_back(std::move(program));

  for (;;) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i == line.size()) break;
    std::string argument;
    bool quoted = false;
    while (i < line.size() && (quoted || !isBlank(line[i]))) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') {
        ++backslashes;
        ++i;
      }
      if (i < line.size() && line[i] == '"') {
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          argument.push_back('"');
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          // Two quotes inside quotes stand for one, and the quotes go on.
          argument.push_back('"');
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        argument.append(backslashes, '\\');
        if (i < line.size() && (quoted || !isBlank(line[i]))) argument.push_back(line[i++]);
      }
    }
    out.push_back(std::move(argument));
  }
  return out;
}

Process::~Process() {
  if (process_ != nullptr) process_->ops->close(process_);
}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    if (process_ != nullptr) process_->ops->close(process_);
    process_ = other.process_;
    other.process_ = nullptr;
  }
  return *this;
}

bool Process::wait(std::uint32_t milliseconds, std::uint32_t* exitCode) {
  if (process_ == nullptr) {
    setLastError(kErrInvalidHandle);
    return false;
  }
  std::uint32_t code = 0;
  const std::uint32_t error = process_->ops->wait(process_, milliseconds, &code);
  if (error != 0) {
    setLastError(error);
    return false;
  }
  if (exitCode != nullptr) *exitCode = code;
  return true;
}

bool Process::terminate(std::uint32_t exitCode) {
  if (process_ == nullptr) {
    setLastError(kErrInvalidHandle);
    return false;
  }
  const std::uint32_t error = process_->ops->terminate(process_, exitCode);
  if (error != 0) {
    setLastError(error);
    return false;
  }
  return true;
}

Process startProcess(const char* commandLine, const char* workingFolder, std::uint32_t show) {
  if (commandLine == nullptr || splitCommandLine(commandLine).empty()) {
    setLastError(kErrInvalidParameter);
    return Process();
  }
  if (workingFolder != nullptr && *workingFolder == '\0') workingFolder = nullptr;
  std::uint32_t error = 0;
  if (auto start = overrideOf(&KxPlatformOverrides::startProcess)) {
    if (KxProcess* process = start(commandLine, workingFolder, show, &error)) {
      return Process(process);
    }
    if (error != 0) {
      setLastError(error);
      return Process();
    }
  }
  KxProcess* process = detail::startNativeProcess(commandLine, workingFolder, show, &error);
  if (process == nullptr) setLastError(error != 0 ? error : kErrGenFailure);
  return Process(process);
}

}  // namespace kx::platform
