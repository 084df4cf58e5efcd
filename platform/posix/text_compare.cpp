#include "kx/platform/text_compare.h"

namespace kx::platform {

bool systemCompareTextNoCase(const char*, const char*, int*) { return false; }

}  // namespace kx::platform
