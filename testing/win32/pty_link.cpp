#include "kx/testing/pty_link.h"

namespace kx::testing {

std::unique_ptr<SerialLink> openPtyLink(unsigned, VirtualClock&) { return nullptr; }

}  // namespace kx::testing
