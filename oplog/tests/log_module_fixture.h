// A log module as the front-end sees it: a checkout folder holding copies of
// the staged kxaux32.dll and module, korvanix.ini written by the test, the
// module loaded and driven through DriverProc by the module host, a virtual
// clock, and a log folder and a second folder of the test's own.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kx/driverproc.h"
#include "kx/oplog/log_records.h"
#include "kx/oplog/record_fields.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/day_file_reader.h"
#include "kx/testing/dialog_script.h"
#include "kx/testing/file_faults.h"
#include "kx/testing/module_host.h"
#include "kx/testing/temp_folder.h"
#include "kx/testing/virtual_clock.h"
#include "record_filler.h"

namespace kx::oplog::testing {

using kx::testing::CheckoutFixture;
using kx::testing::CheckoutSetup;
using kx::testing::ModuleHost;
using kx::testing::TempFolder;
using kx::testing::VirtualClock;

inline constexpr kx::platform::CalendarTime kDecember17{2026, 12, 17, 10, 30, 15, 0, 4};

// Register 1's day file of the virtual clock's day, below the log folder.
inline const std::string kTodaysLog = "caixa001/26121700.log";

// How a module reads the working date in the open block.
enum class DateBytes {
  kYearMonthDay,  // year in the 32 bits at 16, month at 20, day at 21
  kRegdata,       // a REGDATA at 16
};

struct OpenArgs {
  std::string logFolder;
  std::string transferFolder;
  std::uint32_t registerNumber = 1;
  std::uint32_t secondNumber = 7;
  REGDATA workingDate{};  // year 0: today
  DateBytes dateBytes = DateBytes::kYearMonthDay;
};

// Puts `date` into a block's date bytes as the module reads them.
inline void setBlockDate(ABRELOG& block, const REGDATA& date, DateBytes how) {
  if (how == DateBytes::kRegdata) {
    block.Year = date.year | std::uint32_t{date.month} << 16 | std::uint32_t{date.day} << 24;
    block.Month = block.Day = 0;
  } else {
    block.Year = date.year;
    block.Month = date.month;
    block.Day = date.day;
  }
}

inline ABRELOG openBlock(const OpenArgs& a) {
  ABRELOG block{};
  block.LogFolder = a.logFolder.c_str();
  block.TransferFolder = a.transferFolder.empty() ? nullptr : a.transferFolder.c_str();
  block.Register = a.registerNumber;
  block.SecondNumber = a.secondNumber;
  setBlockDate(block, a.workingDate, a.dateBytes);
  return block;
}

// A sale line's record: type 2 with a code and an amount.
inline std::unique_ptr<REGLOG> saleRecord(int number, const char* code = "123") {
  auto r = std::make_unique<REGLOG>();
  std::memset(r.get(), 0, sizeof *r);
  setRecordInt(*r, 0, 2);
  setRecordInt(*r, 4, number);
  setRecordText(*r, 61, code, 17);
  setRecordText(*r, 112, "42", 17);
  setRecordDouble(*r, 204, 9.99);
  return r;
}

inline std::unique_ptr<REGLOG> recordOfType(int type) {
  auto r = std::make_unique<REGLOG>();
  std::memset(r.get(), 0, sizeof *r);
  setRecordInt(*r, 0, type);
  return r;
}

inline DRVPARAM param(const void* block) { return reinterpret_cast<DRVPARAM>(block); }

// A record type given to the module and the lines it writes for it: each
// line's written type and its body.
struct Golden {
  int given;
  std::vector<std::pair<const char*, std::string>> lines;
};

// `line` filled with zeros up to `length`.
inline std::string zeroFilled(std::string line, std::size_t length) {
  if (line.size() < length) line.append(length - line.size(), '0');
  return line;
}

// The module under test: its file, its settings section and how it reads dates.
struct LogModuleKind {
  const char* file;
  const char* section;
  DateBytes dateBytes;
};

inline constexpr LogModuleKind kStdModule{"oplogstd.d32", "LogTerminal01",
                                          DateBytes::kYearMonthDay};
inline constexpr LogModuleKind kGenModule{"oploggen.d32", "LogTerminal", DateBytes::kRegdata};
inline constexpr LogModuleKind kBoModule{"oplogbo.d32", "LogTerminalKXLOJA", DateBytes::kRegdata};

class LogModuleTest : public ::testing::Test {
 protected:
  explicit LogModuleTest(const LogModuleKind& kind)
      : kind_(kind), checkout_{CheckoutSetup{.stagedFiles = {kind.file}}} {}

