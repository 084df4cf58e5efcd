/*
 * Turns the printer's clock and daylight flag into dialog values, switches that flag, and sends a
 * range of dates as command 16. Clock and flag are read from the answer area, so a full status
 * must succeed before their bytes are used.
 */
#include "kx/ecfifs7000/shared_routines.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "kx/driverproc.h"

namespace kx::ecfifs7000 {
namespace {

constexpr std::size_t kDateText = 8;

// A host text of a fixed-size field, read no further than the field.
std::string fieldText(const char* field, std::size_t size) {
  return std::string(field, strnlen(field, size));
}

}  // namespace

std::optional<bool> LayoutClock::showClock(platform::DialogWindow& dialog) {
  if (!layer_.fullStatus()) return std::nullopt;
  const std::size_t time = layer_.layout().date + 6;
  char text[16];
  std::snprintf(text, sizeof text, "%.2s:%.2s", protocol_.text(time, 2).c_str(),
                protocol_.text(time + 2, 2).c_str());
  dialog.setText(fiscal::kClockText, text);
  return protocol_.at(layer_.layout().dst) == 'S';
}

bool LayoutClock::setDaylight(bool on) {
  // command also returns true for a refusal that falls in no error class, so done must confirm
  // that the printer ran it.
  return protocol_.command(36, on ? "S" : "N") && protocol_.done();
}

std::int32_t FiscalMemoryReading(Protocol& protocol, const char* start, const char* end) {
  const std::string first = start != nullptr ? fieldText(start, kDateText) : "19950101";
  const std::string last = end != nullptr ? fieldText(end, kDateText) : "19991231";
  if (first.size() < kDateText || last.size() < kDateText) return DRVRET_PARAMETRO;
  char data[16];
  // Year-first dates go out day first with a two-digit year: "19950101" becomes 010195, and both
  // defaults together give 010195311299.
  std::snprintf(data, sizeof data, "%.2s%.2s%.2s%.2s%.2s%.2s", first.c_str() + 6, first.c_str() + 4,
                first.c_str() + 2, last.c_str() + 6, last.c_str() + 4, last.c_str() + 2);
  return protocol.command(16, data) && protocol.done() ? 0 : DRVRET_ERRO;
}

}  // namespace kx::ecfifs7000
