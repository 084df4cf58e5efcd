// What an opening sends to end a report or non-fiscal document the printer
// still holds: firmware 02 and later are asked through texts 06 and 05 and
// end it with command 12 alone; older firmware is asked through the full
// status and ends it with 12 and 08.
#include <string>
#include <vector>

#include "quattro_fixture.h"

namespace quattrodrv {
namespace {

struct PendingRow {
  const char* name;
  const char* version;            // text 04
  bool reportOpen;                // a reading X left open for text before the opening
  std::vector<std::string> sent;  // the requests after the version read
};

class PendingClose : public QuattroTest, public ::testing::WithParamInterface<PendingRow> {
 protected:
  static sim::Options withVersion(const char* version) {
    sim::Options options = quattro();
    options.version = version;
    return options;
  }
  PendingClose() : QuattroTest(withVersion(GetParam().version)) {}

  // The requests that followed the last read of text 04 (the opening's).
  std::vector<std::string> afterVersionRead() const {
    const auto& all = simulator.received();
    std::size_t at = all.size();
    for (std::size_t i = all.size(); i-- > 0;) {
      if (all[i] == "5604") {
        at = i + 1;
        break;
      }
    }
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(at, all.size())), all.end()};
  }
};

TEST_P(PendingClose, TheOpeningEndsWhatThePrinterHolds) {
  const PendingRow& row = GetParam();
  ASSERT_EQ(abre(), 0) << errorText();
  if (row.reportOpen) {
    ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
    ASSERT_EQ(send(DrvFISCAL_LeituraX, 1), 0) << errorText();
    ASSERT_TRUE(simulator.documentOpen());
  }
  ASSERT_EQ(send(DrvFISCAL_Fecha), 0);
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(afterVersionRead(), row.sent);
  EXPECT_FALSE(simulator.documentOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Firmware, PendingClose,
    ::testing::Values(PendingRow{"v0201_nothing_open", "0201", false, {"5606", "5605"}},
                      PendingRow{"v0201_report_open", "0201", true, {"5606", "5605", "12"}},
                      PendingRow{"v1000_report_open", "1000", true, {"5606", "5605", "12"}},
                      PendingRow{"v0199_report_open", "0199", true, {"28", "12", "08"}},
                      PendingRow{"v0103_nothing_open", "0103", false, {"28", "08"}}),
    [](const ::testing::TestParamInfo<PendingRow>& info) { return info.param.name; });

}  // namespace
}  // namespace quattrodrv
