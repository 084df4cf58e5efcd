// Without a display every dialog answers as if the operator had cancelled
// it at once: its handler sets it up, hears Cancel, and is told so in a
// trace line. Message boxes answer Cancel or No where they offer it.
#include <cstdio>
#include <memory>

#include "../common/dialog_native.h"
#include "kx/platform/dialog_memory.h"

namespace kx::platform {
namespace {

class HeadlessHost final : public MemoryDialogHost {
 public:
  std::int32_t messageBox(MemoryDialog& owner, const char* text, const char* caption,
                          std::uint32_t flags) override {
    const std::int32_t answer = headlessMessageBoxAnswer(flags);
    char line[512];
    std::snprintf(line, sizeof line, "Mensagem sem tela [%s] %s: resposta %d",
                  caption != nullptr ? caption : "", text != nullptr ? text : "", answer);
    owner.handler().trace(line);
    return answer;
  }

  std::intptr_t runChild(MemoryDialog&, const DialogTemplate& child,
                         DialogHandler& handler) override;
};

HeadlessHost host;

void traceNoDisplay(const DialogTemplate& t, DialogHandler& handler) {
  char line[256];
  std::snprintf(line, sizeof line, "Dialogo %d \"%s\" sem tela: respondido Cancelar", t.id,
                t.title != nullptr ? t.title : "");
  handler.trace(line);
}

std::intptr_t runHeadless(const DialogTemplate& t, DialogHandler& handler) {
  traceNoDisplay(t, handler);
  MemoryDialog dialog(t, handler, host);
  dialog.init();
  dialog.command(kIdCancel);
  // A dialog that will not take Cancel could never be closed here.
  return dialog.ended() ? dialog.result() : kDialogNotShown;
}

std::intptr_t HeadlessHost::runChild(MemoryDialog&, const DialogTemplate& child,
                                     DialogHandler& handler) {
  return runHeadless(child, handler);
}

std::intptr_t runDialogHeadless(const DialogTemplate* t, DialogHandler* handler, void*) {
  return runHeadless(*t, *handler);
}

std::int32_t messageBoxHeadless(void*, const char*, const char*, std::uint32_t flags) {
  return headlessMessageBoxAnswer(flags);
}

// A modeless dialog stays up, untouched, until its owner closes it.
DialogWindow* openModelessHeadless(const DialogTemplate* t, DialogHandler* handler, void*,
                                   std::uint32_t, bool* seen) {
  char line[256];
  std::snprintf(line, sizeof line, "Dialogo %d \"%s\" sem tela: aberto sem ser visto", t->id,
                t->title != nullptr ? t->title : "");
  handler->trace(line);
  *seen = false;
  auto dialog = std::make_unique<MemoryDialog>(*t, *handler, host);
  dialog->init();
  return dialog.release();
}

bool pumpModelessHeadless(DialogWindow* window) {
  return !static_cast<MemoryDialog*>(window)->ended();
}

void closeModelessHeadless(DialogWindow* window) {
  std::unique_ptr<MemoryDialog> owned(static_cast<MemoryDialog*>(window));
}

// Nobody can choose a file.
std::int32_t chooseOpenFileHeadless(void*, const char*, const char*, char*, std::uint32_t) {
  return -1;
}

const KxDialogBackend headless = {runDialogHeadless,     messageBoxHeadless,
                                  openModelessHeadless,  pumpModelessHeadless,
                                  closeModelessHeadless, chooseOpenFileHeadless};

}  // namespace

const KxDialogBackend& nativeDialogBackend() { return headless; }

WindowHandle focusWindow() { return nullptr; }
WindowHandle topLevelOf(WindowHandle window) { return window; }
void enableWindow(WindowHandle, bool) {}
bool nativeDialogsHaveScreen() { return false; }

}  // namespace kx::platform
