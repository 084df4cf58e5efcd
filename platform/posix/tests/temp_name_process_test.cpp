// Temporary names made by several processes at once (fork: POSIX only; on
// Windows GetTempFileName itself guarantees this).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "../../tests/temp_folder.h"
#include "kx/platform/fs.h"

namespace kx::platform {
namespace {

using testing::TempFolder;

TEST(TempFileName, ProcessesCreatingNamesAtOnceNeverShareOne) {
  TempFolder dir;
  constexpr int kChildren = 4;
  constexpr int kEach = 100;
  int names[2];
  ASSERT_EQ(pipe(names), 0);
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < kEach; ++i) {
        std::string name;
        if (!tempFileName(dir.windows().c_str(), "cc", &name)) name = "FAILED";
        name.push_back('\n');
        (void)!write(names[1], name.data(), name.size());
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  close(names[1]);
  std::string all;
  char buffer[4096];
  for (ssize_t n; (n = read(names[0], buffer, sizeof buffer)) > 0;) all.append(buffer, n);
  close(names[0]);
  for (pid_t pid : children) waitpid(pid, nullptr, 0);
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
