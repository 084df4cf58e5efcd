// The move a pack is making, kept beside the table while the pack runs: a
// pack killed between writing a record at its new place and marking its old
// copy deleted leaves the record twice, and the next writer to open the
// table finishes that one move, so every record is there exactly once.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "connection.h"

namespace kx::kxdb {

class PackJournal {
 public:
  // "<folder>\<name>.pkj" of a table path.
  static std::string pathFor(const std::string& tablePath);
  // Creates and holds the journal; null when it cannot.
  static std::unique_ptr<PackJournal> begin(const std::string& path);
  ~PackJournal();
  PackJournal(const PackJournal&) = delete;
  PackJournal& operator=(const PackJournal&) = delete;

  // Notes that record `from` is about to be written at `to`.
  bool note(std::int32_t from, std::int32_t to);
  // The pack is over: the journal goes.
  void finish();
  // The noted move may be half done: the journal stays for the next open.
  void leave();

  // A journal held by nobody (its pack was killed): marks the moved
  // record's old copy deleted when the move reached its new place. 0, or -4
  // when the table cannot be mended by this connection (read only).
  static int recover(Connection& c, const std::string& path);

 private:
  PackJournal(std::string path, KXHANDLE file) : path_(std::move(path)), file_(file) {}
  std::string path_;
  KXHANDLE file_;
};

}  // namespace kx::kxdb
