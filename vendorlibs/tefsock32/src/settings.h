// The client's settings, section "tefsock32" of ".\tefsock32.ini", and of
// "\sitef\config\tefsock32.ini" for a key the first file leaves at its
// default.
#pragma once
#include <cstdint>

namespace kx::tefsock32 {

struct Settings {
  std::uint16_t port = 4096;   // PORTA_SITEF
  std::uint16_t timeoutS = 0;  // TIMEOUT_CONEXAO; 0 waits as a blocking connect
};

Settings readSettings();

}  // namespace kx::tefsock32
