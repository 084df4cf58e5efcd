#include "kx/platform/dialog.h"

#include <algorithm>
#include <vector>

#include "case_blind.h"
#include "dialog_native.h"
#include "kx/platform/overrides.h"

namespace kx::platform {
namespace {

// A test program's script when it serves dialogs, else the system's.
const KxDialogBackend& backend() {
  if (auto provider = overrideOf(&KxPlatformOverrides::dialogBackend)) {
    if (const KxDialogBackend* scripted = provider()) return *scripted;
  }
  return nativeDialogBackend();
}

// A text read through `call(buffer, size)`, which cuts it to size - 1: the
// buffer grows until the text fits (or reaches 1 MiB).
template <typename Call>
std::string readGrowing(const Call& call) {
  std::vector<char> buffer(1024);
  for (;;) {
    const std::uint32_t n = call(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    if (n + 1 < buffer.size() || buffer.size() >= (1u << 20)) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 4);
  }
}

}  // namespace

std::string DialogWindow::text(std::int32_t id) {
  return readGrowing([&](char* buffer, std::uint32_t size) { return getText(id, buffer, size); });
}

std::string DialogWindow::item(std::int32_t id, std::int32_t index) {
  return readGrowing(
      [&](char* buffer, std::uint32_t size) { return itemText(id, index, buffer, size); });
}

void DialogWindow::checkRadio(std::int32_t first, std::int32_t last, std::int32_t id) {
  for (std::int32_t i = first; i <= last; ++i) setChecked(i, i == id);
}

void DialogWindow::enableRange(std::int32_t first, std::int32_t last, bool enabled) {
  for (std::int32_t i = first; i <= last; ++i) enable(i, enabled);
}

std::int32_t DialogWindow::findItem(std::int32_t id, const char* text) {
  if (text == nullptr) return -1;
  const std::int32_t count = itemCount(id);
  for (std::int32_t i = 0; i < count; ++i) {
    if (compareCaseBlind(item(id, i), text) == 0) return i;
  }
  return -1;
}

void DialogHandler::trace(const char*) noexcept {}

bool dialogsHaveScreen() {
  if (auto provider = overrideOf(&KxPlatformOverrides::dialogBackend)) {
    if (provider() != nullptr) return true;
  }
  return nativeDialogsHaveScreen();
}

std::intptr_t runDialog(const DialogTemplate& dialogTemplate, DialogHandler& handler,
                        WindowHandle parent) {
  return backend().runDialog(&dialogTemplate, &handler, parent);
}

std::int32_t messageBox(WindowHandle parent, const char* text, const char* caption,
                        std::uint32_t flags) {
  return backend().messageBox(parent, text, caption, flags);
}

bool chooseOpenFile(WindowHandle parent, const char* filters, const char* defaultExtension,
                    std::string* path) {
  const KxDialogBackend& b = backend();
  if (b.chooseOpenFile == nullptr) return false;
  std::vector<char> buffer(1024, '\0');
  const std::int32_t n = b.chooseOpenFile(parent, filters, defaultExtension, buffer.data(),
                                          static_cast<std::uint32_t>(buffer.size()));
  if (n < 0) return false;
  const auto copied = std::min<std::size_t>(static_cast<std::size_t>(n), buffer.size() - 1);
  if (path != nullptr) path->assign(buffer.data(), copied);
  return true;
}

ModelessDialog::ModelessDialog(const DialogTemplate& dialogTemplate, DialogHandler& handler,
                               WindowHandle parent, std::uint32_t placement) {
  backend_ = &backend();
  if ((placement & kModelessOwnerless) != 0) parent = nullptr;
  window_ = backend_->openModeless(&dialogTemplate, &handler, parent, placement, &seen_);
}

ModelessDialog::~ModelessDialog() {
  if (window_ != nullptr) backend_->closeModeless(window_);
}

bool ModelessDialog::pump() {
  if (window_ == nullptr) return false;
  return backend_->pumpModeless(window_);
}

}  // namespace kx::platform
