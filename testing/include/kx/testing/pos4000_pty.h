// The POS-4000 simulator on a pseudo-terminal, as pos4000sim runs it for a
// technician: a driver in any process opens the pty's slave as its COMn (the
// POSIX backend takes the device from KX_COMn). The printer moves whenever
// the virtual clock is read: a driver in this process reads it while it
// waits; the tool calls followRealTime() in a loop instead. A pty keeps no
// parity bit and has no modem lines: a driver is set to no parity and must
// not check DSR against it.
#pragma once
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "kx/testing/pos4000_simulator.h"
#include "kx/testing/serial_link.h"
#include "kx/testing/virtual_clock.h"

namespace kx::testing {

class Pos4000OnPty {
 public:
  // Null where the machine has no pseudo-terminals.
  static std::unique_ptr<Pos4000OnPty> open(unsigned comNumber, VirtualClock& clock,
                                            pos4000::Options options = {});
  ~Pos4000OnPty() = default;
  Pos4000OnPty(const Pos4000OnPty&) = delete;
  Pos4000OnPty& operator=(const Pos4000OnPty&) = delete;

  // "KX_COM1" and the device it names, e.g. "/dev/pts/4".
  std::string variable() const;
  const std::string& device() const { return device_; }
  pos4000::Simulator& printer() { return *printer_; }

  // Moves the virtual clock on to `realTick` (never back) and serves the
  // pty once; with nothing to move that waits about a millisecond.
  void followRealTime(std::uint32_t realTick);
  // Writes the lines printed since the last call, each after "| ".
  void showPrinted(std::ostream& out);

 private:
  Pos4000OnPty(VirtualClock& clock, std::unique_ptr<SerialLink> link, pos4000::Options options);

  VirtualClock& clock_;
  std::unique_ptr<SerialLink> link_;
  // Declared after the link, so it goes first and lets go of the link.
  std::unique_ptr<pos4000::Simulator> printer_;
  std::string device_;
  std::size_t shown_ = 0;
};

}  // namespace kx::testing
