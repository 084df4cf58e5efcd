// The store-server location through the Store* operations, against the
// loopback server, as a data or log module uses it.
#include <cstring>
#include <string>
#include <vector>

#include "kx/storeaccess/kxts_frame.h"
#include "kx/testing/posix_only.h"
#include "store_fixture.h"

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class ServerLocation : public StoreServerFixture {};

TEST_F(ServerLocation, NoLocationBeforeConnect) {
  Put("a.txt", "x");
  // The file is there, but without a location the client has nobody to ask: the answer is 0 and no
  // request goes out.
  EXPECT_EQ(StoreExists(Remote("a.txt").c_str()), 0);
  EXPECT_EQ(server_->requests(), 0);
  std::int32_t h = 7;
  EXPECT_EQ(StoreOpen(Remote("a.txt").c_str(), RFOPEN_READ, &h), RFERR_GENERIC);
}

TEST_F(ServerLocation, ConnectSaysHelloWithTheClientValues) {
  ASSERT_TRUE(Connect());
  EXPECT_EQ(StoreIsConnected(server_->url().c_str()), 1);
  ASSERT_EQ(server_->commandLog(), std::vector<std::uint16_t>{RFCMD_HELLO});
  const RFADDRESS* a = Location()->Vtbl->GetAddress(Location());
  // The unary plus turns the field into an int, so gtest gets a value and not a reference into the
  // record, and the byte is printed as a number.
  EXPECT_EQ(+a->ClientWord, 0x1234);
  EXPECT_EQ(+a->ClientByte, 0x56);
  EXPECT_EQ(+a->Kind, RFKIND_SERVER);
  EXPECT_STREQ(a->Host, "127.0.0.1");
  EXPECT_EQ(+a->Port, server_->port());
}

