// The module frame, seen as the front-end sees it: through DriverProc of the
// test module, driven by the module host.
#include "kx/module_entry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kx/testing/checkout_fixture.h"
#include "kx/testing/log_reader.h"
#include "kx/testing/module_host.h"
#include "kx/testing/testmod.h"
#include "kx/testing/virtual_clock.h"

namespace {

namespace tmod = kx::testing::testmod;
using kx::testing::CheckoutFixture;
using kx::testing::CheckoutSetup;
using kx::testing::ModuleCall;
using kx::testing::ModuleHost;
using kx::testing::VirtualClock;
using LoadInfo = ModuleHost::LoadInfo;

class ModuleEntry : public ::testing::Test {
 protected:
  ModuleEntry() { clock.setStepPerRead(0); }

  std::string lastTrace() {
    char text[512] = {};
    host->send(tmod::kLastTrace, reinterpret_cast<DRVPARAM>(text), sizeof text);
    return text;
  }
  std::int32_t traceCount() { return host->send(tmod::kTraceCount); }

  VirtualClock clock;
  CheckoutFixture checkout{CheckoutSetup{.testModules = {tmod::kFileName}}};
  std::unique_ptr<ModuleHost> host = std::make_unique<ModuleHost>(checkout.path(tmod::kFileName));
};

TEST_F(ModuleEntry, CommonMessagesAnswerPerContractInHostOrder) {
  ASSERT_TRUE(host->loaded()) << host->error();
  ASSERT_TRUE(host->start("ImpressoraDeCupom"));
  char key[64] = {};
  host->send(tmod::kOpenKey, reinterpret_cast<DRVPARAM>(key), sizeof key);
  host->configure(0x1234);
  host->install();
  host->remove();
  const DRVPARAM instance = host->instanceHandle();
  host->finish();

  EXPECT_STREQ(key, "ImpressoraDeCupom");
  const std::vector<std::pair<std::uint32_t, std::int32_t>> expected = {
      {DM_LOAD, 1},    {DM_OPEN, 1},   {tmod::kOpenKey, 17}, {DM_CONFIGURE, -1},
      {DM_INSTALL, 1}, {DM_REMOVE, 1}, {DM_CLOSE, 1},        {DM_FREE, 0},
  };
  ASSERT_EQ(host->calls().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(host->calls()[i].message, expected[i].first) << i;
    EXPECT_EQ(host->calls()[i].result, expected[i].second) << i;
  }
  const ModuleCall& load = host->calls()[0];
  EXPECT_EQ(load.p1, instance);
  EXPECT_NE(load.p2, 0);
  EXPECT_FALSE(host->loaded());
}

TEST_F(ModuleEntry, LoadWithoutRecordWorksAndWaitsWithoutIdleCallback) {
  ASSERT_EQ(host->load(LoadInfo::kNone), 1);
  EXPECT_EQ(host->send(tmod::kIdleIsNull), 1);
  EXPECT_EQ(host->send(tmod::kWait, 500), 0);
  EXPECT_EQ(host->idleCalls(), 0u);
  EXPECT_EQ(clock.now(), 1500u);  // the wait still ran its full time
}

TEST_F(ModuleEntry, IdleCallbackIsCalledBetweenPollsOfAWait) {
  ASSERT_EQ(host->load(LoadInfo::kIdle), 1);
  int actions = 0;
  host->onIdle([&] { ++actions; });
  EXPECT_EQ(host->send(tmod::kWait, 500), 10);
  EXPECT_EQ(host->idleCalls(), 10u);
  EXPECT_EQ(actions, 10);
  EXPECT_EQ(host->idleCallsOutsideMessages(), 0u);
}

TEST_F(ModuleEntry, RecordWithNullIdleRemovesTheKeptCallback) {
  ASSERT_EQ(host->load(LoadInfo::kIdle), 1);
  EXPECT_EQ(host->send(tmod::kWait, 200), 4);
  ASSERT_EQ(host->load(LoadInfo::kNullIdle), 1);
  EXPECT_EQ(host->send(tmod::kIdleIsNull), 1);
  EXPECT_EQ(host->send(tmod::kWait, 200), 0);
  EXPECT_EQ(host->idleCalls(), 4u);
}

TEST_F(ModuleEntry, LoadWithoutRecordKeepsTheCallback) {
  ASSERT_EQ(host->load(LoadInfo::kIdle), 1);
  ASSERT_EQ(host->load(LoadInfo::kNone), 1);
  EXPECT_EQ(host->send(tmod::kWait, 100), 2);
  EXPECT_EQ(host->idleCalls(), 2u);
}

TEST_F(ModuleEntry, FirstInstanceHandleIsKept) {
  ASSERT_EQ(host->load(LoadInfo::kIdle), 1);
  ASSERT_EQ(host->send(DM_LOAD, 0x4321, 0), 1);
  EXPECT_EQ(host->send(tmod::kInstanceIs, host->instanceHandle()), 1);
  EXPECT_EQ(host->send(tmod::kLoadCount), 2);
}

TEST_F(ModuleEntry, EveryUnusedNumberAnswersZeroWithATraceLine) {
  ASSERT_EQ(host->load(), 1);
  const std::int32_t before = traceCount();
  for (std::uint32_t message = 8; message <= 0x100; ++message) {
    ASSERT_EQ(host->send(message, 1, 1), 0) << message;
  }
  EXPECT_EQ(traceCount() - before, 0x100 - 8 + 1);
  EXPECT_NE(lastTrace().find("0x100"), std::string::npos) << lastTrace();
}

TEST_F(ModuleEntry, FrameTraceLinesReachTheTraceLogUnderTheModulesTag) {
  ASSERT_EQ(host->load(), 1);
  EXPECT_EQ(host->send(0x42), 0);
  EXPECT_EQ(host->send(tmod::kThrow, 0), DRVRET_ERRO);
  // The virtual clock's wall stands at the 17th, 10:00.
  const kx::testing::LogContents log =
      kx::testing::readLog(checkout.windowsPath("logerros\\trace.017"));
  ASSERT_TRUE(log.ok()) << log.error;
  ASSERT_GE(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[log.lines.size() - 2],
            "[10:00:00][TMOD] DriverProc: mensagem 0x42 nao definida");
  EXPECT_EQ(log.lines.back(),
            "[10:00:00][TMOD] DriverProc: excecao na mensagem 0x102 (id 1): falha de teste");
}

TEST_F(ModuleEntry, UndefinedClassMessageAndZeroAnswerZeroWithATraceLine) {
  ASSERT_EQ(host->load(), 1);
  for (std::uint32_t message : {0u, 0x1FFu, 0xFFFFFFFFu}) {
    const std::int32_t before = traceCount();
    EXPECT_EQ(host->send(message, 5, 6), 0) << message;
    EXPECT_EQ(traceCount(), before + 1) << message;
  }
}

struct ThrownKind {
  const char* name;
  DRVPARAM kind;
  const char* traced;
};

class ExceptionBarrier : public ModuleEntry, public ::testing::WithParamInterface<ThrownKind> {};

TEST_P(ExceptionBarrier, ClassMessageAnswersErrorAndTheModuleGoesOn) {
  ASSERT_EQ(host->load(), 1);
  const std::int32_t before = traceCount();
  EXPECT_EQ(host->send(tmod::kThrow, GetParam().kind), DRVRET_ERRO);
  EXPECT_EQ(traceCount(), before + 1);
  EXPECT_NE(lastTrace().find(GetParam().traced), std::string::npos) << lastTrace();
  EXPECT_EQ(host->send(tmod::kLoadCount), 1);  // state intact, still answering
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExceptionBarrier,
                         ::testing::Values(ThrownKind{"StdException", 0, "falha de teste"},
                                           ThrownKind{"NonStdException", 1, "desconhecida"},
                                           ThrownKind{"BadAlloc", 2, "bad_alloc"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailingMessage {
  const char* name;
  std::uint32_t message;
  std::int32_t failure;
};

class FailureResult : public ModuleEntry, public ::testing::WithParamInterface<FailingMessage> {};

TEST_P(FailureResult, ThrowingHandlerAnswersTheMessagesFailure) {
  ASSERT_EQ(host->load(), 1);
  ASSERT_EQ(host->send(tmod::kThrowOn, GetParam().message), 0);
  EXPECT_EQ(host->send(GetParam().message), GetParam().failure);
  EXPECT_NE(lastTrace().find("falha armada"), std::string::npos) << lastTrace();
}

INSTANTIATE_TEST_SUITE_P(
    Messages, FailureResult,
    ::testing::Values(FailingMessage{"Load", DM_LOAD, 0}, FailingMessage{"Open", DM_OPEN, 0},
                      FailingMessage{"Close", DM_CLOSE, 0}, FailingMessage{"Free", DM_FREE, 0},
                      FailingMessage{"Configure", DM_CONFIGURE, -1},
                      FailingMessage{"Install", DM_INSTALL, 0},
                      FailingMessage{"Remove", DM_REMOVE, 0},
                      FailingMessage{"ClassMessage", tmod::kWait, DRVRET_ERRO}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModuleSettings, OpenRefusedBySettingGetsFreeAndUnload) {
  CheckoutFixture checkout(CheckoutSetup{.korvanixIni = "[TesteModulo]\r\nRecusaAbertura=1\r\n",
                                         .testModules = {tmod::kFileName}});
  ModuleHost host(checkout.path(tmod::kFileName));
  EXPECT_FALSE(host.start("Balanca"));
  ASSERT_EQ(host.calls().size(), 3u);
  EXPECT_EQ(host.messages(), (std::vector<std::uint32_t>{DM_LOAD, DM_OPEN, DM_FREE}));
  EXPECT_EQ(host.calls()[1].result, 0);
  EXPECT_FALSE(host.loaded());
}

TEST(ModuleSettings, InstallWritesTheModulesSection) {
  CheckoutFixture checkout(
      CheckoutSetup{.korvanixIni = "[Drivers]\r\n", .testModules = {tmod::kFileName}});
  ModuleHost host(checkout.path(tmod::kFileName));
  ASSERT_TRUE(host.start("Balanca"));
  EXPECT_EQ(host.install(), 1);
  host.finish();
  EXPECT_NE(checkout.readFile("korvanix.ini").find("[TesteModulo]\r\nInstalado=1"),
            std::string::npos)
      << checkout.readFile("korvanix.ini");
}

TEST_F(ModuleEntry, UnloadingDiscardsTheModuleState) {
  ASSERT_EQ(host->load(), 1);
  ASSERT_EQ(host->load(), 1);
  ASSERT_EQ(host->send(tmod::kLoadCount), 2);
  host->unload();
  host = std::make_unique<ModuleHost>(checkout.path(tmod::kFileName));
  ASSERT_EQ(host->load(), 1);
  EXPECT_EQ(host->send(tmod::kLoadCount), 1);
}

TEST(ModuleParams, SixteenBitHalves) {
  EXPECT_EQ(kx::module::lowWord(0x12345678), 0x5678);
  EXPECT_EQ(kx::module::highWord(0x12345678), 0x1234);
  EXPECT_EQ(kx::module::lowWord(static_cast<DRVPARAM>(0xFFFF0001u)), 1);
}

}  // namespace
