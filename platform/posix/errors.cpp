#include "kx/platform/errors.h"

namespace kx::platform {
namespace {
thread_local std::uint32_t lastErrorCode = kErrSuccess;
}

std::uint32_t lastError() { return lastErrorCode; }
void setLastError(std::uint32_t code) { lastErrorCode = code; }

}  // namespace kx::platform
