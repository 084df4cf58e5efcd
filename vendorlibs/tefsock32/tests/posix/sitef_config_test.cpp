// "\sitef\config\tefsock32.ini" is rooted: on POSIX it names
// /sitef/config/tefsock32.ini, which a test may not create. The test reaches
// it from a child process that enters a user namespace of its own and makes
// a scratch folder its root (chroot), so the child's "/sitef/config" is a
// folder of the test; the library is loaded before, the SiTef port listens
// in the parent. Machines that forbid user namespaces skip the test.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "kx/platform/library.h"
#include "kx/platform/socket.h"
#include "kx/tefsock32/api.h"
#include "kx/testing/scoped_env.h"
#include "kx/testing/temp_folder.h"

namespace {

namespace plat = kx::platform;

constexpr int kNoNamespace = 77;

// Runs in the child: answers ConectaSiTef's result as its exit status.
[[noreturn]] void connectFromInside(const std::string& root, const std::string& library) {
  plat::LibraryHandle lib = plat::loadLibrary(library.c_str());
  if (lib == nullptr) _exit(90);
  auto conecta = reinterpret_cast<decltype(&ConectaSiTef)>(plat::libraryProc(lib, "ConectaSiTef"));
  if (conecta == nullptr) _exit(91);
  if (unshare(CLONE_NEWUSER) != 0 || chroot(root.c_str()) != 0 || chdir("/") != 0)
    _exit(kNoNamespace);
  _exit(conecta("127.0.0.1", "00000123", 7, 0) == 0 ? 0 : 1);
}

TEST(SiTefConfig, TheRootedSettingsFileIsReadWhenTheLocalOneGivesTheDefault) {
  const char* stage = std::getenv("KX_STAGE_DIR");
  ASSERT_NE(stage, nullptr);
  kx::testing::TempFolder root;
  kx::testing::ScopedEnv temp("TEMP", root.windows());
  std::uint16_t port = 0;
  const plat::SocketHandle listener = plat::tcpListen(plat::kLoopbackIpv4, 0, &port);
  ASSERT_NE(listener, plat::kInvalidSocket);
  // The local file leaves the port at its default: the rooted one decides.
  root.write("tefsock32.ini", "[tefsock32]\r\nPORTA_SITEF=4096\r\n");
  root.makeFolder("sitef");
  root.makeFolder("sitef/config");
  root.write("sitef/config/tefsock32.ini",
             "[tefsock32]\r\nPORTA_SITEF=" + std::to_string(port) + "\r\nTIMEOUT_CONEXAO=3\r\n");

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) connectFromInside(root.native(), std::string(stage) + "/tefsock32.dll");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kNoNamespace) {
    plat::socketClose(listener);
    GTEST_SKIP() << "this machine gives a process no user namespace of its own";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0) << "ConectaSiTef failed inside the scratch root";
  const plat::SocketHandle came = plat::tcpAccept(listener, 1000);
  EXPECT_NE(came, plat::kInvalidSocket) << "the connect reached the port of the rooted file";
  plat::socketClose(came);
  plat::socketClose(listener);
}

}  // namespace
