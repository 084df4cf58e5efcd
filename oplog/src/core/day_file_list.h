// The day files of a register folder, by the date their names begin with.
#pragma once
#include <string>
#include <vector>

#include "kx/kxaux/dates.h"

namespace kx::oplog {

struct DayFile {
  REGDATA date;
  std::string name;  // without the folder
};

// The files "<folder>*<extension>" whose names begin with a date, oldest
// first; of several files with one date, the first the folder lists.
std::vector<DayFile> listDayFiles(const char* folder, const char* extension);

}  // namespace kx::oplog
