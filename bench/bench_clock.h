// The processor time a benchmark compares against line time.
#pragma once
#include <ctime>

// Seconds of processor time used by the whole process so far.
inline double processSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
