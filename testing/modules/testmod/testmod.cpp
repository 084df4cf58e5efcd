// testmod.d32: a module on the common frame for the host and frame tests.
#include "kx/testing/testmod.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "kx/module_entry.h"
#include "kx/platform/clock.h"
#include "settings.h"

namespace {

namespace tmod = kx::testing::testmod;
using kx::module::Message;
using kx::module::pointerParam;

// Copies `text` into the host's buffer, cut to fit with its NUL.
std::int32_t copyOut(const std::string& text, DRVPARAM buffer, DRVPARAM size) {
  char* out = pointerParam<char>(buffer);
  if (out == nullptr || size <= 0) return 0;
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return static_cast<std::int32_t>(n);
}

class TestModule final : public kx::module::Module {
 public:
  TestModule() : Module(tmod::kTag) {}

  void trace(const char* text) noexcept override {
    ++traceCount_;
    try {
      lastTrace_ = text;
    } catch (...) {
      // Keep the count even when the copy fails.
    }
    Module::trace(text);
  }

 protected:
  std::int32_t onLoad(std::uint32_t) override {
    throwIfArmed(DM_LOAD);
    ++loadCount_;
    refuseOpen_ = testmod::readRefuseOpen();
    return 1;
  }

  std::int32_t onOpen(std::uint32_t, const char* classKey, DRVPARAM) override {
    throwIfArmed(DM_OPEN);
    openKey_ = classKey != nullptr ? classKey : "";
    return refuseOpen_ ? 0 : 1;
  }

  std::int32_t onClose(std::uint32_t) override {
    throwIfArmed(DM_CLOSE);
    return 1;
  }

  std::int32_t onFree(std::uint32_t) override {
    throwIfArmed(DM_FREE);
    return 0;
  }

  // No display here: the dialog cannot be shown.
  std::int32_t onConfigure(std::uint32_t, DRVPARAM) override {
    throwIfArmed(DM_CONFIGURE);
    trace("DM_CONFIGURE: sem janela");
    return -1;
  }

  std::int32_t onInstall(std::uint32_t) override {
    throwIfArmed(DM_INSTALL);
    testmod::writeInstalled();
    return 1;
  }

  std::int32_t onRemove(std::uint32_t) override {
    throwIfArmed(DM_REMOVE);
    return 1;
  }

  std::optional<std::int32_t> onMessage(const Message& m) override {
    throwIfArmed(m.message);
    switch (m.message) {
      case tmod::kWait:
        return waitPolling(static_cast<std::uint32_t>(m.p1));
      case tmod::kThrow:
        throwKind(m.p1);
        return 0;
      case tmod::kThrowOn:
        throwOn_ = static_cast<std::uint32_t>(m.p1);
        return 0;
      case tmod::kTraceCount:
        return traceCount_;
      case tmod::kLastTrace:
        return copyOut(lastTrace_, m.p1, m.p2);
      case tmod::kLoadCount:
        return loadCount_;
      case tmod::kInstanceIs:
        return instance() == m.p1 ? 1 : 0;
      case tmod::kIdleIsNull:
        return idleProc() == nullptr ? 1 : 0;
      case tmod::kOpenKey:
        return copyOut(openKey_, m.p1, m.p2);
      default:
        return std::nullopt;
    }
  }

 private:
  void throwIfArmed(std::uint32_t message) {
    if (throwOn_ == 0 || throwOn_ != message) return;
    throwOn_ = 0;
    throw std::runtime_error("falha armada");
  }

  static void throwKind(DRVPARAM kind) {
    if (kind == 1) throw 42;
    if (kind == 2) throw std::bad_alloc();
    throw std::runtime_error("falha de teste");
  }

  std::int32_t waitPolling(std::uint32_t milliseconds) {
    const std::uint32_t deadline = kx::platform::tickCount() + milliseconds;
    std::int32_t idleCalls = 0;
    while (!kx::platform::tickReached(kx::platform::tickCount(), deadline)) {
      if (callIdle()) ++idleCalls;
      kx::platform::sleepMs(tmod::kWaitPollMs);
    }
    return idleCalls;
  }

  std::int32_t traceCount_ = 0;
  std::string lastTrace_;
  std::int32_t loadCount_ = 0;
  std::string openKey_;
  std::uint32_t throwOn_ = 0;
  bool refuseOpen_ = false;
};

}  // namespace

KX_MODULE_ENTRY(TestModule)
