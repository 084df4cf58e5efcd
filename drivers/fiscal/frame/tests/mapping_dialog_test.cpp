// The payment mapping grid: where each edit and button lands, and the
// helpers run under the test script.
#include "kx/fiscal/mapping_dialog.h"

#include <gtest/gtest.h>

#include "kx/platform/messages.h"
#include "kx/testing/dialog_script.h"

namespace {

using kx::fiscal::MappingControls;
using kx::fiscal::MappingEdit;
using kx::testing::DialogScript;
using kx::testing::ScriptedDialog;
using namespace kx::platform;

constexpr auto kGrid = MappingControls<5>(
    {.top = 30, .rowsPerColumn = 3, .secondColumn = 140, .buttons = 120, .okLeft = 80},
    std::array<DialogControl, 1>{{{1300, ControlKind::kStatic, "Sub.", 48, 20, 36, 8, 0}}});
constexpr DialogTemplate kTemplate = kx::fiscal::MappingTemplate(kGrid, 272, 140);

const DialogControl& control(std::int32_t id) {
  for (const auto& c : kGrid) {
    if (c.id == id) return c;
  }
  ADD_FAILURE() << "no control " << id;
  return kGrid.front();
}

TEST(MappingGrid, TheCheckBoxAndTheExtrasComeBeforeTheGridAndTheButtonsLast) {
  EXPECT_EQ(kGrid[0].id, kx::fiscal::kUseMapping);
  EXPECT_EQ(kGrid[0].kind, ControlKind::kCheckBox);
  EXPECT_STREQ(kGrid[0].text, "&Utilizar Mapeamento");
  EXPECT_EQ(kGrid[1].id, 1300);
  EXPECT_EQ(kGrid[2].id, 101);
  EXPECT_EQ(kGrid[kGrid.size() - 3].id, MappingEdit(4, 2));
  EXPECT_EQ(kGrid[kGrid.size() - 2].id, kIdOk);
  EXPECT_EQ(kGrid.back().id, kIdCancel);
}

TEST(MappingGrid, RowsFillTheFirstColumnThenTheSecond) {
  struct Case {
    std::int32_t row, column;
    std::int16_t x, y;
  };
  const Case cases[] = {
      {0, 0, 8, 30}, {0, 2, 88, 30}, {2, 1, 48, 58}, {3, 0, 140, 30}, {4, 2, 220, 44},
  };
  for (const Case& c : cases) {
    const DialogControl& edit = control(MappingEdit(c.row, c.column));
    EXPECT_EQ(edit.kind, ControlKind::kEdit) << c.row << "/" << c.column;
    EXPECT_EQ(edit.x, c.x) << c.row << "/" << c.column;
    EXPECT_EQ(edit.y, c.y) << c.row << "/" << c.column;
    EXPECT_EQ(edit.style, kCtlNumber | kCtlTabStop);
  }
}

TEST(MappingGrid, CancelSitsSixtyToTheRightOfOk) {
  const DialogControl& ok = control(kIdOk);
  const DialogControl& cancel = control(kIdCancel);
  EXPECT_STREQ(ok.text, "OK");
  EXPECT_EQ(ok.kind, ControlKind::kDefaultButton);
  EXPECT_EQ(ok.x, 80);
  EXPECT_EQ(cancel.x, 140);
  EXPECT_EQ(ok.y, 120);
  EXPECT_EQ(cancel.y, 120);
  EXPECT_STREQ(cancel.text, "Cancelar");
}

// Shows two rows, disables all but the last and reads the last one back.
class Probe final : public DialogHandler {
 public:
  void onInit(DialogWindow& dialog) override {
    kx::fiscal::ShowMappingRow(dialog, 0, 1, 2, 3);
    kx::fiscal::ShowMappingRow(dialog, 4, 255, 0, 99);
    kx::fiscal::EnableMappingGrid(dialog, 4, false);
    // What the operator cannot type but a stored text may hold.
    dialog.setText(MappingEdit(4, 1), "-7");
  }
  void onCommand(DialogWindow& dialog, std::int32_t id, std::int32_t) override {
    if (id != kIdOk) return;
    for (std::int32_t column = 0; column < 3; ++column) {
      read[column] = kx::fiscal::DigitsIn(dialog, MappingEdit(4, column));
    }
    dialog.end(1);
  }
  std::optional<std::int32_t> read[3];
};

TEST(MappingGrid, RowsShowTheirNumbersAndOnlyTheGivenRowsAreDisabled) {
  DialogScript script;
  script.on(12, [](ScriptedDialog& d) {
    EXPECT_EQ(d.text(MappingEdit(0, 0)), "1");
    EXPECT_EQ(d.text(MappingEdit(0, 2)), "3");
    EXPECT_EQ(d.text(MappingEdit(4, 0)), "255");
    EXPECT_EQ(d.text(MappingEdit(4, 2)), "99");
    EXPECT_FALSE(d.enabled(MappingEdit(3, 2)));
    EXPECT_TRUE(d.enabled(MappingEdit(4, 0)));
    d.click(kIdOk);
  });
  Probe probe;
  EXPECT_EQ(runDialog(kTemplate, probe, nullptr), 1);
}

TEST(MappingGrid, OnlyOneToFiveDigitsReadAsANumber) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  };
  const Case cases[] = {{"0", 0}, {"12345", 12345}, {"", std::nullopt}, {"123456", std::nullopt}};
  for (const Case& c : cases) {
    DialogScript script;
    script.on(12, [&c](ScriptedDialog& d) {
      d.type(MappingEdit(4, 0), c.text);
      d.click(kIdOk);
    });
    Probe probe;
    EXPECT_EQ(runDialog(kTemplate, probe, nullptr), 1);
    EXPECT_EQ(probe.read[0], c.value) << '"' << c.text << '"';
    EXPECT_EQ(probe.read[1], std::nullopt);
    EXPECT_EQ(probe.read[2], 99);
  }
}

}  // namespace
