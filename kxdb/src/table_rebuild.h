// Index maintenance shared by the exports: the crash marker before a change,
// undoing entries, and rebuilding index files from the table.
#pragma once
#include <vector>

#include "connection.h"
#include "crash_marker.h"

namespace kx::kxdb {

std::vector<MarkedIndex> attachedIndexes(const Connection& c);

// Holds the marker with exactly `indexes` listed; false when it cannot be
// written.
bool markIndexes(Connection& c, const std::vector<MarkedIndex>& indexes);

// Makes sure a held marker lists the attached indexes before one changes:
// -7 when it cannot be written (nothing has changed then).
int markBeforeChange(Connection& c);

// Recreates the listed index files and fills them from the live records.
int rebuildIndexes(Connection& c, const std::vector<MarkedIndex>& indexes);

}  // namespace kx::kxdb
