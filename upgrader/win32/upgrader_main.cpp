// upgrader32 <version file> [-manual] on Windows: the main form, then the
// thread's message loop until it closes.
#include <string>
#include <vector>

#include "kx/platform/fs.h"
#include "kx/platform/win32/wide_text.h"
#include "upgrader_windows.h"

// After windows.h, which it builds on.
#include <shellapi.h>

namespace {

// The arguments as the system split the command line, in Windows-1252
// whatever the machine's code page.
std::vector<std::string> programArguments() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(kx::platform::win32::narrow(words[i]));
  LocalFree(words);
  return arguments;
}

}  // namespace

int main() {
  static const int here = 0;
  kx::upgrader::win32::UpgraderWindow window(kx::platform::moduleFileName(&here),
                                             programArguments(), true);
  if (window.handle() == nullptr) return 1;
  return window.run();
}
