// The main window on a display: its controls, the class rows and the buttons.
#include "kx/devsetup/main_frame.h"

#include <wx/button.h>
#include <wx/stattext.h>

#include "fake_journal.h"
#include "kx/devsetup/add_driver_dialog.h"
#include "kx/devsetup/cp1252.h"
#include "kx/devsetup/device_classes.h"
#include "kx/devsetup/prompt.h"
#include "kx/driverproc.h"
#include "screenshot.h"
#include "window_support.h"

namespace kx::devsetup::test {
namespace {

// Runs the main window over setup and kxdrv.inf contents that a test writes with make(), then
// compares what the window shows with the stored keys and with the messages the fake drivers
// journalled. make() comes before the frame is built, because the window fills its rows and
// details as it is created. Buttons and keys are driven by events processed on the spot. A click
// that opens the add-driver dialog returns only after the dialog ends, so those tests queue their
// answer with CallAfter first, and it runs inside the dialog's loop.
class MainWindow : public InstallerFolder {
 protected:
  // The function installed by the uninstall test captures that test's locals by reference, so it
  // must not stay in place after the test.
  void TearDown() override { setAskFunction({}); }

  static wxString text(wxWindow* frame, int id) {
    return child<wxStaticText>(frame, id)->GetLabel();
  }
  static bool enabled(wxWindow* frame, int id) { return child<wxWindow>(frame, id)->IsEnabled(); }
  static void click(wxWindow* frame, int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    // A command event climbs from the button to its parents, so the frame's handler gets it as
    // from a real press, and has finished when this returns.
    event.SetEventObject(child<wxButton>(frame, id));
    child<wxButton>(frame, id)->ProcessWindowEvent(event);
  }
  // Moves the list's selection as a key would, so the frame hears the event.
  static void select(devsetupFrm& frame, std::int32_t row) {
    // Starts from a row where the keys really move, since a key that moves nothing sends no event.
    // For row 0 the list is put on 1 and HOME brings it back; for row 10 it is put on 0, HOME does
    // nothing and ten DOWNs each move one row.
    frame.list().SetSelection(row == 0 ? 1 : 0);
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_HOME;
    frame.list().ProcessWindowEvent(key);
    for (std::int32_t i = 0; i < row; ++i) {
      wxKeyEvent down(wxEVT_KEY_DOWN);
      down.m_keyCode = WXK_DOWN;
      frame.list().ProcessWindowEvent(down);
    }
  }
};

TEST_F(MainWindow, ControlsLieWhereTheTableSays) {
  Shown frame(new devsetupFrm());
  EXPECT_EQ(frame->GetTitle(), fromCp1252("Instalador de Dispositivos Korvanix"));
  EXPECT_EQ(frame->GetName(), "devsetup");
  EXPECT_EQ(frame->GetId(), devsetupFrm::kId);
  EXPECT_EQ(frame->GetSize(), wxSize(602, 397));
  EXPECT_FALSE(frame->HasFlag(wxRESIZE_BORDER));
  EXPECT_FALSE(frame->HasFlag(wxMAXIMIZE_BOX));
  // Positions are relative to the panel, not the frame. The heading has no identifier of its own,
  // so wxID_ANY makes expectGeometry find it by name; the three group boxes share a name and are
  // told apart by identifier.
  const Geometry table[] = {
      {wxID_ANY, "WxStaticText2", 12, 12, 206, 17}, {1016, "kxListBox", 14, 31, 281, 266},
      {1004, "groupBox", 306, 28, 276, 130},        {1007, "stDescricao", 316, 50, 251, 95},
      {1005, "groupBox", 305, 167, 276, 62},        {1008, "stControlador", 316, 193, 259, 30},
      {1006, "groupBox", 305, 236, 276, 62},        {1009, "stModulo", 316, 257, 259, 30},
      {1018, "BotAlterar", 14, 314, 100, 32},       {1017, "BotDesinstalar", 116, 314, 100, 32},
      {1019, "BotConfigurar", 218, 314, 100, 32},   {wxID_CANCEL, "BotFim", 477, 313, 100, 32},
  };
  wxWindow* panel = frame->FindWindow(devsetupFrm::kIdPanel);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetName(), "panel");
  for (const Geometry& g : table) expectGeometry(panel, g);
  EXPECT_EQ(child<wxButton>(panel, 1018)->GetLabel(), "&Alterar");
  EXPECT_EQ(child<wxButton>(panel, wxID_CANCEL)->GetLabel(), "&Fim");
  EXPECT_EQ(frame->GetDefaultItem(), child<wxButton>(panel, 1019));
}

// Every label by its text, as the technician reads it (the screenshots only
// show it drawn). The three detail texts start as "Nenhum" and are filled
// from row 0 at once.
TEST_F(MainWindow, LabelsReadAsTheWindowSays) {
  Shown frame(new devsetupFrm());
  wxWindow* panel = frame->FindWindow(devsetupFrm::kIdPanel);
  ASSERT_NE(panel, nullptr);
  const wxWindow* heading = panel->FindWindow(wxString("WxStaticText2"));
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->GetLabel(), "&Tipo de Controlador:");
  struct Label {
    int id;
    const char* text;
  };
  // The labels are compared with their & access-key marks and with the spaces around the group
  // titles. 5101 is the value of wxID_CANCEL.
  const Label labels[] = {
      {1004, " Descrição: "}, {1005, " Controlador atual"}, {1006, " Módulo Executável: "},
      {1018, "&Alterar"},     {1017, "&Desinstalar"},       {1019, "&Configurar"},
      {5101, "&Fim"},
  };
  for (const Label& l : labels) {
    EXPECT_EQ(child<wxWindow>(panel, l.id)->GetLabel(), fromCp1252(l.text)) << l.id;
  }
  EXPECT_EQ(text(panel, 1007), fromCp1252(DeviceClassTable[0].description));
  EXPECT_EQ(text(panel, 1008), fromCp1252("Não Instalado"));
  EXPECT_EQ(text(panel, 1009), "");
}

