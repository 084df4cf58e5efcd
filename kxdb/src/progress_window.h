// The library's two small windows: progress over a long operation, and the
// wait for a file another program holds. Both pump the caller's messages so
// its user interface stays alive, and both let the operator cancel.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "kx/platform/dialog.h"

namespace kx::kxdb {

inline constexpr std::int32_t kProgressDialog = 1;
inline constexpr std::int32_t kWaitDialog = 2;
inline constexpr std::int32_t kProgressText = 101;
inline constexpr std::int32_t kProgressPercent = 102;
inline constexpr std::int32_t kProgressPercentLabel = 201;
inline constexpr std::int32_t kWaitElapsed = 101;
inline constexpr std::int32_t kWaitText = 104;

// One operation's progress. With an owner and no other progress window up,
// dialog 1 shows over the owner; without, the steps still pump messages.
// The window closes (after a last step at the total) when this goes away.
class Progress {
 public:
  Progress(platform::WindowHandle owner, const char* text, std::int32_t total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Shows the percentage now and then and serves waiting messages; false
  // once the operator cancelled (or the thread was told to quit).
  bool step(std::int64_t i);
  bool hasWindow() const { return dialog_ != nullptr; }

 private:
  class Handler;
  std::unique_ptr<Handler> handler_;
  std::unique_ptr<platform::ModelessDialog> dialog_;
  std::int32_t total_;
  bool cancelled_ = false;
};

// Serves every waiting message of the thread; true when a quit message was
// among them (it is taken, as a cancel).
bool pumpThreadMessages(platform::ModelessDialog* dialog);

}  // namespace kx::kxdb
