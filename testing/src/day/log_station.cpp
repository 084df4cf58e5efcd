/*
 * Drives the log module and checks that what it wrote can be found again on disk. A station is
 * started once, records are written through it, and each success is noted with its type, byte
 * position and day file. Validation asks the module to check its own file, while readBack opens
 * the day files independently and compares them with those notes. The station remembers whether
 * the module is started and the log open, so that its destructor undoes just what is still
 * pending.
 */
#include "kx/testing/day/log_station.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "kx/oplog/record_fields.h"
#include "kx/testing/day/log_lines.h"

namespace kx::testing::day {

LogStation::~LogStation() {
  // The log is closed before the module is finished, because closing still needs to send a
  // message. A failure here has nowhere to be reported and is dropped.
  if (open_) close();
  if (started_) host_.finish();
}

Outcome LogStation::start(const std::string& logFolder, std::uint32_t registerNumber) {
  if (!host_.loaded()) return Outcome::failed(host_.error());
  if (!host_.start("Log")) return Outcome::failed("DM_LOAD/DM_OPEN Log refused");
  // Set before the log is opened, so the destructor finishes the module even if DrvLOG_Abre fails.
  started_ = true;
  folder_ = logFolder;
  register_ = registerNumber;
  ABRELOG block{};
  // Points into the member and not the parameter, so the address remains good after start returns.
  // The member must not be changed while the module may still use it.
  block.LogFolder = folder_.c_str();
  block.Register = registerNumber;
  const std::int32_t answer = host_.send(DrvLOG_Abre, param(&block));
  if (answer != 0) {
    return Outcome::failed("DrvLOG_Abre answered " + std::to_string(answer) + " on " + folder_);
  }
  open_ = true;
  return Outcome::passed("0 (register " + std::to_string(registerNumber) + " in " + folder_ + ")");
}

// The record is not const because the module fills in its position and date, which are read back
// below once the answer is known to be 0.
Outcome LogStation::write(const std::string& label, REGLOG& record) {
  const std::int32_t answer = host_.send(DrvLOG_Grava, param(&record));
  if (answer != 0) {
    return Outcome::failed("DrvLOG_Grava of \"" + label + "\" (type " +
                           std::to_string(record.Type) + ") answered " + std::to_string(answer));
  }
  // The module names the day file by the working date, today's here, which
  // it also wrote into the record.
  char dayFile[64];
  // Register 7 on 5 March 2024 gives "caixa007/24030500.log". The remainders keep each part to its
  // width, so register 1234 uses folder caixa234.
  std::snprintf(dayFile, sizeof dayFile, "caixa%03u/%02d%02d%02d00.log", register_ % 1000,
                record.Year % 100, record.Month % 100, record.Day % 100);
  written_.push_back(
      WrittenRecord{label, record.Type, static_cast<std::uint32_t>(record.Position), dayFile});
  return Outcome::passed("log 0 (type " + std::to_string(record.Type) + " at byte " +
                         std::to_string(record.Position) + ")");
}

Outcome LogStation::validate() {
  // The flush comes first and must answer 0; after a failed flush the validation is not asked for.
  if (const std::int32_t answer = host_.send(DrvLOG_Flush); answer != 0) {
    return Outcome::failed("DrvLOG_Flush answered " + std::to_string(answer) +
                           " (a record in the day file does not check out)");
  }
  const std::int32_t answer = host_.send(DrvLOG_Valida);
  // Success is 1 here, unlike the other messages, where it is 0.
  if (answer != 1) {
    return Outcome::failed("DrvLOG_Valida answered " + std::to_string(answer) +
                           (answer == 0 ? " (no opening record)" : " (an invalid record)"));
  }
  return Outcome::passed("flush 0, valida 1 (every record checks out, the opening is there)");
}

Outcome LogStation::close() {
  // Cleared before the message is sent, so the destructor does not try a second time when closing
  // fails.
  open_ = false;
  const std::int32_t answer = host_.send(DrvLOG_Fecha);
  if (answer != 0) return Outcome::failed("DrvLOG_Fecha answered " + std::to_string(answer));
  return Outcome::passed("0");
}

REGLOG logRecord(std::int32_t type) {
  REGLOG record;
  // Clears the padding too, so that no leftover memory reaches the module. The type must be set
  // after this.
  std::memset(&record, 0, sizeof record);
  kx::oplog::setRecordInt(record, 0, type);
  return record;
}

// Works in two passes: the first loads the day files, the second looks up each record. The first
// problem ends the check. An empty list passes with "0 lines".
Outcome readBack(const std::string& logFolder, const std::vector<WrittenRecord>& written) {
  std::map<std::string, LogLines> files;
  for (const WrittenRecord& record : written) {
    // Many records share a day file, so each file is read and parsed once and kept under its name.
    if (files.count(record.dayFile) != 0) continue;
    std::ifstream in(logFolder + record.dayFile, std::ios::binary);
    if (!in) return Outcome::failed("no day file " + logFolder + record.dayFile);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    LogLines lines = readLogLines(bytes);
    if (!lines.error.empty()) {
      return Outcome::failed(logFolder + record.dayFile + ": " + lines.error);
    }
    files.emplace(record.dayFile, std::move(lines));
  }
  Outcome outcome = Outcome::passed(std::to_string(written.size()) + " lines");
  for (const WrittenRecord& record : written) {
    const LogLines& lines = files.at(record.dayFile);
    const LogLine* found = nullptr;
    for (const LogLine& line : lines.lines) {
      // The match is on the exact start byte. A position inside a line finds nothing and is
      // reported as a missing line.
      if (line.position == record.position) found = &line;
    }
    if (found == nullptr) {
      return Outcome::failed("the line of \"" + record.label + "\" is not at byte " +
                             std::to_string(record.position) + " of " + record.dayFile);
    }
    char type[12];
    // The line starts with the type in two digits: type 5 is looked for as "05", and type 105 as
    // "05" too.
    std::snprintf(type, sizeof type, "%02d", record.type % 100);
    if (found->text.compare(0, 2, type) != 0) {
      return Outcome::failed("the line of \"" + record.label + "\" at byte " +
                             std::to_string(record.position) + " is not of type " + type + ": " +
                             found->text);
    }
    // Adds three details for each record: its label, the decoded text and the description made
    // from that text.
    outcome.detail(record.label + (found->scrambled ? " (stored scrambled)" : "") + ":");
    outcome.detail("  " + found->text);
    outcome.detail("  " + describeLogLine(found->text));
  }
  return outcome;
}

}  // namespace kx::testing::day