// "&Fim" (the cancel identifier) closes the window, which destroys itself.
TEST_F(MainWindow, FimClosesAndDestroysTheWindow) {
  // Not held in Shown, whose destructor would call Destroy() on a window that is already gone.
  auto* frame = new devsetupFrm();
  frame->Show();
  pump();
  click(frame, 5101);
  // The toolkit deletes a closed top-level window later, from its loop, so it has to be pumped
  // before the list of windows is searched. The old pointer is only compared, not followed.
  pump();
  for (wxWindow* window : wxTopLevelWindows) EXPECT_NE(window, frame);
  EXPECT_TRUE(takeCalls().empty());
}

// Cancelling the change dialog leaves the class's driver, keys and row as
// they were.
TEST_F(MainWindow, CancellingTheChangeKeepsTheDriver) {
  make("[Drivers]\r\nGaveta=fakedrv.d32\r\n[Descricao]\r\nGaveta=Antiga\r\n",
       "[Gaveta]\r\n001=fakeerase,Gaveta nova\r\n");
  Shown frame(new devsetupFrm());
  // Row 10 is the Gaveta class, the one the keys above belong to.
  select(*frame, 10);
  bool cancelled = false;
  wxTheApp->CallAfter([&] {
    for (wxWindow* window : wxTopLevelWindows) {
      if (auto* dialog = dynamic_cast<NovoDriver*>(window); dialog != nullptr) {
        wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
        cancel.SetEventObject(dialog->FindWindow(wxID_CANCEL));
        dialog->FindWindow(wxID_CANCEL)->ProcessWindowEvent(cancel);
        // IsModal() turns false once the cancel handler has ended the dialog, so this also proves
        // that the event was handled.
        cancelled = !dialog->IsModal();
      }
    }
  });
  click(&*frame, 1018);
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(takeCalls().empty());
  EXPECT_EQ(setupValue("Drivers", "Gaveta"), "fakedrv.d32");
  EXPECT_TRUE(frame->list().IsChecked(10));
  EXPECT_EQ(text(&*frame, 1008), "Antiga");
  EXPECT_EQ(text(&*frame, 1009), "fakedrv.d32");
}

