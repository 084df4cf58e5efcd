// Trace lines of the store-server client. A module points them at its trace
// log (with its own tag) once; until then, and with a null sink, nothing is
// formatted at all.
#pragma once
#include <cstdint>

using StoreTraceSink = void (*)(const char* tag, const char* text);

void StoreSetTrace(const char* tag, StoreTraceSink sink);
bool StoreTraceEnabled();
// One formatted line to the sink (printf rules).
void StoreTracePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A traced step: "Start <name> tam=<size>" now, "Stop  <ms>" when it ends,
// indented three blanks per nesting level.
class StoreTraceStep {
 public:
  StoreTraceStep(const char* name, std::int32_t size);
  StoreTraceStep(const char* name, std::int32_t number, std::int32_t size);  // "name number"
  // A whole exchange: "Start ExecutaComando <command>".
  static StoreTraceStep Command(std::int32_t command) { return StoreTraceStep(command); }
  ~StoreTraceStep();
  StoreTraceStep(const StoreTraceStep&) = delete;
  StoreTraceStep& operator=(const StoreTraceStep&) = delete;

 private:
  explicit StoreTraceStep(std::int32_t command);
  void Start(const char* label);
  bool active_ = false;
  std::uint32_t started_ = 0;
};

// The current nesting depth (module-wide).
int StoreTraceDepth();