  // korvanix.ini's text for these settings of the module's section.
  std::string setupText(const std::string& settings) const {
    return "[" + std::string(kind_.section) + "]\r\n" + settings;
  }
  // Loads the module with these settings (korvanix.ini's text).
  void start(const std::string& settings = "") {
    module_.reset();
    checkout_.writeFile("korvanix.ini", setupText(settings));
    module_ = std::make_unique<ModuleHost>(checkout_.path(kind_.file));
    ASSERT_TRUE(module_->loaded()) << module_->error();
    ASSERT_TRUE(module_->start("Log"));
  }
  void TearDown() override { module_.reset(); }

  std::int32_t send(std::uint32_t id, std::uint32_t message, DRVPARAM p1 = 0) {
    module_->setDriverId(id);
    return module_->send(message, p1, 0);
  }
  std::int32_t open(std::uint32_t id, const OpenArgs& args) {
    const ABRELOG block = openBlock(args);
    return send(id, DrvLOG_Abre, param(&block));
  }
  std::int32_t open(std::uint32_t id = 1) { return open(id, defaults()); }
  OpenArgs defaults() const {
    OpenArgs a;
    a.dateBytes = kind_.dateBytes;
    a.logFolder = logs_.windows();
    a.transferFolder = second_.windows();
    return a;
  }
  std::int32_t write(std::uint32_t id, REGLOG& record) {
    return send(id, DrvLOG_Grava, param(&record));
  }
  std::int32_t writeSale(std::uint32_t id = 1, int number = 1) {
    auto r = saleRecord(number);
    return write(id, *r);
  }
  ESTADOLOG state(std::uint32_t id = 1) {
    ESTADOLOG s{};
    EXPECT_EQ(send(id, DrvLOG_Estado, param(&s)), 0);
    return s;
  }

  // A day file's name below the log or second folder, e.g.
  // dayFileName("caixa001", "261217").
  static std::string dayFileName(const std::string& folder, const std::string& date,
                                 const char* extension = ".log") {
    return folder + "/" + date + "00" + extension;
  }
  // The same file's native path under the log folder or the second folder.
  std::string logFile(const std::string& folder, const std::string& date,
                      const char* extension = ".log") const {
    return logs_.nativePath(dayFileName(folder, date, extension));
  }
  std::string secondFile(const std::string& folder, const std::string& date,
                         const char* extension = ".log") const {
    return second_.nativePath(dayFileName(folder, date, extension));
  }
  static kx::testing::DayFileContents linesOf(const std::string& nativePath) {
    return kx::testing::readDayFile(nativePath);
  }

  // Dialog 1 through DM_CONFIGURE: it shows `title` and each box of `shown`
  // as ticked or not; clicking the boxes of `clicks` and Ok answers 1, and
  // korvanix.ini then holds each of `stored`.
  void expectDialogStores(const std::string& title,
                          const std::vector<std::pair<std::int32_t, bool>>& shown,
                          const std::vector<std::int32_t>& clicks,
                          const std::vector<std::string>& stored) {
    kx::testing::DialogScript script;
    script.on(1, [&](kx::testing::ScriptedDialog& d) {
      EXPECT_EQ(d.title(), title);
      for (const auto& [box, ticked] : shown) EXPECT_EQ(d.checked(box), ticked) << "box " << box;
      for (const std::int32_t box : clicks) d.click(box);
      d.click(kx::platform::kIdOk);
    });
    EXPECT_EQ(send(1, DM_CONFIGURE, 0x00120034), 1);
    const std::string ini = checkout_.readFile("korvanix.ini");
    for (const std::string& line : stored) {
      EXPECT_NE(ini.find(line), std::string::npos) << ini;
    }
  }

