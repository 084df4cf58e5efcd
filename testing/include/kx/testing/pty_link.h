// A serial link through a pseudo-terminal, so the library's port is the real
// termios backend: opens of "COMn" go to the machine's device, KX_COMn names
// the pty's slave, and the test's device script sits on the master. The
// master is served whenever the virtual clock is read (the link takes the
// clock's read hook); when nothing moves, that read waits up to 1 ms of real
// time for the kernel to pass bytes on, so an idle wait costs about its
// virtual length in real time: keep pty time-outs short.
#pragma once
#include <memory>

#include "kx/testing/serial_link.h"
#include "kx/testing/virtual_clock.h"

namespace kx::testing {

// Null where the platform has no pseudo-terminals.
std::unique_ptr<SerialLink> openPtyLink(unsigned comNumber, VirtualClock& clock);

}  // namespace kx::testing
