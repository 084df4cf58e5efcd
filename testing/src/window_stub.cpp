/*
 * Drains the message queue, adding this window's messages to posted_ and dropping the others.
 */
#include "kx/testing/window_stub.h"

namespace kx::testing {

const std::vector<kx::platform::Message>& WindowStub::posted() {
  kx::platform::Message m;
  while (kx::platform::peekMessage(&m, true)) {
    if (m.window == handle()) posted_.push_back(m);
  }
  return posted_;
}

}  // namespace kx::testing
