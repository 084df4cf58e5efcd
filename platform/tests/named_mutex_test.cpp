// Named mutexes: one owner at a time; a second holder shares the object
// without owning it; the name is free again once the owner closes.
#include <gtest/gtest.h>

#include <utility>

#include "kx/platform/errors.h"
#include "kx/platform/named_mutex.h"
#include "kx/testing/scoped_env.h"
#include "kx/testing/temp_folder.h"

namespace {

using kx::platform::NamedMutex;

TEST(NamedMutex, OneOwnerAtATimeAndTheNameOutlivesNoHolder) {
  // On POSIX the named objects go to a folder of this test's own.
  kx::testing::TempFolder runtime;
  const kx::testing::ScopedEnv folder("XDG_RUNTIME_DIR", runtime.native());
  const char* name = "KxNamedMutexTest";
  NamedMutex first(name, true);
  ASSERT_TRUE(first.valid());
  EXPECT_TRUE(first.owned());
  {
    const NamedMutex second(name, true);
    ASSERT_TRUE(second.valid());
    EXPECT_FALSE(second.owned());
    const NamedMutex unasked(name, false);
    ASSERT_TRUE(unasked.valid());
    EXPECT_FALSE(unasked.owned());
  }
  NamedMutex moved = std::move(first);
  EXPECT_FALSE(first.valid());
  EXPECT_TRUE(moved.owned());
  moved.close();
  EXPECT_FALSE(moved.valid());
  const NamedMutex again(name, true);
  EXPECT_TRUE(again.owned());
}

TEST(NamedMutex, AnEmptyNameIsRefused) {
  const NamedMutex none("", true);
  EXPECT_FALSE(none.valid());
}

}  // namespace