TEST_F(ServerLocation, WriteSeekReadSizeRoundTrip) {
  ASSERT_TRUE(Connect());
  std::int32_t h = 0;
  ASSERT_EQ(StoreCreate(Remote("f.dat").c_str(), &h), 0);
  ASSERT_GT(h, 0);
  EXPECT_EQ(StoreWrite(h, "hello world", 11), 1);
  EXPECT_EQ(StoreSize(h), 11);
  EXPECT_EQ(StoreSeek(h, 6, 0), 6);
  char buffer[32] = {};
  // Asks for 32 bytes at position 6 of 11 and gets the 5 that are left. A short count is a
  // success; only the next read, which gives 0, tells the end.
  EXPECT_EQ(StoreRead(h, buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "world");
  EXPECT_EQ(StoreRead(h, buffer, sizeof buffer), 0) << "end of file";
  StoreClose(h);
  EXPECT_EQ(Get("f.dat"), "hello world");
  EXPECT_EQ(server_->openFiles(), 0);
}

TEST_F(ServerLocation, OpenOfAMissingFileGivesTheServersCode) {
  ASSERT_TRUE(Connect());
  std::int32_t h = 5;
  // The server's own code comes through here, while an open without a connection gives
  // RFERR_GENERIC. The handle variable is left alone.
  EXPECT_EQ(StoreOpen(Remote("none.txt").c_str(), RFOPEN_READ, &h), RFERR_NOTFOUND);
  EXPECT_EQ(h, 5);
}

TEST_F(ServerLocation, PathOperations) {
  ASSERT_TRUE(Connect());
  EXPECT_EQ(StoreMakeDir(Remote("dir").c_str()), 1);
  Put("dir/a.txt", "abc");
  EXPECT_EQ(StoreExists(Remote("dir\\a.txt").c_str()), 1);
  EXPECT_EQ(StoreRename(Remote("dir\\a.txt").c_str(), Remote("dir\\b.txt").c_str()), 1);
  EXPECT_EQ(StoreExists(Remote("dir\\a.txt").c_str()), 0);
  EXPECT_EQ(StoreCopy(Remote("dir\\b.txt").c_str(), Remote("c.txt").c_str()), 1);
  EXPECT_EQ(Get("c.txt"), "abc");
  EXPECT_EQ(StoreDelete(Remote("c.txt").c_str()), 1);
  EXPECT_EQ(StoreExists(Remote("c.txt").c_str()), 0);
  char path[260];
  std::snprintf(path, sizeof path, "%s", Remote("dir").c_str());
  // Rewrites the path in place and adds a backslash to the directory, so the caller's buffer needs
  // room for more than the text it passes in.
  EXPECT_EQ(StoreFullPath(path), 1);
  EXPECT_EQ(std::string(path), Remote("dir") + "\\");
}

TEST_F(ServerLocation, PathsLeavingTheSandboxAreRefusedByTheServer) {
  ASSERT_TRUE(Connect());
  std::int32_t h = 0;
  // Any code but 0 will do, as the refusal is the server's to word. The check on disk looks beside
  // the sandbox, where the file would have landed.
  EXPECT_NE(StoreCreate(Remote("..\\escape.txt").c_str(), &h), 0);
  EXPECT_FALSE(std::filesystem::exists(sandbox_.parent_path() / "escape.txt"));
}

TEST_F(ServerLocation, TimesSetAndRead) {
  ASSERT_TRUE(Connect());
  Put("t.txt", "x");
  CKXRF_BASE* loc = Location();
  const RFFILETIME set{17, 12, 2026, 10, 11, 12, 0};
  // The time is set by path but read by handle, so the file has to be opened in between. The
  // comparison covers all seven fields at once.
  EXPECT_EQ(loc->Vtbl->SetTime(loc, Remote("t.txt").c_str(), &set), 1);
  RFHANDLE h = 0;
  ASSERT_EQ(loc->Vtbl->Open(loc, Remote("t.txt").c_str(), RFOPEN_READ, &h), 0);
  RFFILETIME got{};
  EXPECT_EQ(loc->Vtbl->GetTime(loc, h, &got), 1);
  EXPECT_EQ(std::memcmp(&got, &set, sizeof set), 0);
  loc->Vtbl->Close(loc, h);
}

TEST_F(ServerLocation, TimeNotKnownLeavesTheRecord) {
  KX_SKIP_ON_WINDOWS("the file is taken away while the server holds it open");
  ASSERT_TRUE(Connect());
  Put("gone.txt", "x");
  CKXRF_BASE* loc = Location();
  RFHANDLE h = 0;
  ASSERT_EQ(loc->Vtbl->Open(loc, Remote("gone.txt").c_str(), RFOPEN_READ, &h), 0);
  std::filesystem::remove(Local("gone.txt"));  // the server can no longer tell its time
  // Seven different values, so a field that was cleared or overwritten would show in the checks on
  // the first and the last.
  RFFILETIME time{1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(loc->Vtbl->GetTime(loc, h, &time), 0);
  EXPECT_EQ(time.day, 1);
  EXPECT_EQ(time.milliseconds, 7);
  loc->Vtbl->Close(loc, h);
}

TEST_F(ServerLocation, ProfileValuesGoAndCome) {
  ASSERT_TRUE(Connect());
  CKXRF_BASE* loc = Location();
  const std::string ini = Remote("setup.ini");
  EXPECT_EQ(loc->Vtbl->WriteProfileString(loc, "Loja", "Caixa", "001", ini.c_str()), 1);
  char value[16];
  // Section and key are found whatever their case: "loja" and "CAIXA" reach the value written
  // under "Loja" and "Caixa".
  EXPECT_EQ(
      loc->Vtbl->GetProfileString(loc, "loja", "CAIXA", "x", value, sizeof value, ini.c_str()), 3u);
  EXPECT_STREQ(value, "001");
  // The missing key gives the default, cut to the room of 4: three characters and the NUL, so
  // "padrao" becomes "pad" and the result is 3.
  EXPECT_EQ(loc->Vtbl->GetProfileString(loc, "Loja", "Outro", "padrao", value, 4, ini.c_str()), 3u);
  EXPECT_STREQ(value, "pad");
}

TEST_F(ServerLocation, ProfileReadWithTheServerGoneGivesTheDefault) {
  ASSERT_TRUE(Connect());
  CKXRF_BASE* loc = Location();
  // The server goes away while the location stays, so the read fails on a connection that the
  // client still takes for open. The default must arrive all the same; "default" and its NUL fill
  // the 8 bytes exactly.
  server_.reset();
  char value[8];
  EXPECT_EQ(loc->Vtbl->GetProfileString(loc, "S", "K", "default", value, sizeof value,
                                        "kxts://127.0.0.1\\x.ini"),
            7u);
  EXPECT_STREQ(value, "default");
}

TEST_F(ServerLocation, FindDeliversEveryBatchThenEnds) {
  // Counting from 1000 gives every name four digits, f1000 to f1449, so the order of the names is
  // also the order of the numbers.
  for (int i = 0; i < 450; ++i) Put("f" + std::to_string(1000 + i) + ".txt", "");
  ASSERT_TRUE(Connect());
  CKXRF_BASE* loc = Location();
  RFFINDDATA data{};
  int count = 0;
  std::string last;
  for (int more = loc->Vtbl->FindFirst(loc, Remote("*.txt").c_str(), 63, &data); more;
       more = loc->Vtbl->FindNext(loc, &data)) {
    ++count;
    // Strictly greater than the last name, which rules out duplicates at the batch borders as well
    // as a wrong order.
    EXPECT_GT(std::string(data.name), last);
    last = data.name;
  }
  EXPECT_EQ(count, 450);
  EXPECT_EQ(loc->Vtbl->FindNext(loc, &data), 0);
  // Taken after the extra FindNext above, so the list also proves that an ended search sends no
  // further request.
  std::vector<std::uint16_t> finds;
  for (auto c : server_->commandLog())
    if (c == RFCMD_FINDFIRST || c == RFCMD_FINDNEXT) finds.push_back(c);
  // Batches of 202, 202 and 46, then the empty one; nothing after it.
  EXPECT_EQ(finds, (std::vector<std::uint16_t>{RFCMD_FINDFIRST, RFCMD_FINDNEXT, RFCMD_FINDNEXT,
                                               RFCMD_FINDNEXT}));
  EXPECT_EQ(loc->Vtbl->FindClose(loc, &data), 1);
}

TEST_F(ServerLocation, TheHundredAndFirstSearchIsRefusedWithoutSending) {
  Put("a.txt", "");
  ASSERT_TRUE(Connect());
  CKXRF_BASE* loc = Location();
  std::vector<RFFINDDATA> searches(101);
  // Each search stays open because it is not closed before the end of the test, and so keeps its
  // place in the client's table of 100.
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(loc->Vtbl->FindFirst(loc, Remote("*.txt").c_str(), 63, &searches[i]), 1);
  const int before = server_->requests();
  EXPECT_EQ(loc->Vtbl->FindFirst(loc, Remote("*.txt").c_str(), 63, &searches[100]), 0);
  // Refused before sending: otherwise the server would hold a search that the client has no place
  // to remember and could not close.
  EXPECT_EQ(server_->requests(), before);
  for (int i = 0; i < 100; ++i) loc->Vtbl->FindClose(loc, &searches[i]);
}

TEST_F(ServerLocation, DisconnectOfANeverConnectedLocationSendsNothing) {
  server_->refuseConnections(true);
  EXPECT_EQ(StoreConnect(server_->url().c_str()), 0);
  CKXRF_BASE* loc = Location();
  ASSERT_NE(loc, nullptr);
  // Disconnect succeeds although there is nothing to end, and sends no goodbye. The location
  // exists despite the failed connect and keeps the text of its error.
  EXPECT_EQ(loc->Vtbl->Disconnect(loc), 1);
  EXPECT_EQ(server_->requests(), 0);
  EXPECT_NE(std::string(StoreServerErrorText(loc)).find("na conexao com o host"),
            std::string::npos);
}

TEST_F(ServerLocation, HostsDifferingInCaseShareALocationButPortsDoNot) {
  // A name the client cannot reach: the location is made all the same.
  const std::string port = std::to_string(server_->port());
  EXPECT_EQ(StoreConnect(("kxts://StoreHost:" + port).c_str()), 0);
  ASSERT_EQ(context_.LocationCount, 1);
  CKXRF_BASE* location = context_.Locations[0];
  // The path after the port plays no part in the lookup, and either kind of slash may begin it.
  EXPECT_EQ(StoreFindLocation(("kxts://storehost:" + port + "/x").c_str()), location);
  EXPECT_EQ(StoreFindLocation(("kxts://STOREHOST:" + port + "\\y").c_str()), location);
  // The result is not checked, as the host cannot be reached; what matters is that the location
  // already made is found again.
  StoreConnect(("kxts://STOREHOST:" + port).c_str());
  EXPECT_EQ(context_.LocationCount, 1) << "no second location for the same host";
  EXPECT_EQ(StoreFindLocation("kxts://storehost:1/x"), nullptr);
}

TEST_F(ServerLocation, ScrambledAnswersAreAccepted) {
  // Switched on before Connect, so the answer to the hello comes scrambled too.
  server_->setScrambleAnswers(true);
  ASSERT_TRUE(Connect());
  Put("s.txt", "scrambled");
  std::int32_t h = 0;
  ASSERT_EQ(StoreOpen(Remote("s.txt").c_str(), RFOPEN_READ, &h), 0);
  char buffer[16] = {};
  EXPECT_EQ(StoreRead(h, buffer, sizeof buffer), 9);
  EXPECT_STREQ(buffer, "scrambled");
  StoreClose(h);
}

TEST_F(ServerLocation, DestroyingTheContextSaysGoodbye) {
  ASSERT_TRUE(Connect());
  std::int32_t h = 0;
  ASSERT_EQ(StoreCreate(Remote("g.txt").c_str(), &h), 0);
  // The file is still open here. The context must end the session by itself, with the goodbye as
  // the last command. The init that follows leaves context_ usable for the fixture afterwards.
  StoreContextDestroy(&context_);
  StoreContextInit(&context_, 0, 0);
  EXPECT_EQ(server_->commandLog().back(), RFCMD_BYE);
}

}  // namespace
