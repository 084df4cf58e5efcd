// The wait for a file another program holds, with dialog 2: it appears
// after the first second, shows the time waited and lets the operator give
// up, while the window that had the focus is kept disabled.
#pragma once
#include <memory>

#include "open_retry.h"

namespace kx::kxdb {

std::unique_ptr<LockWait> makeWindowWait();

}  // namespace kx::kxdb
