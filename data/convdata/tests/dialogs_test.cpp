// The settings dialogs, answered by a script as an operator would.
#include "convdata_fixture.h"
#include "kx/kxaux/profile.h"
#include "kx/testing/dialog_script.h"

namespace kx::data {
namespace {

using kx::testing::ScriptedDialog;

// Reads through the profile functions rather than asking the module, so it shows what was saved.
// The "?" default keeps a missing key apart from an empty value.
std::string setting(const char* key) {
  char value[256] = {};
  KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  KXAUX_GetProfileString("Convenio Padrao", key, "?", value, sizeof value);
  return value;
}

class DialogsTest : public ConvDataTest {};

TEST_F(DialogsTest, OptionsAreEditedAndSavedByOk) {
  settings("UsaEPharma=0\r\nUsaVidaLink=1\r\nEPTimeOut=90000\r\n");
  kx::testing::DialogScript script;
  // The handlers are registered before DM_CONFIGURE is sent, because the dialogs run inside that
  // call. Clicking 104 leads to dialog 3 and clicking 106 to dialog 4.
  script.on(1, [](ScriptedDialog& d) {
    EXPECT_FALSE(d.checked(103));
    EXPECT_TRUE(d.checked(101));
    EXPECT_FALSE(d.enabled(104));  // e-Pharma options only while it is on
    EXPECT_TRUE(d.enabled(106));
    d.click(103);
    EXPECT_TRUE(d.enabled(104));
    d.click(104);
    d.click(106);
    d.click(kx::platform::kIdOk);
  });
  script.on(3, [](ScriptedDialog& d) {
    // The setup holds milliseconds and the dialog shows seconds: 90000 appears as 90, and the 30
    // typed below is saved as 30000.
    EXPECT_EQ(d.text(104), "90");  // seconds
    d.type(105, "c:\\ep\\ep.exe /x");
    d.type(104, "30");
    d.click(103);
    d.click(kx::platform::kIdOk);
  });
  script.on(4, [](ScriptedDialog& d) {
    // The setup written above holds neither of these values, so the dialog is showing defaults.
    EXPECT_EQ(d.text(106), "d:\\servidor\\vidalink\\");
    EXPECT_EQ(d.text(104), "180");
    d.type(106, "e:\\vl\\");
    d.click(kx::platform::kIdOk);
  });
  EXPECT_EQ(host->send(DM_CONFIGURE), 1);
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(setting("UsaEPharma"), "1");
  EXPECT_EQ(setting("EPComandoAtivacao"), "c:\\ep\\ep.exe /x");
  EXPECT_EQ(setting("EPTimeOut"), "30000");
  EXPECT_EQ(setting("EPGerarTrace"), "1");
  EXPECT_EQ(setting("VLDirIO"), "e:\\vl\\");
}

TEST_F(DialogsTest, CancelDropsWhatTheOptionDialogsChanged) {
  settings("UsaEPharma=1\r\nEPTimeOut=90000\r\n");
  const std::string before = setup.read("korvanix.ini");
  kx::testing::DialogScript script;
  script.on(1, [](ScriptedDialog& d) {
    d.click(104);
    d.click(kx::platform::kIdCancel);
  });
  // This OK only hands the 5 back to dialog 1, whose Cancel then discards it; the whole setup file
  // is compared afterwards.
  script.on(3, [](ScriptedDialog& d) {
    d.type(104, "5");
    d.click(kx::platform::kIdOk);
  });
  EXPECT_EQ(host->send(DM_CONFIGURE), 0);
  EXPECT_EQ(setup.read("korvanix.ini"), before);
  // Nor does the module keep them: a second opening shows the saved ones.
  script.on(1, [](ScriptedDialog& d) {
    d.click(104);
    d.click(kx::platform::kIdCancel);
  });
  script.on(3, [](ScriptedDialog& d) {
    EXPECT_EQ(d.text(104), "90");
    d.click(kx::platform::kIdCancel);
  });
  EXPECT_EQ(host->send(DM_CONFIGURE), 0);
}

}  // namespace
}  // namespace kx::data
