// flatfiles' settings through DriverProc: the dialog and DM_INSTALL.
#include "flatfiles_fixture.h"
#include "kx/testing/dialog_script.h"

namespace kx::data {
namespace {

class SettingsTest : public FlatFilesTest {
 protected:
  std::string section() const { return setup.read("korvanix.ini"); }
};

TEST_F(SettingsTest, DialogShowsAndWritesTheThreeSettings) {
  settings("SemCodigoInterno=1\r\nVericarPlu=0\r\nUsarTPA=0\r\n");
  kx::testing::DialogScript script;
  script.on(1, [](kx::testing::ScriptedDialog& d) {
    EXPECT_TRUE(d.checked(101));
    EXPECT_FALSE(d.checked(102));
    EXPECT_FALSE(d.checked(104));
    d.click(101);
    d.click(104);
    d.click(kx::platform::kIdOk);
  });
  EXPECT_EQ(host->send(DM_CONFIGURE, 0x10000 + 7), 1);
  ASSERT_EQ(script.dialogs().size(), 1u);
  EXPECT_EQ(script.dialogs()[0].result, 1);
  const std::string ini = section();
  EXPECT_NE(ini.find("SemCodigoInterno=0"), std::string::npos) << ini;
  EXPECT_NE(ini.find("UsarTPA=1"), std::string::npos) << ini;
  // The new setting holds at once: price tables can be created.
  void* object = nullptr;
  EXPECT_EQ(host->create(5, &object), 0);
}

TEST_F(SettingsTest, InstallWritesTheSection) {
  EXPECT_EQ(host->send(DM_INSTALL), 1);
  const std::string ini = section();
  for (const char* key : {"SemCodigoInterno=0", "VericarPlu=0", "UsarTPA=0"}) {
    EXPECT_NE(ini.find(key), std::string::npos) << key;
  }
}

}  // namespace
}  // namespace kx::data
