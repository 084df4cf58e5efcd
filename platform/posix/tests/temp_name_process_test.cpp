// Temporary names made by several processes at once (fork: POSIX only; on
// Windows GetTempFileName itself guarantees this).
#include <gtest/gtest.h>
#include <unistd.h>

#include <list>
#include <set>
#include <string>

#include "../../tests/temp_folder.h"
#include "kx/platform/fs.h"
#include "kx/testing/child_process.h"

namespace kx::platform {
namespace {

using testing::TempFolder;

TEST(TempFileName, ProcessesCreatingNamesAtOnceNeverShareOne) {
  TempFolder dir;
  constexpr int kChildren = 4;
  constexpr int kEach = 100;
  int names[2];
  ASSERT_EQ(pipe(names), 0);
  std::list<kx::testing::ChildProcess> children;
  for (int c = 0; c < kChildren; ++c) {
    children.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        std::string name;
        if (!tempFileName(dir.windows().c_str(), "cc", &name)) name = "FAILED";
        name.push_back('\n');
        (void)!write(names[1], name.data(), name.size());
      }
      return 0;
    });
  }
  close(names[1]);
  std::string all;
  char buffer[4096];
  for (ssize_t n; (n = read(names[0], buffer, sizeof buffer)) > 0;) all.append(buffer, n);
  close(names[0]);
  for (kx::testing::ChildProcess& child : children) EXPECT_EQ(child.wait(), 0);
  std::set<std::string> unique;
  std::size_t lines = 0;
  for (std::size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos;
       start = end + 1, ++lines) {
    unique.insert(all.substr(start, end - start));
  }
  EXPECT_EQ(lines, std::size_t{kChildren * kEach});
  EXPECT_EQ(unique.size(), lines);
  EXPECT_EQ(unique.count("FAILED"), 0u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.native()), {}),
            kChildren * kEach);
}

}  // namespace
}  // namespace kx::platform
