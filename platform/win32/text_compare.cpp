#include "kx/platform/text_compare.h"

#include "kx/platform/win32/win.h"

namespace kx::platform {

bool systemCompareTextNoCase(const char* a, const char* b, int* order) {
  *order = lstrcmpiA(a, b);
  return true;
}

}  // namespace kx::platform
