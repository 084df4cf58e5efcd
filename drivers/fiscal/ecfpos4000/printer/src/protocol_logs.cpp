#include "kx/ecfpos4000/protocol.h"
#include "kx/kxaux/logs.h"

namespace kx::ecfpos4000 {

ProtocolHooks logHooks(const char* tag,
                       std::function<int(std::uint32_t* deadline, int set)> yield) {
  ProtocolHooks hooks;
  hooks.yield = std::move(yield);
  const std::string name = tag != nullptr ? tag : "";
  hooks.trace = [name](const char* line) { KXAUX_PrintTrace(name.c_str(), line); };
  hooks.error = [name](const char* line) { KXAUX_PrintErro(name.c_str(), line); };
  hooks.dump = [name](const char* title, const std::uint8_t* bytes, std::size_t count) {
    KXAUX_Dump(name.c_str(), bytes, static_cast<int>(count), title);
  };
  return hooks;
}

}  // namespace kx::ecfpos4000
