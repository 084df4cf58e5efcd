// The test kit's stand-in for a SiTef PIN pad interface library
// (sitpin32.dll), for testing the PIN pad driver alone: every call answers
// its scripted code, hands scripted data and records its arguments. A test
// reaches the script through SitpinStandin().
#pragma once
#include <cstdint>

namespace kx::testing::standins {

enum SitpinCall : int {
  kSeSolicitaSenhaDedicado,
  kSeObtemSenha,
  kSeSolicitaConf,
  kSeObtemConf,
  kSeMsgPadrao,
  kSeSolicitaTrilha1_2,
  kSeObtemTrilha1_2,
  kSeFinalizar,
  kSeSolicitaTrilhas,
  kSitpinCallCount,
};
inline constexpr const char* kSitpinCallNames[kSitpinCallCount] = {"SESolicitaSenhaDedicado",
                                                                   "SEObtemSenha",
                                                                   "SESolicitaConf",
                                                                   "SEObtemConf",
                                                                   "SEMsgPadrao",
                                                                   "SESolicitaTrilha1_2",
                                                                   "SEObtemTrilha1_2",
                                                                   "SEFinalizar",
                                                                   "SESolicitaTrilhas"};

struct SitpinScript {
  char code[kSitpinCallCount][2];  // each call's RetornoSE ("00")
  char captured[160];              // what SEObtemSenha writes (a C string)
  char track1[128];                // what SEObtemTrilha1_2 writes
  char track2[128];
  // Run inside every call but SEFinalizar, as a message handler dispatched
  // while the pad waits would be (null: nothing).
  void (*during)(void* context);
  void* context;
};

struct SitpinSeen {
  std::uint32_t count[kSitpinCallCount];
  // The text arguments of each call's last run, read as C strings.
  char args[kSitpinCallCount][3][160];
  std::uint32_t total;
};

struct SitpinStandinState {
  SitpinScript script;
  SitpinSeen seen;
};

using SitpinStandinProc = SitpinStandinState* (*)();
inline constexpr const char* kSitpinStandinExport = "SitpinStandin";

}  // namespace kx::testing::standins
