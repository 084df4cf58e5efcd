// What the serial exports share inside the library.
#pragma once
#include <cstdint>

#include "kx/kxaux/comm.h"
#include "kx/platform/clock.h"
#include "kx/platform/serial.h"

namespace kx::kxaux {

inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEtx = 0x03;
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kNak = 0x15;

inline constexpr char kTraceTag[] = "KXAUX";

// The platform error of the last failed read or write (process-wide; no
// export hands it out, it is kept for debugging sessions).
void rememberSerialError(std::uint32_t code);
std::uint32_t lastSerialError();

// True once `span` milliseconds have gone by since `start` (wrap-safe).
inline bool spanElapsed(std::uint32_t start, std::uint32_t span) {
  return kx::platform::tickCount() - start >= span;
}

// The platform's settings <-> the caller's record.
void dcbFromConfig(const kx::platform::SerialConfig& config, DCB* dcb);
kx::platform::SerialConfig configFromDcb(const DCB& dcb);

}  // namespace kx::kxaux
