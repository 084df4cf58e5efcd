// A set of files replaced together. The temporary copies are complete and
// flushed before a list of (temporary, target) pairs is written beside the
// targets; the replacements follow and the list goes. Whoever opens the
// table next and finds a list finishes the replacements it names, so a copy
// cut between two replacements never leaves a table beside indexes of
// another generation.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace kx::kxdb {

using Replacements = std::vector<std::pair<std::string, std::string>>;

// The list of a table path ("<folder>\<name>.cpl").
std::string commitListFor(const std::string& tablePath);

// Writes the list, replaces every target, removes the list. False when the
// list cannot be written (nothing replaced) or a replacement fails (the list
// stays for the next open to finish).
bool commitReplacements(const std::string& listPath, const Replacements& replacements);

// Whether a list is one a copy of the table at `tablePath` writes: the
// table's own file first, then files of its indexes, all in the table's
// folder, each named once, each replaced by its own temporary copy
// (the target's name and ".$$$").
bool namesOwnFiles(const Replacements& replacements, const std::string& tablePath);

// Finishes a list left behind for the table at `tablePath`, if any. A list
// that is not the table's own (namesOwnFiles) is acted on in no way: a
// trace line says so, and it goes only when `mayRemove`. False when a list
// of the table's cannot be finished.
bool rollForward(const std::string& listPath, const std::string& tablePath, bool mayRemove);

}  // namespace kx::kxdb
