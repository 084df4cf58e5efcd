/*
 * Loads a key table, keeps the keyboard hook in place while it is wanted, and answers the
 * front-end's messages. onLoad takes the table path from the settings and loadTable compiles that
 * file into table_; Abre or Habilita then installs the hook, which needs mapping_ to be set.
 * Hooked keystrokes arrive in keyboardProc, a plain function, which finds the module through
 * theModule and hands over to onKey. Fecha, Habilita with 0, onClose, onRemove and the destructor
 * take the hook out again.
 */
#include "teclado.h"

#include <vector>

#include "kx/kxaux/logs.h"
#include "kx/peripherals/teclado.h"
#include "kx/platform/errors.h"
#include "kx/platform/profile.h"

namespace kx::teclado {
namespace {

using namespace kx::platform;

// The hook procedure has no context argument: it reaches the module of this
// process through here.
Teclado* theModule = nullptr;

std::intptr_t KX_STDCALL keyboardProc(int code, std::uintptr_t wParam, std::intptr_t lParam) {
  if (theModule == nullptr) return callNextKeyboardHook(nullptr, code, wParam, lParam);
  return theModule->onKey(code, wParam, lParam);
}

// The path is captured by value, so the returned reader does not depend on the caller's string.
// The count is capped at size, which keeps the result inside the buffer.
ProfileRead profileOf(const std::string& path) {
  return [path](const char* section, const char* key, const char* defaultValue, std::size_t size) {
    std::vector<char> buffer(size + 1, '\0');
    const std::uint32_t n = getPrivateProfileString(section, key, defaultValue, buffer.data(),
                                                    static_cast<std::uint32_t>(size), path.c_str());
    return std::string(buffer.data(), n < size ? n : size);
  };
}

}  // namespace

Teclado::Teclado() : Module("MTEC") { theModule = this; }

// The hook goes first: once theModule is null, keyboardProc can only pass keys on.
Teclado::~Teclado() {
  removeHook();
  theModule = nullptr;
}

void Teclado::logError(const char* text) const noexcept { KXAUX_PrintErro(tag(), text); }

std::string Teclado::readPath() const { return section_.text("Table", "", kMaxTablePath); }

void Teclado::writeSettings(bool enabled) const {
  section_.writeText("Table", path_);
  section_.writeText("Enable", enabled ? "1" : "0");
}

void Teclado::freeTables() {
  // The index tables go with the blocks: nothing may point into a freed block.
  table_.clear();
}

bool Teclado::loadTable(const std::string& path) {
  freeTables();
  path_ = path;
  if (path_.empty()) {
    mapping_ = false;
    return true;
  }
  const ProfileRead read = profileOf(path_);
  switch (checkTable(read)) {
    case TableCheck::kInvalid:
      logError("Tabela de teclado invalida");
      return false;
    case TableCheck::kSerial:
      logError(
          "Tabela de Mapeamento de Teclado Inválida. Somente pode ser usada para Teclados do "
          "Tipo Serial");
      return false;
    case TableCheck::kAccepted:
      break;
  }
  mapping_ = true;
  compileTable(
      read, [](char ch) { return vkKeyScan(ch); }, table_,
      [this](const std::string& line) { logError(line.c_str()); });
  return true;
}

void Teclado::installHook() {
  playing_ = false;
  // A second call finds the hook set and adds no other, so one removeHook undoes them all.
  if (hook_ != nullptr || !mapping_) return;
  hook_ = installKeyboardHook(&keyboardProc, reinterpret_cast<void*>(instance()));
  if (hook_ == nullptr) {
    char line[64];
    std::snprintf(line, sizeof line, "Falha em SetWindowsHookEx: %08lu",
                  static_cast<unsigned long>(lastError()));
    logError(line);
    return;
  }
  // Only 1 and 2 touch NumLock: 1 writes 0x00, toggle off, and 2 writes 0x81, where the low bit is
  // the toggle and the high bit marks the key as down.
  if (table_.numLockState == 1 || table_.numLockState == 2) {
    std::uint8_t state[256];
    if (getKeyboardState(state)) {
      state[0x90] = table_.numLockState == 1 ? 0x00 : 0x81;
      setKeyboardState(state);
    }
  }
}

void Teclado::removeHook() {
  playing_ = false;
  if (hook_ == nullptr) return;
  removeKeyboardHook(hook_);
  hook_ = nullptr;
}

std::int32_t Teclado::onLoad(std::uint32_t) {
  loadTable(readPath());
  return 1;
}

std::int32_t Teclado::onClose(std::uint32_t) {
  removeHook();
  return 1;
}

std::int32_t Teclado::onInstall(std::uint32_t) {
  writeSettings(mapping_);
  return 0;
}

std::int32_t Teclado::onRemove(std::uint32_t) {
  removeHook();
  freeTables();
  return 1;
}

std::optional<std::int32_t> Teclado::onMessage(const kx::module::Message& m) {
  switch (m.message) {
    case DrvTECLADO_Abre:
      ++opens_;
      installHook();
      return 0;
    case DrvTECLADO_Fecha:
      // Only the last close unhooks. After two Abre the first Fecha sees opens_ at 2 and leaves
      // the hook, the second sees 1 and removes it; a further one cannot take the count below 0.
      if (opens_ <= 1) removeHook();
      if (opens_ != 0) --opens_;
      return 0;
    case DrvTECLADO_Habilita: {
      // The answer is whether mapping was in effect: a table loaded and the
      // hook in place.
      const bool was = mapping_ && hook_ != nullptr;
      if (m.p1 != 0) {
        installHook();
      } else {
        removeHook();
      }
      return was ? 1 : 0;
    }
    case DrvTECLADO_CarregaTabela:
      // A p1 of 0 reads the path from the settings again, other values reload the current one. The
      // hook is not touched here.
      return loadTable(m.p1 == 0 ? readPath() : path_) ? 1 : 0;
    case DrvTECLADO_DefineJanela: {
      const WindowHandle previous = window_;
      window_ = reinterpret_cast<WindowHandle>(m.p1);
      return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(previous));
    }
    default:
      return 0;
  }
}

}  // namespace kx::teclado

KX_MODULE_ENTRY(kx::teclado::Teclado)
