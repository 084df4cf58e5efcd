// oplogstd's side of the log object: its line layout, scrambled lines when
// Criptografar is on, and the check of its day files.
#pragma once
#include "log_format.h"
#include "record_codec.h"
#include "std_line_format.h"
#include "std_settings.h"

namespace kx::oplog::stdlog {

class StdFormat final : public LogFormat {
 public:
  explicit StdFormat(const LogSettings& settings) : settings_(settings) {}

  const char* tag() const override { return "OLSD"; }
  REGDATA workingDate(const std::uint8_t* dateBytes) const override;
  FormatResult format(REGLOG& record, std::uint32_t fileSize, AppendBuffer& out) override;
  bool validates() const override { return true; }

 private:
  const LogSettings& settings_;
  char line_[kLineBuffer];
  CodecWork codec_;
};

}  // namespace kx::oplog::stdlog
