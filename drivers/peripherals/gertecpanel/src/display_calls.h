// The bound library's display calls as the driver makes them: on model 1
// each is preceded by a 50 ms pause the older keyboard needs.
#pragma once
#include "command_queue.h"
#include "gertecpanel.h"

namespace kx::gertecpanel {

struct Display {
  DisplayCalls calls;
  bool slow = false;

  void goToXY(int row, int column) const;
  void dispStr(const char* text) const;
  void formFeed() const;
  // A text at its place, the cursor then parked at the end of row 1.
  void show(int row, int column, const char* text) const;
  // One queued command (the worker's).
  void carry(const QueuedCommand& entry) const;
};

}  // namespace kx::gertecpanel
