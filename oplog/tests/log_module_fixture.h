// A log module as the front-end sees it: a checkout folder holding copies of
// the staged kxaux32.dll and module, korvanix.ini written by the test, the
// module loaded and driven through DriverProc by the module host, a virtual
// clock, and a log folder and a second folder of the test's own.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/driverproc.h"
#include "kx/oplog/log_records.h"
#include "kx/oplog/record_fields.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/day_file_reader.h"
#include "kx/testing/module_host.h"
#include "kx/testing/temp_folder.h"
#include "kx/testing/virtual_clock.h"

namespace kx::oplog::testing {

using kx::testing::CheckoutFixture;
using kx::testing::CheckoutSetup;
using kx::testing::ModuleHost;
using kx::testing::TempFolder;
using kx::testing::VirtualClock;

inline constexpr kx::platform::CalendarTime kDecember17{2026, 12, 17, 10, 30, 15, 0, 4};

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
