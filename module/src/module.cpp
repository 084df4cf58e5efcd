#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kx/module_entry.h"

namespace kx::module {
namespace {

// Module answers when no module object exists (its constructor threw).
std::int32_t commonFailureResult(std::uint32_t message) {
  if (message == DM_CONFIGURE) return -1;
  if (message < DM_USER) return 0;
  return DRVRET_ERRO;
}

// Tag used when the module object could not be made, so it has no tag.
constexpr const char* kFrameTag = "DRVPROC";

void traceEscape(Module* module, const Message& m, const char* what) noexcept {
  char text[512];
  std::snprintf(text, sizeof text, "DriverProc: excecao na mensagem 0x%X (id %u): %s", m.message,
                m.driverId, what != nullptr ? what : "?");
  if (module != nullptr) {
    module->trace(text);
  } else {
    writeTraceLine(kFrameTag, text);
  }
}

}  // namespace

bool Module::callIdle() const {
  if (idle_ == nullptr) return false;
  idle_();
  return true;
}

void Module::trace(const char* text) noexcept { writeTraceLine(tag_, text); }

void Module::tracef(const char* format, ...) noexcept {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  trace(text);
}

std::int32_t Module::failureResult(std::uint32_t message) const noexcept {
  return commonFailureResult(message);
}

std::int32_t Module::onLoad(std::uint32_t) { return 1; }
std::int32_t Module::onOpen(std::uint32_t, const char*, DRVPARAM) { return 1; }
std::int32_t Module::onClose(std::uint32_t) { return 1; }
std::int32_t Module::onFree(std::uint32_t) { return 0; }
std::int32_t Module::onConfigure(std::uint32_t, DRVPARAM) { return -1; }
std::int32_t Module::onInstall(std::uint32_t) { return 1; }
std::int32_t Module::onRemove(std::uint32_t) { return 1; }
std::optional<std::int32_t> Module::onMessage(const Message&) { return std::nullopt; }

void Module::takeLoadInfo(const Message& m) {
  // The first instance handle stays: a host that loads twice keeps one module.
  if (instance_ == 0) instance_ = m.p1;
  if (m.p2 == 0) return;
  // The record is packed; the pointer sits unaligned at offset 4.
  IdleProc idle = nullptr;
  std::memcpy(&idle, pointerParam<const unsigned char>(m.p2) + offsetof(DRVLOADINFO, Idle),
              sizeof idle);
  idle_ = idle;
}

std::int32_t Module::undefined(const Message& m) {
  tracef("DriverProc: mensagem 0x%X nao definida", m.message);
  return 0;
}

std::int32_t Module::serve(const Message& m) {
  switch (m.message) {
    case DM_LOAD:
      takeLoadInfo(m);
      return onLoad(m.driverId);
    case DM_OPEN:
      return onOpen(m.driverId, pointerParam<const char>(m.p1), m.p2);
    case DM_CLOSE:
      return onClose(m.driverId);
    case DM_FREE:
      return onFree(m.driverId);
    case DM_CONFIGURE:
      return onConfigure(m.driverId, m.p1);
    case DM_INSTALL:
      return onInstall(m.driverId);
    case DM_REMOVE:
      return onRemove(m.driverId);
    default:
      break;
  }
  // 8 to 0x100 belong to no message set.
  if (m.message > DM_REMOVE && m.message < DM_USER) return undefined(m);
  const std::optional<std::int32_t> result = onMessage(m);
  return result ? *result : undefined(m);
}

std::int32_t dispatch(Module& (*instance)(), const Message& m) noexcept {
  Module* module = nullptr;
  try {
    module = &instance();
    return module->serve(m);
  } catch (const std::exception& e) {
    traceEscape(module, m, e.what());
  } catch (...) {
    traceEscape(module, m, "excecao desconhecida");
  }
  return module != nullptr ? module->failureResult(m.message) : commonFailureResult(m.message);
}

}  // namespace kx::module
