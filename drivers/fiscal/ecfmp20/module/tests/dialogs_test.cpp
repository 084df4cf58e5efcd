// The configuration dialog and its receipts dialog under DialogScript.
#include <string>

#include "kx/platform/dialog.h"
#include "kx/testing/dialog_script.h"
#include "mp20_fixture.h"

namespace mp20drv {
namespace {

using kx::platform::kIdOk;
using kx::testing::DialogScript;
using kx::testing::ScriptedDialog;

class DialogsTest : public Mp20Test {
 protected:
  std::string ini() const { return checkout->readFile("korvanix.ini"); }
  DialogScript script;
};

TEST_F(DialogsTest, OkStoresThePortAt9600AndTheReceipts) {
  checkout->writeFile("korvanix.ini",
                      "[BematechFiscal]\r\nPortaDeComunicacao=COM1:19200,N,8,1\r\n");
  script.on(11, [](ScriptedDialog& d) {
    EXPECT_EQ(d.title(), "Comprovantes Não Fiscais");
    d.click(103);
    d.type(203, "07");
    d.click(kIdOk);
  });
  script.on(1, [](ScriptedDialog& d) {
    EXPECT_EQ(d.title(), "Configuração da Impressora Fiscal Bematech MP-20/40 FI II");
    EXPECT_TRUE(d.checked(105));
    d.chooseText(101, "COM2");
    d.click(110);
    d.click(102);
    d.click(kIdOk);
  });
  ASSERT_EQ(host->configure(), 1);
  EXPECT_NE(ini().find("PortaDeComunicacao=COM2:9600,N,8,1"), std::string::npos) << ini();
  EXPECT_NE(ini().find("Gaveta=1"), std::string::npos) << ini();
  EXPECT_NE(ini().find("TipoVinculado=2"), std::string::npos) << ini();
  EXPECT_NE(ini().find("TituloVinculado=7"), std::string::npos) << ini();
}

}  // namespace
}  // namespace mp20drv
