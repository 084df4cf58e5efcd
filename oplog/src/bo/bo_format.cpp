#include "bo_format.h"

#include "bo_layouts.h"
#include "bo_settings.h"
#include "fixed_line.h"
#include "kx/kxaux/numbers.h"
#include "kx/oplog/record_fields.h"

namespace kx::oplog::bolog {
namespace {

// A line and its CR LF: the counter is the day file's size over this.
constexpr std::uint32_t kLineStride = kLineLength + 2;
constexpr std::int32_t kOpeningMark = 200;  // what an opening record leaves at 576

// The sale's amount net of the quantity's discount and addition.
void netSaleAmount(REGLOG& work) {
  const double quantity = static_cast<double>(static_cast<std::uint32_t>(recordInt(work, 144)));
  const double net = recordDouble(work, 220) - quantity * recordDouble(work, 236) +
                     quantity * recordDouble(work, 228);
  setRecordDouble(work, 220, KXAUX_AjustaDecimais(net));
}

}  // namespace

REGDATA BoFormat::workingDate(const std::uint8_t* dateBytes) const {
  return regdataWorkingDate(dateBytes);
}

FormatResult BoFormat::format(REGLOG& record, std::uint32_t fileSize, AppendBuffer& out) {
  const std::int32_t given = recordInt(record, 0);
  const std::span<const BoLine> lines = linesOf(given, settings_.on(kBarcodes));
  if (lines.empty()) return FormatResult::kNoLine;

  // The lines are formed from a copy that holds each line's written type and
  // the record's adjustments for this record only, so the caller's record
  // keeps what it gave on every path.
  REGLOG work = record;
  switch (given) {
    case 1:
      setRecordInt(record, 576, kOpeningMark);  // the one change the caller keeps
      setRecordInt(work, 576, kOpeningMark);
      setRecordInt(work, 4,
                   static_cast<std::int32_t>(static_cast<std::uint32_t>(recordInt(work, 4)) + 1));
      break;
    case 9:
    case 34:
    case 26:
    case 38:
      netSaleAmount(work);
      break;
    default:
      break;
  }

  const FixedLine shape{kLineLength, headerFields(), {}};
  FieldSource source{work, TextEnd::kLast};
  source.counter = fileSize / kLineStride + 1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    setRecordInt(work, 0, lines[i].type);
    if (given == 4 && i == 2) {
      setRecordDouble(work, 252, recordDouble(work, 252) + recordDouble(work, 300));
    }
    if (!appendFixedLine(shape, lines[i].fields, source, out)) return FormatResult::kFailed;
    ++source.counter;
  }
  return FormatResult::kWritten;
}

}  // namespace kx::oplog::bolog
