/*
 * Drives a keyboard's display through a library loaded at run time. open() loads it, resolves its
 * calls and, when the settings ask for it, starts the queue's worker; position(), clear() and
 * write() then only queue entries. Without the queue they call the library in the host's thread.
 * Teardown keeps one order: the worker stops first and the library is freed after it, because the
 * worker calls into it.
 */
#include "gertecpanel.h"

#include <algorithm>
#include <cstring>

#include "display_calls.h"
#include "kx/kxaux/logs.h"
#include "kx/peripherals/display.h"
#include "kx/peripherals/display_text.h"
#include "kx/peripherals/settings.h"
#include "kx/platform/clock.h"
#include "kx/platform/library.h"

namespace kx::gertecpanel {
namespace {

constexpr char kBanner1[] = "Sistema Korvanix 2";
constexpr char kBanner2[] = "Caixa fechado";
constexpr std::size_t kFoldLimit = 128;
constexpr std::size_t kQueuedTextLimit = 80;

template <typename Proc>
bool resolve(kx::fiscal::LIBHANDLE library, const char* name, Proc* proc) {
  *proc = reinterpret_cast<Proc>(kx::fiscal::LibGetProc(library, name));
  return *proc != nullptr;
}

// A queued column or row: one that does not fit the entry's byte is stored
// as 0, which the worker ignores, never as another cell.
std::uint8_t cellByte(std::uint16_t value) {
  // A plain cast would turn 257 into 1, a valid cell.
  return value > 255 ? 0 : static_cast<std::uint8_t>(value);
}

}  // namespace

// Runs in the unload notification (a host that unloads without DM_FREE):
// a thread cannot end there, so the worker is only told to stop, and the
// library stays with it.
GertecPanel::~GertecPanel() {
  if (queue_.running()) {
    queue_.abandon(kWorkerStopBoundMs);
    return;
  }
  unload();
}

// The host's last message before it unloads the module: the worker and the
// library go here, where a thread can still be waited for, and not in the
// unload notification.
std::int32_t GertecPanel::onFree(std::uint32_t) {
  // When the worker is stuck, stopQueue() has already let go of the library, so nothing is freed
  // here.
  if (stopQueue()) unload();
  return 0;
}

// The defaults are model 1 with the queue on; a UsarFila value other than 1 turns the queue off.
Settings readSettings() {
  const kx::peripherals::SettingsSection section(kSettingsSection);
  Settings s;
  s.model = static_cast<int>(section.number("Modelo", 1));
  s.queue = section.number("UsarFila", 1) == 1;
  return s;
}

std::int32_t GertecPanel::onLoad(std::uint32_t) {
  settings_ = readSettings();
  return 1;
}

std::optional<std::int32_t> GertecPanel::onMessage(const kx::module::Message& m) {
  switch (m.message) {
    case DrvDISPLAY_Abre:
      return open();
    case DrvDISPLAY_Fecha:
      return close();
    case DrvDISPLAY_Dimensao:
      switch (kx::module::lowWord(m.p1)) {
        case DISPLAY_COLUNAS:
          return kColumns;
        case DISPLAY_LINHAS:
          return kRows;
        default:
          return DISPLAY_FORADAFAIXA;
      }
    case DrvDISPLAY_Cursor:
      return DISPLAY_OK;
    case DrvDISPLAY_Posiciona:
      return position(m.p1);
    case DrvDISPLAY_Limpa:
      return clear();
    case DrvDISPLAY_Escreve:
      return write(kx::module::pointerParam<const char>(m.p1), m.p2);
    default:
      return 0;
  }
}

// True means that no worker is running and the library may be freed. On false, library_ and calls_
// are already cleared, so the driver counts as closed and a later open() loads the library anew.
bool GertecPanel::stopQueue() {
  if (!queue_.running()) return true;
  if (queue_.stop(kWorkerStopBoundMs)) return true;
  // The worker is still inside a library call: the library and this
  // module's code stay where it runs.
  tracef("Thread da fila presa em chamada da DLL: DLL mantida carregada");
  // The function's address only serves to tell which module must stay loaded.
  kx::platform::pinModuleOf(reinterpret_cast<const void*>(&cellByte));
  library_ = nullptr;
  calls_ = DisplayCalls{};
  return false;
}

void GertecPanel::unload() {
  if (library_ != nullptr) kx::fiscal::LibFree(library_);
  library_ = nullptr;
  calls_ = DisplayCalls{};
}

std::int32_t GertecPanel::open() {
  if (library_ != nullptr) {
    if (stopQueue()) unload();
  }
  const bool model1 = settings_.model == 1;
  library_ = kx::fiscal::LibLoad(model1 ? "Tec44Win.dll" : "gertecusb.dll");
  if (library_ == nullptr) {
    KXAUX_PrintErro(tag(), "Falha na carga do modulo gertecusb.dll");
    return DISPLAY_FALHA;
  }
  // The calls are gathered in a local, so calls_ stays empty when a name is missing.
  DisplayCalls c;
  const bool all = resolve(library_, model1 ? "OpenTec44" : "OpenTec65", &c.open) &&
                   resolve(library_, model1 ? "CloseTec44" : "CloseTec65", &c.close) &&
                   resolve(library_, "GoToXY", &c.goToXY) &&
                   resolve(library_, "DispStr", &c.dispStr) &&
                   resolve(library_, "FormFeed", &c.formFeed);
  if (!all) {
    unload();
    KXAUX_PrintErro(tag(), "Pelo menos uma funcao nao encontrada na DLL");
    return DISPLAY_FALHA;
  }
  calls_ = c;
  slowModel_ = model1;
  calls_.open();
  if (settings_.queue) {
    // The lambda holds its own copy of the calls, so the worker never reads calls_, which the
    // host's thread clears.
    const Display display{calls_, slowModel_};
    if (!queue_.start([display](const QueuedCommand& e) { display.carry(e); })) {
      // The device is already open at this point, so the whole closing runs, banner included.
      close();
      return DISPLAY_FALHA;
    }
    kx::platform::sleepMs(400);
  }
  return DISPLAY_OK;
}

std::int32_t GertecPanel::close() {
  if (library_ == nullptr) return DISPLAY_OK;
  // The banner is written straight to the library, so the worker must have ended; with a stuck one
  // the closing stops here.
  if (!stopQueue()) return DISPLAY_OK;
  const Display display{calls_, slowModel_};
  display.formFeed();
  display.goToXY(1, 11);
  display.dispStr(kBanner1);
  display.goToXY(2, 11);
  display.dispStr(kBanner2);
  calls_.close();
  unload();
  return DISPLAY_OK;
}

std::int32_t GertecPanel::position(DRVPARAM p1) {
  const kx::peripherals::DisplayPosition at = kx::peripherals::displayPosition(p1);
  // With the queue, a bad position is not reported: column 300 is stored as 0, carry() skips it
  // and the host still gets DISPLAY_OK.
  if (settings_.queue) {
    QueuedCommand entry;
    entry.command = Command::kPosition;
    entry.column = cellByte(at.column);
    entry.row = cellByte(at.row);
    queue_.push(entry);
    return DISPLAY_OK;
  }
  if (at.column < 1 || at.column > kColumns || at.row < 1 || at.row > kRows) {
    return DISPLAY_FORADAFAIXA;
  }
  // The pointer is null while the driver is closed; the move is then skipped and still answered
  // with DISPLAY_OK.
  if (calls_.goToXY != nullptr) Display{calls_, slowModel_}.goToXY(at.row, at.column);
  return DISPLAY_OK;
}

std::int32_t GertecPanel::clear() {
  if (settings_.queue) {
    // The clear would wipe what the waiting entries show, so they are dropped first; one the
    // worker has already taken may still run.
    queue_.discard();
    QueuedCommand entry;
    entry.command = Command::kClear;
    queue_.push(entry);
    return DISPLAY_OK;
  }
  if (calls_.formFeed != nullptr) Display{calls_, slowModel_}.formFeed();
  return DISPLAY_OK;
}

std::int32_t GertecPanel::write(const char* text, DRVPARAM p2) {
  const kx::peripherals::DisplayPosition at = kx::peripherals::displayPosition(p2);
  std::string folded;
  if (text != nullptr) {
    // Looks at no more than 128 bytes of the host's text, and the copy gives foldDisplayText() a
    // terminated string even when no NUL was found.
    const std::size_t length = strnlen(text, kFoldLimit);
    folded = kx::peripherals::foldDisplayText(std::string(text, length).c_str());
  }
  if (settings_.queue) {
    QueuedCommand entry;
    entry.command = Command::kText;
    entry.column = cellByte(at.column);
    entry.row = cellByte(at.row);
    // entry.text starts zeroed and at most 80 of its 81 bytes are filled, so it stays
    // NUL-terminated.
    const std::size_t n = std::min(folded.size(), kQueuedTextLimit);
    std::copy_n(folded.begin(), n, entry.text.begin());
    queue_.push(entry);
    return DISPLAY_OK;
  }
  if (calls_.dispStr != nullptr)
    Display{calls_, slowModel_}.show(at.row, at.column, folded.c_str());
  return DISPLAY_OK;
}

}  // namespace kx::gertecpanel

KX_MODULE_ENTRY(kx::gertecpanel::GertecPanel)
