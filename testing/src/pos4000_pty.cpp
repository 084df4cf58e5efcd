#include "kx/testing/pos4000_pty.h"

#include <cstdlib>

#include "kx/platform/clock.h"
#include "kx/testing/pty_link.h"

namespace kx::testing {

std::unique_ptr<Pos4000OnPty> Pos4000OnPty::open(unsigned comNumber, VirtualClock& clock,
                                                 pos4000::Options options) {
  std::unique_ptr<SerialLink> link = openPtyLink(comNumber, clock);
  if (!link) return nullptr;
  return std::unique_ptr<Pos4000OnPty>(
      new Pos4000OnPty(clock, std::move(link), std::move(options)));
}

Pos4000OnPty::Pos4000OnPty(VirtualClock& clock, std::unique_ptr<SerialLink> link,
                           pos4000::Options options)
    : clock_(clock),
      link_(std::move(link)),
      printer_(std::make_unique<pos4000::Simulator>(*link_, std::move(options))) {
  // The link names its slave in KX_COMn, for this process's opens.
  if (const char* named = std::getenv(variable().c_str())) device_ = named;
}

std::string Pos4000OnPty::variable() const { return "KX_COM" + std::to_string(link_->comNumber()); }

void Pos4000OnPty::followRealTime(std::uint32_t realTick) {
  const std::int32_t behind = kx::platform::tickDiff(realTick, clock_.now());
  if (behind > 0) clock_.advance(static_cast<std::uint32_t>(behind));
  clock_.read();
}

void Pos4000OnPty::showPrinted(std::ostream& out) {
  const auto& lines = printer_->printed();
  for (; shown_ < lines.size(); ++shown_) out << "| " << lines[shown_] << "\n";
  out.flush();
}

}  // namespace kx::testing