TEST_F(MainWindow, NothingInstalledShowsNoChecksAndDisabledButtons) {
  Shown frame(new devsetupFrm());
  ASSERT_EQ(frame->list().model().count(), 15);
  EXPECT_EQ(frame->list().GetSelection(), 0);
  EXPECT_EQ(frame->list().model().row(13).text, "Cartão Magnético");
  for (std::int32_t row = 0; row < 15; ++row) {
    EXPECT_FALSE(frame->list().IsChecked(row)) << row;
    // Each row is reached by key events, because the frame refreshes the details and buttons when
    // it hears of a selection.
    select(*frame, row);
    EXPECT_EQ(frame->list().GetSelection(), row);
    EXPECT_EQ(text(&*frame, 1008), fromCp1252("Não Instalado")) << row;
    EXPECT_EQ(text(&*frame, 1009), "") << row;
    EXPECT_FALSE(enabled(&*frame, 1017)) << row;
    EXPECT_FALSE(enabled(&*frame, 1019)) << row;
  }
  select(*frame, 2);
  EXPECT_EQ(text(&*frame, 1007), fromCp1252(frame->classState(2).deviceClass.description));
}

TEST_F(MainWindow, InstalledClassesShowTheirDriver) {
  make(
      "[Drivers]\r\nBalancaDeCaixa=LibScale.DLL\r\nGaveta=fakedrv.d32\r\n"
      "[Descricao]\r\nGaveta=Gaveta Não Acoplada\r\n");
  Shown frame(new devsetupFrm());
  EXPECT_TRUE(frame->list().IsChecked(2));
  EXPECT_TRUE(frame->list().IsChecked(10));
  EXPECT_FALSE(frame->list().IsChecked(0));
  // Row 2 has a driver but no [Descricao] key, hence the substitute text. Its module is shown
  // normalised: LibScale.DLL becomes libscale.d32, in lower case and with the extension replaced.
  select(*frame, 2);
  EXPECT_EQ(text(&*frame, 1008), fromCp1252("Sem Descrição"));
  EXPECT_EQ(text(&*frame, 1009), "libscale.d32");
  EXPECT_TRUE(enabled(&*frame, 1017));
  EXPECT_TRUE(enabled(&*frame, 1019));
  select(*frame, 10);
  EXPECT_EQ(text(&*frame, 1008), fromCp1252("Gaveta Não Acoplada"));
}

TEST_F(MainWindow, UninstallAsksAndOnlyYesRemoves) {
  make("[Drivers]\r\nGaveta=fakedrv.d32\r\n[Descricao]\r\nGaveta=Gaveta X\r\n");
  Shown frame(new devsetupFrm());
  select(*frame, 10);
  wxString asked;
  wxString caption;
  long style = 0;
  // Captured by reference, so the test changes the reply between clicks without installing another
  // function.
  int answer = wxNO;
  setAskFunction([&](const wxString& message, const wxString& title, long s, wxWindow*) {
    asked = message;
    caption = title;
    style = s;
    return answer;
  });
  // Both ways of refusing must leave the key and the check mark alone; the journal is checked
  // after the loop, covering both rounds.
  for (int refused : {wxNO, wxCANCEL}) {
    answer = refused;
    click(&*frame, 1017);
    EXPECT_EQ(setupValue("Drivers", "Gaveta"), "fakedrv.d32");
    EXPECT_TRUE(frame->list().IsChecked(10));
  }
  EXPECT_EQ(asked, fromCp1252("Confirma a Desativação do Controlador \"Gaveta X\" ?"));
  EXPECT_EQ(caption, fromCp1252("Confirmação"));
  EXPECT_EQ(style, wxYES_NO | wxCANCEL | wxNO_DEFAULT | wxICON_INFORMATION);
  EXPECT_TRUE(takeCalls().empty());
  answer = wxYES;
  click(&*frame, 1017);
  EXPECT_EQ(messages(takeCalls()), (Messages{DM_LOAD, DM_OPEN, DM_REMOVE, DM_CLOSE, DM_FREE}));
  // A removed key reads as an empty string.
  EXPECT_EQ(setupValue("Drivers", "Gaveta"), "");
  EXPECT_FALSE(frame->list().IsChecked(10));
  EXPECT_FALSE(enabled(&*frame, 1017));
  EXPECT_EQ(text(&*frame, 1008), fromCp1252("Não Instalado"));
}

