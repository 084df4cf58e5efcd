// epharmafake <folder> [idle seconds]: the e-Pharma stand-in as a program,
// on the real clock, for the day at the checkout: convdata.d32 starts it
// through EPComandoAtivacao (a setting of 127 characters, hence one folder:
// requests in <folder>/env/x.txt, answers in <folder>/rec/x.txt). It answers
// every request with a plain approval and two authorized items, and ends
// after the given seconds (default 20) without a request.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kx/platform/clock.h"
#include "kx/testing/pbm_fake.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: epharmafake <folder> [idle seconds]\n");
    return 2;
  }
  const std::uint32_t idleMs =
      static_cast<std::uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 20) * 1000u;
  const std::string folder = argv[1];
  kx::testing::EPharmaFake fake(folder + "/env/x.txt", folder + "/rec/x.txt");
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
