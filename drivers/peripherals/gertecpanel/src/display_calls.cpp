/*
 * Makes the keyboard library's display calls, either straight for the driver or for the queue's
 * worker through carry(). The pause is spent in the calling thread. The pointers in `calls` are
 * not checked here, so the caller must have them bound.
 */
#include "display_calls.h"

#include "kx/platform/clock.h"

namespace kx::gertecpanel {
namespace {

constexpr std::uint32_t kModel1PauseMs = 50;

}  // namespace

void Display::goToXY(int row, int column) const {
  if (slow) kx::platform::sleepMs(kModel1PauseMs);
  calls.goToXY(row, column);
}

void Display::dispStr(const char* text) const {
  if (slow) kx::platform::sleepMs(kModel1PauseMs);
  calls.dispStr(text);
}

void Display::formFeed() const {
  if (slow) kx::platform::sleepMs(kModel1PauseMs);
  calls.formFeed();
}

// Makes three library calls, so on model 1 the pauses alone take 150 ms.
void Display::show(int row, int column, const char* text) const {
  goToXY(row, column);
  dispStr(text);
  goToXY(1, kColumns);
}

void Display::carry(const QueuedCommand& entry) const {
  switch (entry.command) {
    case Command::kPosition:
      // A 0 left by cellByte() fails here and the move is skipped.
      if (entry.column >= 1 && entry.column <= kColumns && entry.row >= 1 && entry.row <= kRows) {
        goToXY(entry.row, entry.column);
      }
      break;
    case Command::kText:
      show(entry.row, entry.column, entry.text.data());
      break;
    case Command::kClear:
      formFeed();
      break;
  }
}

}  // namespace kx::gertecpanel
