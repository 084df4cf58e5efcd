// Skips a test that needs something only the POSIX host has (a pty, fork, a
// file mode), with the reason shown in the test output, when the suite runs
// on Windows.
#pragma once
#include <gtest/gtest.h>

#include "kx/platform/os.h"

#define KX_SKIP_ON_WINDOWS(reason) \
  if (::kx::platform::kIsWindows) GTEST_SKIP() << "POSIX only: " << (reason)
