// The move a pack is making, kept beside the table while the pack runs: the
// record's number and where it goes, and what stood there before. A pack
// killed (or failing) part way through a move leaves the record twice, or
// a deleted record half overwritten and live again; the next writer to open
// the table takes that one move back, so every record is there exactly once.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

  // Notes that record `from`, whose first byte is `firstByte`, is about to
  // be written at `to`, over `displaced`.
  bool note(std::int32_t from, std::int32_t to, std::uint8_t firstByte,
            const std::vector<std::uint8_t>& displaced);
  // The pack is over: the journal goes.
  void finish();
  // The noted move may be half done: the journal stays for the next open.
  void leave();

  // A journal held by nobody (its pack was killed, or could not take a
  // failed move back): the move is taken back. 0, -7 when it cannot be, or
  // -4 when the table cannot be mended by this connection (read only).
  static int recover(Connection& c, const std::string& path);

 private:
  PackJournal(std::string path, KXHANDLE file) : path_(std::move(path)), file_(file) {}
  std::string path_;
  KXHANDLE file_;
};

}  // namespace kx::kxdb
