/*
 * Checks which keys answer the version dialog and how it looks. The key table is tested first
 * without a window, then one key is sent to a shown dialog to see that the table's answer is
 * stored and the dialog hides.
 */
#include "kx/upgrader/version_dialog.h"

#include <gtest/gtest.h>

#include "kx/devsetup/cp1252.h"
#include "screenshot.h"
#include "window_support.h"

namespace kx::upgrader::test {
namespace {

using kx::devsetup::fromCp1252;
using kx::devsetup::test::Shown;

TEST(VersionDialog, KeysConfirmOrCancel) {
  const struct {
    int key;
    // An empty optional means that the key is not an answer, here 2 and A.
    std::optional<int> answer;
  } cases[] = {{WXK_RETURN, wxID_OK},     {'1', wxID_OK},     {WXK_NUMPAD_ENTER, wxID_OK},
               {WXK_ESCAPE, wxID_CANCEL}, {'0', wxID_CANCEL}, {'2', std::nullopt},
               {'A', std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(TDlgInfoVer::answerForKey(c.key), c.answer) << c.key;

  Shown<TDlgInfoVer> dialog(new TDlgInfoVer(nullptr));
  wxKeyEvent event(wxEVT_CHAR_HOOK);
  event.m_keyCode = '1';
  // The event goes straight to the dialog's handler with no modal loop running, so the result is
  // read from answer() and not from a return value.
  dialog->ProcessWindowEvent(event);
  EXPECT_EQ(dialog->answer(), wxID_OK);
  EXPECT_FALSE(dialog->IsShown());
}

TEST(VersionDialog, TextsAndGeometry) {
  Shown<TDlgInfoVer> dialog(new TDlgInfoVer(nullptr));
  EXPECT_EQ(dialog->GetTitle(), fromCp1252("Informações da Versão"));
  EXPECT_EQ(dialog->GetClientSize(), wxSize(474, 435));
  kx::devsetup::test::expectGeometry(&*dialog, {TDlgInfoVer::kIdTexto, "Texto", 8, 24, 457, 345});
  kx::devsetup::test::expectGeometry(&*dialog,
                                     {TDlgInfoVer::kIdLMensagem, "LMensagem", 12, 376, 449, 49});
  dialog->Texto->SetValue(
      fromCp1252("Versão:      loja-09\nData e hora: 17/12/2026 10:30\n\nCorreções"));
  dialog->LMensagem->SetLabel(fromCp1252("Tecle ENTER para atualizar ou ESC para cancelar"));
  EXPECT_EQ(kx::devsetup::test::compareWithReference(&*dialog, "version_dialog"), "");
}

}  // namespace
}  // namespace kx::upgrader::test
