// Binding the pad library. It is bound at the first call rather than while
// the loader attaches this library, where loading another library is unsafe
// on Windows; the answers are the same either way.
#include <string>

#include "eepad.h"
#include "kx/platform/fs.h"
#include "kx/platform/library.h"

namespace kx::eepad {
namespace {

constexpr const char* kPadFile = "ppw32.dll";

template <typename Proc>
bool resolve(kx::platform::LibraryHandle library, const char* name, Proc* proc) {
  *proc = reinterpret_cast<Proc>(kx::platform::libraryProc(library, name));
  return *proc != nullptr;
}

}  // namespace

Eepad& eepad() {
  static Eepad state;
  return state;
}

Eepad::Eepad() { bind(); }

Eepad::~Eepad() {
  if (library_ != nullptr) kx::platform::freeLibrary(library_);
}

void Eepad::bind() {
  // The pad library beside this one; else the system's own copy, searched
  // without the current folder, so a file planted there is never run.
  std::string folder = kx::platform::moduleFileName(reinterpret_cast<const void*>(&eepad));
  if (folder.empty()) folder = ".\\";
  library_ = kx::platform::loadLibrary((folder + kPadFile).c_str());
  if (library_ == nullptr) library_ = kx::platform::loadSystemLibrary(kPadFile);
  if (library_ == nullptr) return;
  const bool all = resolve(library_, "PP_iOpen", &pad_.open) &&
                   resolve(library_, "PP_iGetCard", &pad_.getCard) &&
                   resolve(library_, "PP_iGetPIN", &pad_.getPin) &&
                   resolve(library_, "PP_iGetString", &pad_.getString) &&
                   resolve(library_, "PP_iDisplay", &pad_.display) &&
                   resolve(library_, "PP_iWaitKey", &pad_.waitKey) &&
                   resolve(library_, "PP_iRemoveCard", &pad_.removeCard) &&
                   resolve(library_, "PP_iClose", &pad_.close);
  if (!all) {
    kx::platform::freeLibrary(library_);
    library_ = nullptr;
    pad_ = PadCalls{};
    return;
  }
  trackMode_ = 0;
  logging_ = true;
}

bool Eepad::begin(char* ret) const {
  const Code code = bound() ? kOk : kUnbound;
  if (ret != nullptr) {
    ret[0] = code[0];
    ret[1] = code[1];
  }
  return bound();
}

}  // namespace kx::eepad
