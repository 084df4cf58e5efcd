// The add-driver dialog on a display: its controls and what it offers.
#include "kx/devsetup/add_driver_dialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/stattext.h>

#include "fake_journal.h"
#include "kx/devsetup/cp1252.h"
#include "kx/devsetup/device_classes.h"
#include "kx/driverproc.h"
#include "screenshot.h"
#include "window_support.h"

namespace kx::devsetup::test {
namespace {

const DeviceClass& gaveta() { return DeviceClassTable[10]; }

class AddDriverDialog : public InstallerFolder {
 protected:
  static void click(wxWindow* dialog, int id) {
    wxButton* button = child<wxButton>(dialog, id);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
  }
  // Shows the filled dialog modally, lets `act` work on it from inside its
  // loop, and answers what the modal loop ended with.
  template <typename Act>
  static int runModal(NovoDriver& dialog, Act act) {
    bool acted = false;
    wxTheApp->CallAfter([&] {
      act(dialog);
      acted = true;
      // Whatever `act` did, the loop must end for the test to go on.
      if (dialog.IsModal()) dialog.EndModal(-7);
    });
    const int result = dialog.ShowModal();
    EXPECT_TRUE(acted);
    return result;
  }
};

TEST_F(AddDriverDialog, ControlsLieWhereTheTableSays) {
  Shown dialog(new NovoDriver(nullptr, gaveta()));
  EXPECT_EQ(dialog->GetTitle(), "Adicionar Dispositivo");
  EXPECT_EQ(dialog->GetId(), NovoDriver::kId);
  EXPECT_EQ(dialog->GetSize(), wxSize(459, 347));
  const Geometry table[] = {
      {1002, "SubTit", 9, 11, 226, 34},
      {1001, "kxListBox", 10, 46, 430, 200},
      {5100, "BotOk", 9, 266, 100, 32},
      {5101, "BotCancelar", 114, 266, 100, 32},
  };
  for (const Geometry& g : table) expectGeometry(&*dialog, g);
  // The texts as the technician reads them, before the dialog is filled.
  EXPECT_EQ(child<wxStaticText>(&*dialog, 1002)->GetLabel(),
            fromCp1252("&Controladores Disponíveis"));
  EXPECT_EQ(child<wxButton>(&*dialog, 5100)->GetLabel(), "Ok");
  EXPECT_EQ(child<wxButton>(&*dialog, 5101)->GetLabel(), "Cancelar");
  EXPECT_EQ(dialog->GetDefaultItem(), child<wxButton>(&*dialog, 5100));
}

// "Ok" on a class that has a driver: the old one is removed, the chosen one
// installed and configured with the dialog as the parent, and the dialog
// ends with 1.
TEST_F(AddDriverDialog, OkReplacesTheDriverAndEndsWithOne) {
  make("[Drivers]\r\nGaveta=fakeerase.d32\r\n[Descricao]\r\nGaveta=Antiga\r\n",
       "[Gaveta]\r\n001=sumiu,Sumiu\r\n002=fakedrv,Gaveta serial\r\n");
  NovoDriver dialog(nullptr, gaveta());
  dialog.Fill();
  ASSERT_EQ(dialog.list().model().count(), 1);
  const int result = runModal(dialog, [&](NovoDriver& d) { click(&d, 5100); });
  EXPECT_EQ(result, 1);
  const auto calls = takeCalls();
  ASSERT_EQ(messages(calls),
            (Messages{DM_LOAD, DM_OPEN, DM_REMOVE, DM_CLOSE, DM_FREE, DM_LOAD, DM_OPEN, DM_INSTALL,
                      DM_CLOSE, DM_FREE, DM_LOAD, DM_OPEN, DM_CONFIGURE, DM_CLOSE, DM_FREE}));
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].module, i < 5 ? "fakeerase" : "fakedrv") << i;
  }
  EXPECT_EQ(calls[12].p1, std::to_string(reinterpret_cast<std::intptr_t>(dialog.GetHandle())));
  EXPECT_EQ(setupValue("Drivers", "Gaveta"), "fakedrv.d32");
  EXPECT_EQ(setupValue("Descricao", "Gaveta"), "Gaveta serial");
}

// "Cancelar" ends the dialog as cancelled and touches no driver.
TEST_F(AddDriverDialog, CancelEndsAsCancelledAndChangesNothing) {
  make("[Drivers]\r\nGaveta=fakeerase.d32\r\n", "[Gaveta]\r\n001=fakedrv,Gaveta serial\r\n");
  NovoDriver dialog(nullptr, gaveta());
  dialog.Fill();
  EXPECT_EQ(runModal(dialog, [&](NovoDriver& d) { click(&d, 5101); }), wxID_CANCEL);
  EXPECT_TRUE(takeCalls().empty());
  EXPECT_EQ(setupValue("Drivers", "Gaveta"), "fakeerase.d32");
}

// Without a selection, or when the chosen entry left kxdrv.inf after the
// list was filled, "Ok" does nothing and the dialog stays.
TEST_F(AddDriverDialog, OkWithoutAnEntryToInstallDoesNothing) {
  make("[Drivers]\r\nGaveta=fakeerase.d32\r\n", "[Gaveta]\r\n001=fakedrv,Gaveta serial\r\n");
  Shown dialog(new NovoDriver(nullptr, gaveta()));
  dialog->Fill();
  dialog->list().SetSelection(-1);
  click(&*dialog, 5100);
  EXPECT_TRUE(dialog->IsShown());
  dialog->list().SetSelection(0);
  folder().writeFile("kxdrv.inf", "[Gaveta]\r\n");
  click(&*dialog, 5100);
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_TRUE(takeCalls().empty());
  EXPECT_EQ(setupValue("Drivers", "Gaveta"), "fakeerase.d32");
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
