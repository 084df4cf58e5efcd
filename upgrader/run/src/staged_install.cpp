/*
 * Replaces a set of installed files so that a crash can be undone. New contents are first written
 * under temporary names in the target folder; commit then records the planned swaps in a journal
 * and carries them out by renaming. While the journal exists the update counts as unfinished, and
 * deleting it is what makes the new version final. After a crash, recover reads the journal and
 * puts the old files back; it does not complete the update.
 */
#include "kx/upgrader/staged_install.h"

#include "kx/platform/fs.h"
#include "kx/upgrader/folders.h"

namespace kx::upgrader {
namespace {

namespace kp = kx::platform;

bool exists(const std::string& path) {
  const std::uint32_t attributes = kp::fileAttributes(path.c_str());
  return attributes != kp::kInvalidAttributes && (attributes & kp::kAttrDirectory) == 0;
}

// Keeps the separator: "C:\kx\j.txt" gives "C:\kx\", and a bare "j.txt" gives ".\".
std::string folderOf(const std::string& path) {
  const auto cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string(".\\") : path.substr(0, cut + 1);
}

// Last line of a journal. A swap line contains tabs, so it cannot be mistaken for this one.
constexpr char kEnd[] = "fim";

}  // namespace

StagedInstall::StagedInstall(std::string folder, std::string journal)
    : folder_(std::move(folder)), journal_(std::move(journal)), names_(folder_) {}

StagedInstall::~StagedInstall() {
  // commit empties the list when it succeeds, and also when an undo fails and the journal takes
  // over the files. Deleting them in that second case would destroy the old copies recover needs.
  for (const Swap& swap : swaps_) {
    kp::deleteFile(swap.staged.c_str());
    if (!swap.kept.empty()) kp::deleteFile(swap.kept.c_str());
  }
}

// Writes one new file beside its target without touching the target. commit takes each listed swap
// as fully written, so it is meant for a run in which the stage calls returned true.
bool StagedInstall::stage(const std::string& name, const kp::CalendarTime& time,
                          const std::function<bool(kp::FileHandle)>& write) {
  Swap swap;
  // An installed file is replaced, and put back, under the name it has, not
  // the package's spelling of it.
  const std::string* had = names_.find(name);
  swap.target = folder_ + (had != nullptr ? *had : name);
  swap.existed = had != nullptr || exists(swap.target);
  if (!kp::tempFileName(folder_.c_str(), "kxn", &swap.staged)) return false;
  // The name for the old file is taken now, so the swaps cannot fail for
  // want of one.
  if (swap.existed && !kp::tempFileName(folder_.c_str(), "kxo", &swap.kept)) {
    kp::deleteFile(swap.staged.c_str());
    return false;
  }
  // Listed before the writing starts, so that the destructor removes the temporary files if a
  // later step fails.
  swaps_.push_back(swap);
  const kp::FileHandle h = kp::openFile(swap.staged.c_str(), kp::kAccessWrite, kp::kShareNone,
                                        kp::Disposition::kTruncateExisting);
  if (h == kp::kInvalidFile) return false;
  // The time is set after the last write, since a later write would change it again.
  const bool ok = write(h) && kp::flushFile(h) && kp::setFileLastWriteTime(h, time);
  // closeFile comes first in the condition so that the handle is closed even when writing failed.
  return kp::closeFile(h) && ok;
}

// One line per swap: target, staged and kept names, each ended by a tab, then 1 if the target
// existed or 0 if not. A new file has an empty kept name, so two tabs stand together before the 0.
bool StagedInstall::writeJournal() {
  std::string text;
  for (const Swap& swap : swaps_) {
    text += swap.target + '\t' + swap.staged + '\t' + swap.kept + '\t' +
            (swap.existed ? "1" : "0") + "\r\n";
  }
  text += kEnd;
  text += "\r\n";
  // Written under a name of its own and moved in whole: a journal is either
  // complete or absent.
  std::string temporary;
  if (!kp::tempFileName(folderOf(journal_).c_str(), "kxj", &temporary)) return false;
  const kp::FileHandle h = kp::openFile(temporary.c_str(), kp::kAccessWrite, kp::kShareNone,
                                        kp::Disposition::kTruncateExisting);
  bool ok = h != kp::kInvalidFile;
  if (ok) {
    std::uint32_t done = 0;
    ok = kp::writeFile(h, text.data(), static_cast<std::uint32_t>(text.size()), &done) &&
         done == text.size() && kp::flushFile(h);
    ok = kp::closeFile(h) && ok;
  }
  // The rename and the folder flush must both be done before the first swap; otherwise a power cut
  // could leave moved files with no journal to explain them.
  ok = ok && kp::replaceFile(temporary.c_str(), journal_.c_str()) &&
       kp::flushDirectory(folderOf(journal_).c_str());
  if (!ok) kp::deleteFile(temporary.c_str());
  return ok;
}

// Works out from the files on disk how far a swap got, so it serves a failed commit and a restart
// alike. It can be repeated: a swap already undone has neither staged nor kept file and counts as
// success.
bool StagedInstall::undo(const Swap& swap) {
  if (exists(swap.staged)) {
    // Not moved in yet; the old file may already be aside.
    if (swap.existed && !exists(swap.target) &&
        !kp::replaceFile(swap.kept.c_str(), swap.target.c_str())) {
      return false;
    }
    // The target is in place here, so a kept file still present is just the reserved name and
    // holds no old contents.
    if (swap.existed && exists(swap.kept)) kp::deleteFile(swap.kept.c_str());
    kp::deleteFile(swap.staged.c_str());
    return true;
  }
  // The staged file is gone, so the new one was moved in. The old copy is renamed over it, or,
  // where there was no old file, the new one is deleted.
  if (swap.existed) {
    return !exists(swap.kept) || kp::replaceFile(swap.kept.c_str(), swap.target.c_str());
  }
  return !exists(swap.target) || kp::deleteFile(swap.target.c_str());
}

bool StagedInstall::commit() {
  if (swaps_.empty()) return true;
  if (!writeJournal()) return false;
  std::size_t done = 0;
  bool ok = true;
  for (; done < swaps_.size() && ok; ++done) {
    const Swap& swap = swaps_[done];
    // Two renames per file: the old one aside, then the new one in. A crash between them leaves no
    // target, which undo recognises by the staged file still being there.
    if (swap.existed && !kp::replaceFile(swap.target.c_str(), swap.kept.c_str())) {
      ok = false;
      break;
    }
    if (!kp::replaceFile(swap.staged.c_str(), swap.target.c_str())) {
      ok = false;
      break;
    }
  }
  if (!ok) {
    bool undone = true;
    // Goes backwards because a name staged twice has two kept files: the second holds the first
    // new version and the first holds the original, which must be restored last. undo stands
    // before && so that one failure does not stop the rest.
    for (std::size_t i = swaps_.size(); i-- > 0;) undone = undo(swaps_[i]) && undone;
    // A journal left behind is carried out at the next start.
    if (undone) {
      kp::deleteFile(journal_.c_str());
    } else {
      swaps_.clear();  // the files are the journal's now
    }
    return false;
  }
  kp::flushDirectory(folder_.c_str());
  // The kept files are deleted after the journal, not before: with the journal still present, undo
  // would take a missing kept file for a swap already put back.
  if (!kp::deleteFile(journal_.c_str())) return false;
  kp::flushDirectory(folderOf(journal_).c_str());
  // An old program still running stays until the system lets it go.
  for (const Swap& swap : swaps_) {
    if (!swap.kept.empty()) kp::deleteFile(swap.kept.c_str());
  }
  swaps_.clear();
  return true;
}

// True means nothing is left to repair, which includes having no journal at all. An unreadable or
// incomplete journal gives false before a single file is touched.
bool StagedInstall::recover(const std::string& journal) {
  std::string text;
  if (!exists(journal)) return true;
  if (!readWholeFile(journal, &text)) return false;
  std::vector<Swap> swaps;
  bool complete = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) break;
    const std::string line = text.substr(at, end - at);
    at = end + 2;
    if (line == kEnd) {
      complete = true;
      break;
    }
    Swap swap;
    std::string* fields[] = {&swap.target, &swap.staged, &swap.kept};
    std::size_t from = 0;
    for (std::string* field : fields) {
      const std::size_t tab = line.find('\t', from);
      if (tab == std::string::npos) return false;
      *field = line.substr(from, tab - from);
      from = tab + 1;
    }
    swap.existed = line.substr(from) == "1";
    swaps.push_back(swap);
  }
  if (!complete) return false;
  bool undone = true;
  for (std::size_t i = swaps.size(); i-- > 0;) undone = undo(swaps[i]) && undone;
  // The journal stays if an undo failed, so a later call can try the remaining swaps again.
  return undone && kp::deleteFile(journal.c_str());
}

}  // namespace kx::upgrader
