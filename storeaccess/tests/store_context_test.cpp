// The context as the front-end owns it and modules share it.
#include <cstring>

#include "kx/driverproc.h"
#include "kx/platform/library.h"
#include "kx/storeaccess/kxts_frame.h"
#include "store_fixture.h"

namespace {

class StoreContext : public StoreServerFixture {};

TEST_F(StoreContext, ParsesServerPaths) {
  struct Case {
    const char* text;
    const char* host;
    std::int32_t port;
    const char* remote;
  };
  const Case cases[] = {
      {"kxts://10.0.0.5:6000\\lojas\\caixa001", "10.0.0.5", 6000, "\\lojas\\caixa001"},
      {"kxts://srv/dados", "srv", 5555, "/dados"},
      {"  kxts://host", "host", 5555, ""},
      {"kxts://srv:x/a", "srv", 5555, "x/a"},
  };
  for (const Case& c : cases) {
    char host[128] = "?", path[257] = "?";
    std::int32_t port = -1;
    EXPECT_EQ(ParseLocation(c.text, host, &port, path), 1) << c.text;
    EXPECT_STREQ(host, c.host);
    EXPECT_EQ(port, c.port);
    EXPECT_STREQ(path, c.remote);
  }
}

TEST_F(StoreContext, OverlongServerNamesAreNoLocation) {
  const std::string longHost = "kxts://" + std::string(130, 'h') + "/a";
  EXPECT_EQ(StoreConnect(longHost.c_str()), 0);
  EXPECT_EQ(context_.LocationCount, 0);
  ASSERT_TRUE(Connect());
  // A remote part that does not fit is refused, not cut to another name.
  const std::string longPath = Remote(std::string(140, 'p'));
  std::int32_t h = 0;
  EXPECT_NE(StoreCreate(longPath.c_str(), &h), 0);
  EXPECT_EQ(server_->commandLog().size(), 1u) << "only the hello went out";
}

TEST_F(StoreContext, NoMoreThanTwentyLocations) {
  for (int port = 1; port <= 20; ++port) {
    const std::string url = "kxts://127.0.0.1:" + std::to_string(port) + "/";
    StoreConnect(url.c_str());  // refused, but the location stays
  }
  EXPECT_EQ(context_.LocationCount, 20);
  EXPECT_EQ(StoreConnect(server_->url().c_str()), 0);
  EXPECT_EQ(StoreFindLocation(server_->url().c_str()), nullptr);
}

TEST_F(StoreContext, BadHandleIndexesTouchNothing) {
  for (std::int32_t index : {0, -1, 100, 5000}) {
    EXPECT_EQ(StoreRead(index, nullptr, 0), -1);
    EXPECT_EQ(StoreWrite(index, "x", 1), 0);
    EXPECT_EQ(StoreSeek(index, 0, 0), -1);
    EXPECT_EQ(StoreSize(index), -1);
    StoreClose(index);
  }
}

TEST_F(StoreContext, EachModuleStartsOnItsDefaultContext) {
  StoreSetContext(nullptr);
  EXPECT_NE(StoreGetContext(), &context_);
  StoreSetContext(&context_);
  EXPECT_EQ(StoreGetContext(), &context_);
}

#ifndef KX_PIN_MODULE
#error "the test module's path is needed"
#endif

// A module that put a location into the host's context is freed; the host
// then goes on using the context, and finally destroys it.
TEST_F(StoreContext, ALocationOutlivesTheModuleThatMadeIt) {
  Put("seen.txt", "x");
  kx::platform::LibraryHandle module = kx::platform::loadLibrary(KX_PIN_MODULE);
  ASSERT_NE(module, nullptr);
  auto proc = reinterpret_cast<DRIVERPROC>(kx::platform::libraryProc(module, "DriverProc"));
  ASSERT_NE(proc, nullptr);
  const std::string url = server_->url();
  ASSERT_EQ(proc(1, DM_USER, reinterpret_cast<DRVPARAM>(&context_),
                 reinterpret_cast<DRVPARAM>(url.c_str())),
            1);
  ASSERT_EQ(context_.LocationCount, 1);
  kx::platform::freeLibrary(module);
  EXPECT_EQ(StoreExists(Remote("seen.txt").c_str()), 1);
  StoreContextDestroy(&context_);
  StoreContextInit(&context_, 0, 0);
  EXPECT_EQ(server_->commandLog().back(), RFCMD_BYE);
}

}  // namespace
