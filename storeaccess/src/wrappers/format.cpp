#include <cstdio>

#include "kx/storeaccess/wrappers.h"

int StrPrintf(char* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = std::vsprintf(out, format, args);
  va_end(args);
  return written;
}

int StrVPrintfN(char* out, std::size_t size, const char* format, va_list args) {
  const int needed = std::vsnprintf(out, size, format, args);
  if (needed < 0) {
    if (size > 0) out[0] = '\0';
    return -1;
  }
  // vsnprintf has already cut and terminated a text that does not fit.
  return static_cast<std::size_t>(needed) < size ? needed : -1;
}

int StrPrintfN(char* out, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = StrVPrintfN(out, size, format, args);
  va_end(args);
  return written;
}
