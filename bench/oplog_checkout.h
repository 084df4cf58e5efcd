// A checkout for a log module run in process: the setup file with the
// module's settings, a log folder, a second folder, and the module opened on
// driver id 1, its day file of today maybe already holding lines.
#pragma once
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "kx/kxaux/profile.h"
#include "kx/module_entry.h"
#include "kx/oplog/log_records.h"
#include "kx/oplog/record_fields.h"
#include "kx/platform/clock.h"
#include "kx/testing/temp_folder.h"

namespace kx::bench {

inline std::unique_ptr<REGLOG> oplogSaleRecord() {
  auto r = std::make_unique<REGLOG>();
  std::memset(r.get(), 0, sizeof *r);
  kx::oplog::setRecordInt(*r, 0, 2);
  kx::oplog::setRecordText(*r, 61, "7891234", 17);
  kx::oplog::setRecordText(*r, 112, "42", 17);
  kx::oplog::setRecordDouble(*r, 204, 19.99);
  return r;
}

class LogCheckout {
 public:
  // `settings` are the lines of the module's `section`; `existingLines`
  // copies of `line` are in today's day file before the module opens it.
  LogCheckout(std::unique_ptr<kx::module::Module> module, const char* section,
              const std::string& settings, std::size_t existingLines = 0,
              const std::string& line = "")
      : module_(std::move(module)) {
    setup_.write("korvanix.ini", "[" + std::string(section) + "]\r\n" + settings);
    KXAUX_SetPath(PATH_SETUP, setup_.windows().c_str());
    char name[40];
    const kx::platform::CalendarTime now = kx::platform::localTime();
    std::snprintf(name, sizeof name, "%02u%02u%02u00.log", now.year % 100u, now.month + 0u,
                  now.day + 0u);
    dayFile_ = logs_.nativePath(std::string("caixa001/") + name);
    copy_ = second_.nativePath(std::string("caixa001/") + name);
    if (existingLines > 0) {
      logs_.makeFolder("caixa001");
      std::string lines;
      lines.reserve(existingLines * line.size());
      for (std::size_t i = 0; i < existingLines; ++i) lines += line;
      logs_.write(std::string("caixa001/") + name, lines);
    }
    module_->serve({1, DM_LOAD, 1, 0});
    const std::string logFolder = logs_.windows();
    const std::string secondFolder = second_.windows();
    ABRELOG block{};
    block.LogFolder = logFolder.c_str();
    block.TransferFolder = secondFolder.c_str();
    block.Register = 1;
    ok_ = module_->serve({1, DrvLOG_Abre, reinterpret_cast<DRVPARAM>(&block), 0}) == 0;
  }
  bool ok() const { return ok_; }
  std::int32_t send(std::uint32_t message, const void* block = nullptr) {
    return module_->serve({1, message, reinterpret_cast<DRVPARAM>(block), 0});
  }
  std::uintmax_t dayFileSize() const { return std::filesystem::file_size(dayFile_); }
  std::uintmax_t copySize() const {
    std::error_code e;
    const auto n = std::filesystem::file_size(copy_, e);
    return e ? 0 : n;
  }

 private:
  kx::testing::TempFolder setup_, logs_, second_;
  std::string dayFile_, copy_;
  std::unique_ptr<kx::module::Module> module_;
  bool ok_ = false;
};

}  // namespace kx::bench
