// oploggen's side of the log object: the generic layout, never encoded,
// mirrored or checked.
#pragma once
#include "log_format.h"
#include "log_settings.h"

namespace kx::oplog::genlog {

class GenFormat final : public LogFormat {
 public:
  explicit GenFormat(const LogSettings& settings) : settings_(settings) {}

  const char* tag() const override { return "OLGN"; }
  REGDATA workingDate(const std::uint8_t* dateBytes) const override;
  FormatResult format(REGLOG& record, std::uint32_t fileSize, AppendBuffer& out) override;

 private:
  const LogSettings& settings_;
};

}  // namespace kx::oplog::genlog
