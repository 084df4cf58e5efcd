// The day state of a driver: its section of devstat.ini (PATH_STATE).
//
// Reads select the day-state file, read, and select the main setup file
// again. Writes put every key of one call into the file at once: the keys
// go into a copy of the file beside it, which then replaces it in one step,
// so a power cut leaves either the old state or the new one, never a lost
// or half-written file.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kx/fiscal/profile_section.h"

namespace kx::fiscal {

using DayValues = std::vector<std::pair<std::string, std::string>>;

void readDayState(const std::string& section,
                  const std::function<void(const ProfileSection&)>& read);

// True when the new state is in place.
bool writeDayState(const std::string& section, const DayValues& values);

}  // namespace kx::fiscal