  // The messages every log module answers alike: Abre without a block, a
  // message for an id with no log, then an opening over a day file no check
  // would pass (never checked here), one sale, Flush, Valida and a number
  // the set does not define.
  void expectTheCommonMessages() {
    EXPECT_EQ(send(1, DrvLOG_Abre, 0), -12);
    EXPECT_EQ(send(1, DrvLOG_Flush), -1) << "no log for the id";
    logs_.makeFolder("caixa001");
    logs_.write(kTodaysLog, "junk\r\n");
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(writeSale(), 0);
    EXPECT_EQ(send(1, DrvLOG_Flush), 0);
    EXPECT_EQ(send(1, DrvLOG_Valida), 0);
    EXPECT_EQ(send(1, 0x1FF), 0);
  }
  // Transfere copies today's day file to the second folder; `t` gets the
  // state it answers.
  void expectTransfer(ESTADOLOG& t) {
    t = ESTADOLOG{};
    ASSERT_EQ(send(1, DrvLOG_Transfere, param(&t)), 0);
    EXPECT_EQ(second_.read(kTodaysLog), logs_.read(kTodaysLog));
  }

  // Writes a record of each golden's type, filled so every field shows its
  // offset, and adds the lines it should write to `want`, as `line` makes
  // them from the written type, the body and the line's number in the day.
  // `check` looks at each record after the write, beside the one it was.
  using GoldenLine =
      std::function<std::string(const char* type, const std::string& body, std::size_t lineNumber)>;
  using RecordCheck = std::function<void(const REGLOG& written, const REGLOG& given)>;
  void writeGoldens(std::span<const Golden> goldens, std::vector<std::string>& want,
                    const GoldenLine& line, const RecordCheck& check = {}) {
    for (const Golden& g : goldens) {
      REGLOG record;
      fillTraceable(record, g.given);
      const REGLOG given = record;
      ASSERT_EQ(write(1, record), 0) << "type " << g.given;
      EXPECT_EQ(record.Type, g.given) << "the given type is put back";
      if (check) check(record, given);
      for (const auto& [type, body] : g.lines) want.push_back(line(type, body, want.size() + 1));
    }
  }
  // `day` holds the lines `want`, in their order, and no others.
  static void expectLines(const kx::testing::DayFileContents& day,
                          const std::vector<std::string>& want) {
    ASSERT_TRUE(day.ok()) << day.error;
    ASSERT_EQ(day.lines.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(day.lines[i].text, want[i]) << "line " << i + 1;
    }
  }
  // Records of these types, filled traceably, are taken and keep their type
  // but write no line; `check` looks at each after the write.
  void expectNoLinesFor(std::initializer_list<int> types,
                        const std::function<void(const REGLOG&)>& check) {
    for (const int type : types) {
      REGLOG record;
      fillTraceable(record, type);
      EXPECT_EQ(write(1, record), 0) << "type " << type;
      EXPECT_EQ(record.Type, type);
      check(record);
    }
    EXPECT_TRUE(linesOf(logFile("caixa001", "261217")).lines.empty());
  }
  // A write of `record` that stops after each of `moved` bytes is refused
  // and leaves today's day file as it was; `check` looks at the record
  // after each.
  void expectTornWritesRefused(REGLOG& record, std::initializer_list<std::uint32_t> moved,
                               const std::function<void()>& check) {
    const std::string before = logs_.read(kTodaysLog);
    for (const std::uint32_t bytes : moved) {
      SCOPED_TRACE("write stops after " + std::to_string(bytes) + " bytes");
      kx::testing::FileFaults faults;
      faults.failWrites(1, bytes);
      EXPECT_EQ(write(1, record), -1);
      EXPECT_EQ(faults.failedWrites(), 1);
      check();
      EXPECT_EQ(logs_.read(kTodaysLog), before);
    }
  }

  const LogModuleKind kind_;
  VirtualClock clock_{1000, kDecember17};
  CheckoutFixture checkout_;
  TempFolder logs_;
  TempFolder second_;
  std::unique_ptr<ModuleHost> module_;
};

class OplogStdTest : public LogModuleTest {
 protected:
  OplogStdTest() : LogModuleTest(kStdModule) {}
};

class OplogGenTest : public LogModuleTest {
 protected:
  OplogGenTest() : LogModuleTest(kGenModule) {}
};

class OplogBoTest : public LogModuleTest {
 protected:
  OplogBoTest() : LogModuleTest(kBoModule) {}
};

}  // namespace kx::oplog::testing
