// epharmafake <request file> <answer file> [idle seconds]: the e-Pharma
// stand-in as a program, on the real clock, for the day at the checkout:
// convdata.d32 starts it through EPComandoAtivacao. It answers every request
// with a plain approval and two authorized items, and ends after the given
// seconds (default 20) without a request.
#include <cstdio>
#include <cstdlib>

#include "kx/platform/clock.h"
#include "kx/testing/pbm_fake.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: epharmafake <request file> <answer file> [idle seconds]\n");
    return 2;
  }
  const std::uint32_t idleMs = (argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 20) * 1000u;
  kx::testing::EPharmaFake fake(argv[1], argv[2]);
  kx::testing::PbmScriptAnswer answer;
  answer.items = {kx::testing::ePharmaItem("7891000100103", 2, 1000, 100, 900, "T"),
                  kx::testing::ePharmaItem("7891000200209", 1, 899, 0, 899, "F")};
  std::vector<kx::testing::PbmScriptAnswer> script(64, answer);
  fake.script(script);
  std::uint32_t last = kx::platform::realTickCount();
  while (kx::platform::tickDiff(kx::platform::realTickCount(), last) <
         static_cast<std::int32_t>(idleMs)) {
    if (fake.serve()) last = kx::platform::realTickCount();
    kx::platform::realSleepMs(50);
  }
  return 0;
}
