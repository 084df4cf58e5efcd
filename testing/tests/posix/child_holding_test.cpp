// withChildHolding: the probe runs while the child lives, and only when the
// child says it holds.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "kx/testing/child_process.h"

namespace kx::testing {
namespace {

TEST(WithChildHolding, ProbesWhileTheChildLivesAndReapsItAfterwards) {
  int pids[2];
  ASSERT_EQ(pipe(pids), 0);
  pid_t holder = 0;
  const bool held = withChildHolding(
      [&] {
        const pid_t self = getpid();
        return write(pids[1], &self, sizeof self) == sizeof self;
      },
      [&] {
        ASSERT_EQ(read(pids[0], &holder, sizeof holder), ssize_t{sizeof holder});
        EXPECT_NE(holder, getpid());
        EXPECT_EQ(kill(holder, 0), 0) << "the child ended before the probe";
      });
  EXPECT_TRUE(held);
  ASSERT_NE(holder, 0);
  EXPECT_EQ(kill(holder, 0), -1) << "the child is still there";
  EXPECT_EQ(errno, ESRCH);
  close(pids[0]);
  close(pids[1]);
}

TEST(WithChildHolding, AChildThatDoesNotHoldIsNotProbed) {
  struct Case {
    const char* what;
    bool (*hold)();
  } const cases[] = {
      {"answers false", [] { return false; }},
      // Ends without answering: the wait must still end.
      {"throws", []() -> bool { throw std::runtime_error("cannot hold"); }},
  };
  for (const Case& c : cases) {
    bool probed = false;
    EXPECT_FALSE(withChildHolding(c.hold, [&] { probed = true; })) << c.what;
    EXPECT_FALSE(probed) << c.what;
  }
}

}  // namespace
}  // namespace kx::testing
