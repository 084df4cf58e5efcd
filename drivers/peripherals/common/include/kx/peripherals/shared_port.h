// A driver's serial port and how many openings of the device share it.
#pragma once
#include <cstdint>
#include <string>

#include "kx/module_entry.h"

namespace kx::peripherals {

class SharedPort {
 public:
  SharedPort() = default;
  ~SharedPort() { close(); }
  SharedPort(const SharedPort&) = delete;
  SharedPort& operator=(const SharedPort&) = delete;

  std::int32_t handle() const { return handle_; }
  bool isOpen() const { return handle_ >= 0; }
  std::uint32_t nesting() const { return nesting_; }

  // Another opening while the port is open only counts it. True when it did.
  bool join();
  // Closes any open port and opens the one `commString` names; the count
  // becomes 1. False, with a trace line and the port closed, when the text
  // is malformed or the port cannot be opened.
  bool openFresh(const std::string& commString, std::uint32_t inQueue, std::uint32_t outQueue,
                 module::Module& module);
  // One closing of an open port: true when it was the last and the port
  // is now closed. A port already closed is left alone (false).
  bool release();
  void close();
  // Clears errors and empties both queues of an open port.
  void purge() const;

 private:
  std::int32_t handle_ = -1;
  std::uint32_t nesting_ = 0;
};

}  // namespace kx::peripherals
