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
  if (traceSink != nullptr) Start(name, size);
}

StoreTraceStep::StoreTraceStep(const char* name, std::int32_t number, std::int32_t size) {
  if (traceSink == nullptr) return;
  char text[64];
  std::snprintf(text, sizeof text, "%s %d", name, number);
  Start(text, size);
}

void StoreTraceStep::Start(const char* name, std::int32_t size) {
  active_ = true;
  started_ = kx::platform::tickCount();
  StoreTracePrintf("%*sStart %s tam=%d", traceDepth * 3, "", name, size);
  ++traceDepth;
}

StoreTraceStep::~StoreTraceStep() {
  if (!active_) return;
  if (traceDepth > 0) --traceDepth;
  const auto elapsed =
      static_cast<unsigned long>(kx::platform::tickDiff(kx::platform::tickCount(), started_));
  StoreTracePrintf("%*sStop  %lu", traceDepth * 3, "", elapsed);
}