TEST_F(MainWindow, ConfigureSendsTheWindowHandle) {
  make("[Drivers]\r\nGaveta=fakedrv.d32\r\n");
  Shown frame(new devsetupFrm());
  select(*frame, 10);
  click(&*frame, 1019);
  const auto calls = takeCalls();
  ASSERT_EQ(messages(calls), (Messages{DM_LOAD, DM_OPEN, DM_CONFIGURE, DM_CLOSE, DM_FREE}));
  // calls[2] is DM_CONFIGURE, whose first parameter is journalled as decimal text.
  EXPECT_EQ(calls[2].p1, std::to_string(reinterpret_cast<std::intptr_t>(frame->GetHandle())));
  // With a null handle both sides above would be "0" and still match.
  EXPECT_NE(calls[2].p1, "0");
}

// The change runs the dialog modally; the test answers it from inside its loop.
TEST_F(MainWindow, ChangeThroughTheDialogReplacesTheDriver) {
  make("[Drivers]\r\nGaveta=fakedrv.d32\r\n[Descricao]\r\nGaveta=Antiga\r\n",
       "[Gaveta]\r\n001=fakeerase,Gaveta nova\r\n");
  Shown frame(new devsetupFrm());
  select(*frame, 10);
  bool answered = false;
  wxTheApp->CallAfter([&] {
    for (wxWindow* window : wxTopLevelWindows) {
      if (auto* dialog = dynamic_cast<NovoDriver*>(window); dialog != nullptr) {
        EXPECT_EQ(dialog->list().model().count(), 1);
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        // Sent to the dialog itself, not through its button; the handler installs the only entry
        // offered, which the dialog has already selected.
        dialog->ProcessWindowEvent(ok);
        answered = true;
      }
    }
  });
  click(&*frame, 1018);
  EXPECT_TRUE(answered);
  const auto calls = takeCalls();
  // Three rounds of five messages: the old driver is removed, then the new one is installed, then
  // configured, each with its own load and free.
  EXPECT_EQ(messages(calls),
            (Messages{DM_LOAD, DM_OPEN, DM_REMOVE, DM_CLOSE, DM_FREE, DM_LOAD, DM_OPEN, DM_INSTALL,
                      DM_CLOSE, DM_FREE, DM_LOAD, DM_OPEN, DM_CONFIGURE, DM_CLOSE, DM_FREE}));
  EXPECT_TRUE(frame->list().IsChecked(10));
  EXPECT_EQ(text(&*frame, 1008), "Gaveta nova");
  // The kxdrv.inf entry names the module without an extension; .d32 is added when it is stored.
  EXPECT_EQ(text(&*frame, 1009), "fakeerase.d32");
}

// A close request on the modal dialog ends it as cancelled; the window that
// owns it destroys it once, and goes on working.
TEST_F(MainWindow, ClosingTheDialogEndsItAsCancelled) {
  Shown frame(new devsetupFrm());
  bool closed = false;
  wxTheApp->CallAfter([&] {
    for (wxWindow* window : wxTopLevelWindows) {
      if (auto* dialog = dynamic_cast<NovoDriver*>(window); dialog != nullptr) {
        // Close() returns true only if the dialog did not veto the request.
        closed = dialog->Close();
      }
    }
  });
  click(&*frame, 1018);
  EXPECT_TRUE(closed);
  // Gives a deferred deletion of the dialog time to finish before the windows are searched.
  pump();
  for (wxWindow* window : wxTopLevelWindows) {
    EXPECT_EQ(dynamic_cast<NovoDriver*>(window), nullptr);
  }
  EXPECT_EQ(text(&*frame, 1008), fromCp1252("Não Instalado"));
}

TEST_F(MainWindow, LooksAsItsReferences) {
  {
    // The inner scope destroys this window before the next one appears, so they cannot overlap
    // when the picture is read from the screen.
    Shown frame(new devsetupFrm());
    EXPECT_EQ(compareWithReference(&*frame, "main_nothing_installed"), "");
  }
  // One class with a description and one without, so that the picture has check marks on two rows.
  make(
      "[Drivers]\r\nImpressoraDeCupom=fakedrv.d32\r\nBalancaDeCaixa=scalefz.d32\r\n"
      "[Descricao]\r\nImpressoraDeCupom=Impressora de teste\r\n");
  Shown frame(new devsetupFrm());
  EXPECT_EQ(compareWithReference(&*frame, "main_some_installed"), "");
}

}  // namespace
}  // namespace kx::devsetup::test
