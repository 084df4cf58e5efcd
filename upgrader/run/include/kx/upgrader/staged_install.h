// Installing a set of files so that each is wholly old or wholly new, also
// after a crash: every new file is written beside its target under a name of
// its own first; a journal then lists the swaps; each target is moved aside
// and the new file moved in; the journal's removal is the commit, after which
// the old files go. A failure, or the next start after a crash, puts every
// old file back.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "kx/platform/file.h"
#include "kx/upgrader/folder_names.h"

namespace kx::upgrader {

class StagedInstall {
 public:
  // `folder` holds the targets (trailing backslash); `journal` is the path of
  // the journal file, in a folder that exists.
  StagedInstall(std::string folder, std::string journal);
  // Staged files that were never installed are deleted.
  ~StagedInstall();
  StagedInstall(const StagedInstall&) = delete;
  StagedInstall& operator=(const StagedInstall&) = delete;

  // Writes the new content of `name` (a bare file name, matched case-blind
  // to the file it replaces) beside its target:
  // `write` gets the open staging file and answers false on failure. The
  // file is flushed and given `time` as its last-write time.
  bool stage(const std::string& name, const kx::platform::CalendarTime& time,
             const std::function<bool(kx::platform::FileHandle)>& write);

  // Moves every staged file in; false, with every target as it was, when
  // one could not be.
  bool commit();

  // Puts back what an interrupted commit left: true when nothing is left to
  // put back (no journal, or the journal was carried out and removed).
  static bool recover(const std::string& journal);

 private:
  struct Swap {
    std::string target, staged, kept;
    bool existed = false;
  };
  static bool undo(const Swap& swap);
  bool writeJournal();

  std::string folder_, journal_;
  FolderNames names_;  // the folder's files before the install
  std::vector<Swap> swaps_;
};

}  // namespace kx::upgrader
