// The add-driver dialog on a display: its controls and what it offers.
#include "kx/devsetup/add_driver_dialog.h"

#include <wx/button.h>
#include <wx/stattext.h>

#include "fake_journal.h"
#include "kx/devsetup/cp1252.h"
#include "kx/devsetup/device_classes.h"
#include "screenshot.h"
#include "window_support.h"

namespace kx::devsetup::test {
namespace {

const DeviceClass& gaveta() { return DeviceClassTable[10]; }

class AddDriverDialog : public InstallerFolder {};

TEST_F(AddDriverDialog, ControlsLieWhereTheTableSays) {
  Shown dialog(new NovoDriver(nullptr, gaveta()));
  EXPECT_EQ(dialog->GetTitle(), "Adicionar Dispositivo");
  EXPECT_EQ(dialog->GetId(), NovoDriver::kId);
  EXPECT_EQ(dialog->GetSize(), wxSize(459, 347));
  const Geometry table[] = {
      {1002, "SubTit", 9, 11, 226, 34},
      {1001, "kxListBox", 10, 46, 430, 200},
      {wxID_OK, "BotOk", 9, 266, 100, 32},
      {wxID_CANCEL, "BotCancelar", 114, 266, 100, 32},
  };
  for (const Geometry& g : table) expectGeometry(&*dialog, g);
  EXPECT_EQ(wxID_OK, 5100);
  EXPECT_EQ(wxID_CANCEL, 5101);
  EXPECT_EQ(dialog->GetDefaultItem(), child<wxButton>(&*dialog, wxID_OK));
}

TEST_F(AddDriverDialog, OffersOnlyDriversWhoseModuleIsPresent) {
  make("[Drivers]\r\n",
       "[Gaveta]\r\n001=libpos.dll,Com lib\r\n002=LibPOS.DLL,Maiusculas\r\n"
       "003=fakedrv,Falsa\r\n004=sumiu,Sumiu\r\n005=" +
           std::string(40, 'g') + ",Longa\r\n007=fakeopen1,Depois da falha\r\n");
  folder().writeFile("pos.d32", "x");
  folder().writeFile(std::string(35, 'g') + ".d32", "x");
  Shown dialog(new NovoDriver(nullptr, gaveta()));
  dialog->Fill();
  EXPECT_EQ(child<wxStaticText>(&*dialog, 1002)->GetLabel(),
            fromCp1252("&Controladores Disponíveis para Gaveta de Dinheiro Extena"));
  const ListModel& rows = dialog->list().model();
  ASSERT_EQ(rows.count(), 2);
  EXPECT_EQ(rows.row(0).text, "Com lib");
  EXPECT_EQ(rows.row(0).clientNumber, 0);
  EXPECT_EQ(rows.row(1).text, "Falsa");
  EXPECT_EQ(rows.row(1).clientNumber, 2);
  EXPECT_EQ(dialog->list().GetSelection(), 0);
  EXPECT_TRUE(child<wxButton>(&*dialog, wxID_OK)->IsEnabled());

  folder().writeFile("LibPOS.d32", "x");
  dialog->Fill();
  EXPECT_EQ(dialog->list().model().count(), 3);
}

TEST_F(AddDriverDialog, NoDriverAvailableDisablesOk) {
  Shown dialog(new NovoDriver(nullptr, gaveta()));
  dialog->Fill();
  EXPECT_EQ(dialog->list().model().count(), 0);
  EXPECT_FALSE(child<wxButton>(&*dialog, wxID_OK)->IsEnabled());
}

// An installation that fails keeps the dialog open and the class without driver.
TEST_F(AddDriverDialog, FailedInstallKeepsTheDialogOpen) {
  make("[Drivers]\r\n", "[Gaveta]\r\n001=fakeopen1,Recusa\r\n");
  Shown dialog(new NovoDriver(nullptr, gaveta()));
  dialog->Fill();
  wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
  dialog->ProcessWindowEvent(ok);
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_EQ(setupValue("Drivers", "Gaveta"), "");
}

TEST_F(AddDriverDialog, LooksAsItsReferences) {
  {
    Shown dialog(new NovoDriver(nullptr, gaveta()));
    dialog->Fill();
    EXPECT_EQ(compareWithReference(&*dialog, "dialog_no_driver"), "");
  }
  make("[Drivers]\r\n",
       "[Gaveta]\r\n001=fakedrv,Gaveta serial\r\n002=fakeerase,Gaveta USB\r\n"
       "003=fakestat,Gaveta da impressora\r\n");
  Shown dialog(new NovoDriver(nullptr, gaveta()));
  dialog->Fill();
  EXPECT_EQ(compareWithReference(&*dialog, "dialog_several"), "");
}

}  // namespace
}  // namespace kx::devsetup::test
