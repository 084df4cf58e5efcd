// The driver manager's openings, through the fake modules' journals.
#include "kx/devsetup/driver_manager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kx/kxaux/profile.h"

#include "fake_journal.h"

namespace kx::devsetup::test {
namespace {

// Adds nothing to InstallerFolder beyond a suite name. make gives each test a new folder and
// journal but calls no KXDRV function, so handles opened by one test stay open into the next.
// Tests that count slots need every earlier test to have closed what it opened.
class DriverManager : public InstallerFolder {};

// Follows one opening through its whole life. The first opening of a class loads the module, so
// DM_LOAD comes before DM_OPEN, and closing the last opening sends DM_CLOSE and then DM_FREE.
TEST_F(DriverManager, OneOpeningSendsLoadOpenThenCloseFree) {
  make("[Drivers]\r\nBalancaDeCaixa=fakedrv.d32\r\n");
  const std::int32_t handle = KXDRV_OpenDriver("BalancaDeCaixa");
  // Handles run from 1 to kHandleSlots, which leaves 0 free to mean that the opening failed.
  ASSERT_GE(handle, 1);
  ASSERT_LE(handle, kHandleSlots);
  EXPECT_EQ(KXDRV_SendDriverMessage(handle, 0x101, 7, 9), 1);
  EXPECT_EQ(KXDRV_CloseDriver(handle), 1);
  const auto calls = takeCalls();
  // Stops the test here when the count is wrong, because the indexed checks below would read past
  // the end of the vector.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(messages(calls), (Messages{DM_LOAD, DM_OPEN, 0x101, DM_CLOSE, DM_FREE}));
  EXPECT_EQ(calls[0].p1, "inst");
  EXPECT_EQ(calls[0].p2, "8/null");
  EXPECT_EQ(calls[1].p1, "BalancaDeCaixa");
  EXPECT_EQ(calls[1].p2, "0");
  EXPECT_EQ(calls[2].p1, "7");
  EXPECT_EQ(calls[2].p2, "9");
  // DM_LOAD and DM_FREE carry the id of the opening that caused them, so a single opening shows
  // one id in all five calls.
  for (const Call& call : calls) EXPECT_EQ(call.id, calls[0].id);
  // The first close gave up the handle, so a repeated close answers 0 and does not reach the
  // unloaded module.
  EXPECT_EQ(KXDRV_CloseDriver(handle), 0);
}

// The two keys differ in case but name the same class, so the second opening adds a DM_OPEN
// without a second DM_LOAD. The module stays loaded until both openings are closed.
TEST_F(DriverManager, TwoOpeningsShareOneLoadAndFreeAfterTheLastClose) {
  make("[Drivers]\r\nBalancaDeCaixa=fakedrv.d32\r\n");
  const std::int32_t first = KXDRV_OpenDriver("BalancaDeCaixa");
  const std::int32_t second = KXDRV_OpenDriver("balancadecaixa");
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(KXDRV_CloseDriver(first), 1);
  EXPECT_EQ(messages(takeCalls()), (Messages{DM_LOAD, DM_OPEN, DM_OPEN, DM_CLOSE}));
  EXPECT_EQ(KXDRV_CloseDriver(second), 1);
  // The take above moved the journal mark, so this one holds just what the second close sent.
  const auto calls = takeCalls();
  EXPECT_EQ(messages(calls), (Messages{DM_CLOSE, DM_FREE}));
}

// With n as the first id, the six calls carry n, n, n+1, n+1, n, n. The openings are closed in
// reverse order so that the last close belongs to the older id; otherwise DM_FREE's id could not
// be told from the newest one.
TEST_F(DriverManager, EachOpeningHasTheNextId) {
  make("[Drivers]\r\nBalancaDeCaixa=fakedrv.d32\r\n");
  const std::int32_t first = KXDRV_OpenDriver("BalancaDeCaixa");
  const std::int32_t second = KXDRV_OpenDriver("BalancaDeCaixa");
  KXDRV_CloseDriver(second);
  KXDRV_CloseDriver(first);
  const auto calls = takeCalls();
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[2].id, calls[1].id + 1);  // second DM_OPEN
  EXPECT_EQ(calls[3].id, calls[2].id);      // its DM_CLOSE
  EXPECT_EQ(calls[5].id, calls[1].id);      // DM_FREE with the last close's id
}

// A module that answers DM_LOAD with a refusal was never set up, so it gets neither DM_OPEN nor
// DM_FREE.
TEST_F(DriverManager, RefusedLoadUnloadsWithoutFree) {
  make("[Drivers]\r\nBalancaDeCaixa=fakeload0.d32\r\n");
  EXPECT_EQ(KXDRV_OpenDriver("BalancaDeCaixa"), 0);
  EXPECT_EQ(messages(takeCalls()), (Messages{DM_LOAD}));
}

// Here DM_LOAD was accepted and must be matched by DM_FREE when the first open is refused, since
// no other opening is left to send it later. No DM_CLOSE is sent, as nothing was opened.
TEST_F(DriverManager, RefusedFirstOpenSendsFreeAndUnloads) {
  make("[Drivers]\r\nBalancaDeCaixa=fakeopen1.d32\r\n");
  EXPECT_EQ(KXDRV_OpenDriver("BalancaDeCaixa"), 0);
  EXPECT_EQ(messages(takeCalls()), (Messages{DM_LOAD, DM_OPEN, DM_FREE}));
  // Unloaded: the next opening loads it afresh, and its first open is refused again.
  EXPECT_EQ(KXDRV_OpenDriver("BalancaDeCaixa"), 0);
  EXPECT_EQ(messages(takeCalls()), (Messages{DM_LOAD, DM_OPEN, DM_FREE}));
}

// A refused open must not count as an opening. If it did, closing the first handle would leave the
// module loaded and DM_FREE would be absent from the list; if it freed the module, the 0x101
// message would have nowhere to go.
TEST_F(DriverManager, RefusedSecondOpenKeepsTheFirstHandleWorking) {
  make("[Drivers]\r\nBalancaDeCaixa=fakeopen2.d32\r\n");
  const std::int32_t first = KXDRV_OpenDriver("BalancaDeCaixa");
  ASSERT_NE(first, 0);
  EXPECT_EQ(KXDRV_OpenDriver("BalancaDeCaixa"), 0);
  EXPECT_EQ(KXDRV_SendDriverMessage(first, 0x101, 0, 0), 1);
  EXPECT_EQ(KXDRV_CloseDriver(first), 1);
  EXPECT_EQ(messages(takeCalls()), (Messages{DM_LOAD, DM_OPEN, DM_OPEN, 0x101, DM_CLOSE, DM_FREE}));
}

TEST_F(DriverManager, ClosedOrStrangeHandlesReachNoModule) {
  make("[Drivers]\r\nBalancaDeCaixa=fakedrv.d32\r\n");
  const std::int32_t handle = KXDRV_OpenDriver("BalancaDeCaixa");
  KXDRV_CloseDriver(handle);
  // Drops the calls of the opening and its close, so the final check covers the loop alone.
  takeCalls();
  // Covers a handle that was valid and is now closed, the failure value, a negative number and the
  // first number past the range. As handles start at 1, kHandleSlots itself would still be a
  // proper handle.
  for (std::int32_t h : {handle, 0, -1, kHandleSlots + 1}) {
    EXPECT_EQ(KXDRV_SendDriverMessage(h, 0x101, 0, 0), 0) << h;
    EXPECT_EQ(KXDRV_CloseDriver(h), 0) << h;
  }
  EXPECT_TRUE(takeCalls().empty());
}

TEST_F(DriverManager, LibPrefixAndExtensionAreDroppedFromTheDriversValue) {
  make("[Drivers]\r\nBalancaDeCaixa=libscale.dll\r\n");
  // The value libscale.dll becomes scale.d32: the prefix goes and the extension is replaced. The
  // copy exists under that name alone, so the opening can succeed only through it.
  copyModule("fakedrv.d32", "scale.d32");
  const std::int32_t handle = KXDRV_OpenDriver("BalancaDeCaixa");
  ASSERT_NE(handle, 0);
  KXDRV_CloseDriver(handle);
  // The four calls are DM_LOAD, DM_OPEN, DM_CLOSE and DM_FREE.
  EXPECT_EQ(takeCalls().size(), 4u);
}

TEST_F(DriverManager, PathsAreLoadedAsWritten) {
  make("[Drivers]\r\n");
  // The subfolder and the .bin extension would both be lost if the file name rules for plain names
  // were applied to a path.
  folder().writeFile("sub/x.bin", folder().readFile("fakedrv.d32"));
  const std::string path = windowsFolder() + "sub\\x.bin";
  // Selects the setup file first, because the profile write goes to whichever one is selected.
  KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  KXAUX_WriteProfileString("Drivers", "Gaveta", path.c_str());
  const std::int32_t byValue = KXDRV_OpenDriver("Gaveta");
  ASSERT_NE(byValue, 0);
  KXDRV_CloseDriver(byValue);
  // A key that starts with a backslash is the path itself; no setup file is read.
  const std::int32_t byKey = KXDRV_OpenDriver(("\\" + path).c_str());
  ASSERT_NE(byKey, 0);
  KXDRV_CloseDriver(byKey);
  // Each opening is closed before the next begins, so both load the module anew and journal four
  // calls each.
  EXPECT_EQ(takeCalls().size(), 8u);
}

// An empty value, a missing key and a null key all give 0 with no log line. A class without a
// driver is an ordinary state, unlike a named module that cannot be loaded.
TEST_F(DriverManager, ClassWithoutDriverFailsQuietly) {
  make("[Drivers]\r\nGaveta=\r\n");
  EXPECT_EQ(KXDRV_OpenDriver("Gaveta"), 0);
  EXPECT_EQ(KXDRV_OpenDriver("PinPad"), 0);
  EXPECT_EQ(KXDRV_OpenDriver(nullptr), 0);
  EXPECT_TRUE(errorLines().empty());
}

// What is not a module gets the load failure's line, with the path tried.
TEST_F(DriverManager, WhatIsNotAModuleIsLogged) {
  struct Case {
    const char* value;
    const char* line;
  };
  // The first three have no loadable file behind the name: nothing at all, a text file, and a
  // folder. The last one loads but has no entry point, which gets a different message.
  const Case cases[] = {
      {"missing.d32", "Nao carregou "},
      {"texto.d32", "Nao carregou "},
      {"pasta.d32", "Nao carregou "},
      {"noentry.d32", "Nao achou DriverProc de "},
  };
  for (const Case& c : cases) {
    // A new folder for each case also restarts the error count, so exactly one line is expected
    // each time.
    make(std::string("[Drivers]\r\nGaveta=") + c.value + "\r\n");
    folder().writeFile("texto.d32", "not a module\r\n");
    // Writing a file below pasta.d32 makes that name a folder.
    folder().writeFile("pasta.d32/x", "");
    EXPECT_EQ(KXDRV_OpenDriver("Gaveta"), 0) << c.value;
    const auto lines = errorLines();
    ASSERT_EQ(lines.size(), 1u) << c.value;
    EXPECT_NE(lines[0].find(std::string(c.line) + windowsFolder() + c.value), std::string::npos);
    EXPECT_NE(lines[0].find("KXDRV"), std::string::npos);
    // Probed after the log was read, so the count of one above belongs to the opening alone.
    EXPECT_FALSE(KXDRV_ProbeModule(c.value)) << c.value;
  }
}

TEST_F(DriverManager, UnderscoreEntryPointIsFound) {
  make("[Drivers]\r\nGaveta=underscore.d32\r\n");
  const std::int32_t handle = KXDRV_OpenDriver("Gaveta");
  ASSERT_NE(handle, 0);
  // This module keeps no journal, so its own answer coming back through the send is the proof that
  // its entry point was reached.
  EXPECT_EQ(KXDRV_SendDriverMessage(handle, DM_USER, 0, 0), 0x5F);
  KXDRV_CloseDriver(handle);
  EXPECT_TRUE(KXDRV_ProbeModule("underscore.d32"));
}

// A name whose file name does not fit is refused whole, never loaded cut.
TEST_F(DriverManager, LongNamesAreALoadFailureNotACutName) {
  const std::string name(36, 'f');  // 36 + ".d32" leaves no room for the terminator
  make("[Drivers]\r\nGaveta=" + name + "\r\n");
  // A decoy: 35 letters and the extension make 39 characters, which fit with the terminator. A
  // manager that cut the name would find this module and open it, and the test would fail.
  copyModule("fakedrv.d32", name.substr(0, 35) + ".d32");
  EXPECT_EQ(KXDRV_OpenDriver("Gaveta"), 0);
  EXPECT_TRUE(takeCalls().empty());
  const auto lines = errorLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Nao carregou " + name), std::string::npos);
}

TEST_F(DriverManager, OverlongPathValueIsALoadFailure) {
  // The value is 1 + 300 + 12 = 313 characters long.
  const std::string value = "\\" + std::string(300, 'p') + "\\fakedrv.d32";
  make("[Drivers]\r\nGaveta=" + value + "\r\n");
  EXPECT_EQ(KXDRV_OpenDriver("Gaveta"), 0);
  const auto lines = errorLines();
  ASSERT_EQ(lines.size(), 1u);
  // Looks for just the start of the path, so the test does not fix how much of it the log line
  // holds.
  EXPECT_NE(lines[0].find("Nao carregou \\ppp"), std::string::npos);
}

// The module is loaded by the first opening, so the extra one fails for want of a handle and
// nothing else. That leaves no line in the error log.
TEST_F(DriverManager, AllHandlesInUseRefusesQuietly) {
  make("[Drivers]\r\nGaveta=underscore.d32\r\n");
  std::vector<std::int32_t> handles;
  for (int i = 0; i < kHandleSlots; ++i) handles.push_back(KXDRV_OpenDriver("Gaveta"));
  EXPECT_EQ(std::count(handles.begin(), handles.end(), 0), 0);
  EXPECT_EQ(KXDRV_OpenDriver("Gaveta"), 0);
  // Each handle must still close with 1, which shows that the refusal disturbed none of them. It
  // also gives back the slots that later tests need.
  for (std::int32_t h : handles) EXPECT_EQ(KXDRV_CloseDriver(h), 1);
  EXPECT_TRUE(errorLines().empty());
}

// A refused opening still takes its id: every call given a key has its own.
// (underscore.d32 journals nothing; fakedrv.d32 shows the ids.)
TEST_F(DriverManager, AnOpeningRefusedForWantOfHandlesStillTakesAnId) {
  make("[Drivers]\r\nGaveta=underscore.d32\r\nPinPad=fakedrv.d32\r\n");
  // With the counter at 1000 the eighty openings below take 1001 to 1080. The refused one then
  // takes 1081 and the next successful one 1082.
  KXDRV_SetLastDriverIdForTest(1000);
  std::vector<std::int32_t> handles;
  for (int i = 0; i < kHandleSlots; ++i) handles.push_back(KXDRV_OpenDriver("Gaveta"));
  // Free slots are handed out from the lowest up, so with none in use at the start the last
  // opening gets the highest handle.
  EXPECT_EQ(handles.back(), kHandleSlots);
  EXPECT_EQ(KXDRV_OpenDriver("PinPad"), 0);  // id 1081
  EXPECT_TRUE(takeCalls().empty());          // nothing of PinPad's was loaded
  ASSERT_EQ(KXDRV_CloseDriver(handles.back()), 1);
  // This handle is closed already; left in the list, its second close in the loop below would
  // answer 0.
  handles.pop_back();
  const std::int32_t after = KXDRV_OpenDriver("PinPad");
  EXPECT_EQ(after, kHandleSlots);  // the slot just freed
  KXDRV_CloseDriver(after);
  for (std::int32_t h : handles) EXPECT_EQ(KXDRV_CloseDriver(h), 1);
  const auto calls = takeCalls();
  ASSERT_EQ(messages(calls), (Messages{DM_LOAD, DM_OPEN, DM_CLOSE, DM_FREE}));
  for (const Call& call : calls) EXPECT_EQ(call.id, 1082u);
}

// Forty classes hold the forty module slots; a forty-first class is refused
// without loading anything, while a class already loaded still opens, and a
// slot freed by a last close takes the new class.
TEST_F(DriverManager, FortyModuleSlotsThenANewClassIsRefused) {
  std::string ini = "[Drivers]\r\n";
  auto key = [](int n) { return "Classe" + std::to_string(n); };
  // All the classes name the same file, yet each takes a module slot of its own: slots go by class
  // and not by module file.
  for (int n = 1; n <= kModuleSlots + 1; ++n) ini += key(n) + "=fakedrv.d32\r\n";
  make(ini);
  std::vector<std::int32_t> handles;
  for (int n = 1; n <= kModuleSlots; ++n) {
    handles.push_back(KXDRV_OpenDriver(key(n).c_str()));
    ASSERT_NE(handles.back(), 0) << n;
  }
  takeCalls();
  const std::string extra = key(kModuleSlots + 1);
  EXPECT_EQ(KXDRV_OpenDriver(extra.c_str()), 0);
  EXPECT_TRUE(takeCalls().empty());
  EXPECT_TRUE(errorLines().empty());

  // The different case still finds Classe7, which is loaded, so no slot is needed and just DM_OPEN
  // is sent.
  const std::int32_t shared = KXDRV_OpenDriver("CLASSE7");
  ASSERT_NE(shared, 0);
  EXPECT_EQ(messages(takeCalls()), (Messages{DM_OPEN}));
  EXPECT_EQ(KXDRV_CloseDriver(shared), 1);
  EXPECT_EQ(messages(takeCalls()), (Messages{DM_CLOSE}));  // Classe7's first opening lives

  EXPECT_EQ(KXDRV_CloseDriver(handles[4]), 1);  // Classe5's last close frees its slot
  const std::int32_t late = KXDRV_OpenDriver(extra.c_str());
  ASSERT_NE(late, 0);
  auto calls = takeCalls();
  EXPECT_EQ(messages(calls), (Messages{DM_CLOSE, DM_FREE, DM_LOAD, DM_OPEN}));
  EXPECT_EQ(calls[3].p1, extra);
  EXPECT_EQ(KXDRV_CloseDriver(late), 1);
  // Takes out the handle closed above. The 39 left are each the sole opening of their class, so
  // each close sends DM_CLOSE and DM_FREE.
  handles.erase(handles.begin() + 4);
  for (std::int32_t h : handles) EXPECT_EQ(KXDRV_CloseDriver(h), 1);
  // Two calls for the late class and 2 * 39 for the rest, 80 in all.
  EXPECT_EQ(takeCalls().size(), 2u + 2u * handles.size());
}

// The id counter goes from its largest value to 1, never 0: the module
// always gets an id of its own.
TEST_F(DriverManager, TheDriverIdWrapsToOneNeverZero) {
  make("[Drivers]\r\nGaveta=fakedrv.d32\r\n");
  // One below the largest value, so the three openings take UINT32_MAX, 1 and 2.
  KXDRV_SetLastDriverIdForTest(UINT32_MAX - 1);
  std::vector<std::int32_t> handles;
  for (int i = 0; i < 3; ++i) handles.push_back(KXDRV_OpenDriver("Gaveta"));
  for (std::int32_t h : handles) ASSERT_NE(h, 0);
  for (std::int32_t h : handles) EXPECT_EQ(KXDRV_SendDriverMessage(h, 0x101, 0, 0), 1);
  for (std::int32_t h : handles) KXDRV_CloseDriver(h);
  const auto calls = takeCalls();
  // The indexes checked below follow from this order: 0 is the load, 1 to 3 the opens, 4 to 6 the
  // messages, 7 to 9 the closes and 10 the free.
  ASSERT_EQ(messages(calls), (Messages{DM_LOAD, DM_OPEN, DM_OPEN, DM_OPEN, 0x101, 0x101, 0x101,
                                       DM_CLOSE, DM_CLOSE, DM_CLOSE, DM_FREE}));
  EXPECT_EQ(calls[0].id, UINT32_MAX);
  EXPECT_EQ(calls[1].id, UINT32_MAX);
  EXPECT_EQ(calls[2].id, 1u);
  EXPECT_EQ(calls[3].id, 2u);
  EXPECT_EQ(calls[6].id, 2u);
  EXPECT_EQ(calls[10].id, 2u);  // DM_FREE goes with the last close's id
}

// Setup files as technicians leave them: sections and keys in another case,
// blank and junk lines, blanks around the value.
TEST_F(DriverManager, SetupFileInAnotherCaseOrWithJunkStillOpens) {
  // The third file also ends its lines with a bare line feed and writes the module's name in
  // capitals, which must still find fakedrv.d32.
  const char* files[] = {
      "[drivers]\r\ngaveta=fakedrv.d32\r\n",
      "junk\r\n\r\n[DRIVERS]\r\n; comment\r\n\r\nGAVETA = fakedrv.d32 \r\nlixo\r\n",
      "[Drivers]\nGaveta=FAKEDRV.D32\n",
  };
  for (const char* file : files) {
    make(file);
    const std::int32_t handle = KXDRV_OpenDriver("Gaveta");
    EXPECT_NE(handle, 0) << file;
    KXDRV_CloseDriver(handle);
  }
}

}  // namespace
}  // namespace kx::devsetup::test
