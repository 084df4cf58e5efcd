// oplogbo's side of the log object: the store back-office layout, never
// encoded or checked.
#pragma once
#include "log_format.h"
#include "log_settings.h"

namespace kx::oplog::bolog {

class BoFormat final : public LogFormat {
 public:
  explicit BoFormat(const LogSettings& settings) : settings_(settings) {}

  const char* tag() const override { return "OLBO"; }
  REGDATA workingDate(const std::uint8_t* dateBytes) const override;
  FormatResult format(REGLOG& record, std::uint32_t fileSize, AppendBuffer& out) override;
  // The object keeps its folder texts in 128-byte fields.
  std::size_t folderTextLimit() const override { return 127; }

 private:
  const LogSettings& settings_;
};

}  // namespace kx::oplog::bolog
