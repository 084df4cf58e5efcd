#include "kx/storeaccess/trace.h"

#include <cstdarg>
#include <cstdio>

#include "kx/platform/clock.h"

namespace {
StoreTraceSink traceSink = nullptr;
char traceTag[16] = "";
int traceDepth = 0;
}  // namespace

void StoreSetTrace(const char* tag, StoreTraceSink sink) {
  std::snprintf(traceTag, sizeof traceTag, "%s", tag != nullptr ? tag : "");
  traceSink = sink;
}

bool StoreTraceEnabled() { return traceSink != nullptr; }

void StoreTracePrintf(const char* format, ...) {
  if (traceSink == nullptr) return;
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  traceSink(traceTag, line);
}

int StoreTraceDepth() { return traceDepth; }

StoreTraceStep::StoreTraceStep(const char* name, std::int32_t size) {
  if (traceSink == nullptr) return;
  char label[96];
  std::snprintf(label, sizeof label, "%s tam=%d", name, size);
  Start(label);
}

StoreTraceStep::StoreTraceStep(const char* name, std::int32_t number, std::int32_t size) {
  if (traceSink == nullptr) return;
  char label[96];
  std::snprintf(label, sizeof label, "%s %d tam=%d", name, number, size);
  Start(label);
}

StoreTraceStep::StoreTraceStep(std::int32_t command) {
  if (traceSink == nullptr) return;
  char label[64];
  std::snprintf(label, sizeof label, "ExecutaComando %d", command);
  Start(label);
}

void StoreTraceStep::Start(const char* label) {
  active_ = true;
  started_ = kx::platform::tickCount();
  StoreTracePrintf("%*sStart %s", traceDepth * 3, "", label);
  ++traceDepth;
}

StoreTraceStep::~StoreTraceStep() {
  if (!active_) return;
  if (traceDepth > 0) --traceDepth;
  const auto elapsed =
      static_cast<unsigned long>(kx::platform::tickDiff(kx::platform::tickCount(), started_));
  StoreTracePrintf("%*sStop  %lu", traceDepth * 3, "", elapsed);
}
