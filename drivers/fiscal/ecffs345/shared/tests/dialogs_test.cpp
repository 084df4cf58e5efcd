// The Daruma dialogs 11 and 20 under a dialog script.
#include <gtest/gtest.h>

#include "kx/daruma/shared.h"
#include "kx/testing/dialog_script.h"

namespace {

using kx::platform::kIdCancel;
using kx::platform::kIdOk;
using kx::testing::DialogScript;
using kx::testing::ScriptedDialog;

// Row n of the dialog edits formas[n], through edits 101 and 102 for the first row, 103 and 104
// for the second. The array is changed in place, so the results are read from it after the dialog
// ends.
TEST(DarumaDialogs, PaymentMappingKeepsValuesInRange) {
  std::array<std::int32_t, 20> formas{0, 256, 512, 768, 1024};
  DialogScript script;
  script.on(20, [](ScriptedDialog& d) {
    EXPECT_EQ(d.text(101), "1");
    EXPECT_EQ(d.text(102), "0");
    d.type(101, "3");
    d.type(102, "5");
    d.type(103, "9");   // modality out of range: the entry keeps its own
    d.type(104, "99");  // submodality out of range: kept as it was
    d.type(105, "4");
    d.type(106, "98");
    d.click(kIdOk);
  });
  kx::daruma::PaymentsDlgProc proc(formas);
  EXPECT_EQ(kx::platform::runDialog(kx::daruma::kPaymentsTemplate, proc, nullptr), 1);
  EXPECT_EQ(formas[1], 3 * 256 + 5);
  // Neither 9 nor 99 is accepted, so the entry is still 2 * 256 + 0.
  EXPECT_EQ(formas[2], 512);
  EXPECT_EQ(formas[3], 4 * 256 + 98);
  EXPECT_EQ(formas[0], 0);
}

// One procedure object serves both runs. The first clicks the other choice and cancels; the second
// must open with 102 checked again, which proves the cancelled click never reached tipo.
TEST(DarumaDialogs, ReceiptsChoiceKeptOnOkOnly) {
  std::uint16_t tipo = 1;
  DialogScript script;
  script.on(11, [](ScriptedDialog& d) {
    d.click(101);
    d.click(kIdCancel);
  });
  script.on(11, [](ScriptedDialog& d) {
    EXPECT_TRUE(d.checked(102));
    d.click(101);
    d.click(kIdOk);
  });
  kx::daruma::ReceiptsDlgProc proc(tipo);
  kx::platform::runDialog(kx::daruma::kReceiptsTemplate, proc, nullptr);
  EXPECT_EQ(tipo, 1);
  kx::platform::runDialog(kx::daruma::kReceiptsTemplate, proc, nullptr);
  EXPECT_EQ(tipo, 0);
}

TEST(DarumaShared, LeAliquotaRanges) {
  const std::array<std::uint32_t, 16> rates{1800, 1250};
  auto read = [&rates]() { return &rates; };
  double out = -1;
  EXPECT_EQ(kx::daruma::LeAliquota(0, &out, read), DRVRET_PARAMETRO);
  EXPECT_EQ(kx::daruma::LeAliquota(21, &out, read), DRVRET_PARAMETRO);
  ASSERT_EQ(kx::daruma::LeAliquota(2, &out, read), 0);
  EXPECT_DOUBLE_EQ(out, 12.5);
  // The reader returns null here and the call still succeeds, so index 18 cannot have consulted
  // it. Index 3 with the same kind of reader must fail.
  ASSERT_EQ(kx::daruma::LeAliquota(18, &out, [] { return nullptr; }), 0);
  EXPECT_DOUBLE_EQ(out, 0);
  EXPECT_EQ(kx::daruma::LeAliquota(3, &out, [] { return nullptr; }), DRVRET_ERRO);
}

}  // namespace
