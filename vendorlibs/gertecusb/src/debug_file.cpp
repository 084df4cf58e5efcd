/*
 * Turns each message into one time-stamped append to the debug file. debugf formats into a fixed
 * buffer and hands it to debugLine, which opens the file through AppendFile, writes time and
 * message in a single call and closes the file when the object leaves scope. No handle stays open
 * between calls, and a file that cannot be opened ends the call quietly.
 */
#include "debug_file.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "kx/platform/clock.h"
#include "kx/platform/file.h"

namespace kx::gertecusb {
namespace {

constexpr char kDebugFile[] = ".\\RepTec65debug.txt";

// The time as the C runtime writes it ("Thu Dec 17 10:00:00 2026").
std::string timeText() {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const kx::platform::CalendarTime t = kx::platform::localTime();
  const char* day = kDays[t.dayOfWeek % 7];
  const char* month = t.month >= 1 && t.month <= 12 ? kMonths[t.month - 1] : "???";
  char text[40];
  std::snprintf(text, sizeof text, "%s %s %2u %02u:%02u:%02u %04u", day, month, t.day, t.hour,
                t.minute, t.second, t.year);
  return text;
}

class AppendFile {
 public:
  // kOpenExisting keeps the constructor from creating the file; both share flags let others read
  // and write it meanwhile.
  AppendFile()
      : handle_(kx::platform::openFile(kDebugFile, kx::platform::kAccessAppend,
                                       kx::platform::kShareRead | kx::platform::kShareWrite,
                                       kx::platform::Disposition::kOpenExisting)) {}
  ~AppendFile() {
    if (handle_ != kx::platform::kInvalidFile) kx::platform::closeFile(handle_);
  }
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  bool isOpen() const { return handle_ != kx::platform::kInvalidFile; }
  void write(const std::string& text) {
    std::uint32_t done = 0;
    kx::platform::writeFile(handle_, text.data(), static_cast<std::uint32_t>(text.size()), &done);
  }

 private:
  kx::platform::FileHandle handle_;
};

}  // namespace

void debugLine(const char* message) noexcept {
  if (message == nullptr) return;
  try {
    AppendFile file;
    if (!file.isOpen()) return;
    // No line end is added here: a message without its own runs into the next one.
    file.write(timeText() + " = " + message);
  } catch (...) {
    // The debug output never takes a call down with it.
  }
}

void debugf(const char* format, ...) noexcept {
  char message[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  debugLine(message);
}

}  // namespace kx::gertecusb
