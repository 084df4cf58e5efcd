// The modules with nothing to configure answer DM_CONFIGURE with their about
// box: dialog 1, owned by the host's window, ended by Ok with 1.
#include <gtest/gtest.h>

#include <string>

#include "kx/data/testing/data_host.h"
#include "kx/driverproc.h"
#include "kx/platform/dialog.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/dialog_script.h"

namespace kx::data {
namespace {

// A module file and the title its about box must show.
struct Case {
  const char* module;
  const char* title;
};

// The three modules are checked in one loop, and SCOPED_TRACE names the one that failed.
TEST(AboutBox, EachModuleShowsItsTitleAndSaysItNeedsNoConfiguration) {
  const Case cases[] = {{"dbfdata.d32", "Dados em Tabelas (dbfdata)"},
                        {"clientstd.d32", "Clientes (clientstd)"},
                        {"clientbo.d32", "Clientes BO (clientbo)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    testing::DataHost host(kx::testing::CheckoutFixture::stageFolder() + "/" + c.module);
    ASSERT_TRUE(host.loaded());
    kx::testing::DialogScript script;
    std::string text;
    std::string title;
    // The script answers dialog 1 while the send below is still running. Its texts are copied out
    // because they are compared only after the dialog has ended.
    script.on(1, [&](kx::testing::ScriptedDialog& d) {
      text = d.text(100);
      title = d.title();
      d.click(kx::platform::kIdOk);
    });
    EXPECT_EQ(host.send(DM_CONFIGURE, 0x10000 + 7), 1);
    // Exactly one dialog must have appeared; otherwise the captured strings would be empty and the
    // later comparisons misleading.
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_EQ(title, c.title);
    // rfind with position 0 can only match at the start, so this checks that the text begins with
    // the title.
    EXPECT_EQ(text.rfind(c.title, 0), 0u) << text;
    EXPECT_NE(text.find("Versão "), std::string::npos) << text;
    EXPECT_NE(text.find("não necessita de configuração"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace kx::data
