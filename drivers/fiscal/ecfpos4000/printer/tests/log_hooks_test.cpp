// The protocol's traces, dumps and errors written through kxaux32's logs.
#include <gtest/gtest.h>

#include "kx/ecfpos4000/protocol.h"
#include "kx/kxaux.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/log_reader.h"
#include "kx/testing/pos4000_simulator.h"
#include "kx/testing/temp_folder.h"
#include "kx/testing/virtual_clock.h"

namespace {

namespace ecf = kx::ecfpos4000;

bool anyHolds(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(LogHooks, TracesDumpsAndErrorsGoToTheLogsUnderTheTag) {
  kx::testing::TempFolder folder;
  char previous[256] = {};
  KXAUX_GetPath(PATH_STATE, previous);
  KXAUX_SetPath(PATH_STATE, folder.windows().c_str());
  {
    kx::testing::VirtualClock clock{1000};
    kx::testing::FakeSerialPort com{1};
    kx::testing::pos4000::Simulator simulator(com);
    ecf::ProtocolOptions options;
    options.trace = true;
    ecf::Protocol protocol(ecf::logHooks("IT1"), options);
    std::int32_t port = KXAUX_OpenComm(-1, "COM1:9600,E,8,1", nullptr, 2048, 2048);
    ASSERT_GE(port, 0);
    protocol.attach(port);
    ASSERT_TRUE(protocol.query(1));
    EXPECT_EQ(protocol.execCommand(130, std::vector<std::uint8_t>(300, 'x'), true, 0, false),
              ecf::ExecResult::kFailed);
    protocol.detach();
    KXAUX_CloseComm(&port);
  }
  KXAUX_SetPath(PATH_STATE, previous);

  const auto trace = kx::testing::readLog(folder.windows() + "logerros\\trace.017");
  ASSERT_TRUE(trace.ok()) << trace.error;
  EXPECT_TRUE(anyHolds(trace.lines, ">Protocolo: Comando 1"));
  EXPECT_TRUE(anyHolds(trace.lines, "IT1"));
  EXPECT_TRUE(anyHolds(trace.lines, ">TX"));
  EXPECT_TRUE(anyHolds(trace.lines, "<RX"));
  const auto errors = kx::testing::readLog(folder.windows() + "logerros\\erro.017");
  ASSERT_TRUE(errors.ok()) << errors.error;
  EXPECT_TRUE(anyHolds(errors.lines, "Comando 130: dados demais para um bloco (300)"));
}

}  // namespace
