/*
 * Exercises the driver of a customer display in three steps: open, messages and close. The steps
 * share one module host, which the first creates and the last finishes, so they must run in that
 * order. Each step gathers the driver's answers and turns them into one outcome. A display need
 * not be plugged in for the steps to pass, since the driver is expected to accept and queue the
 * writes.
 */
#include <memory>
#include <string>

#include "kx/peripherals/display.h"
#include "kx/platform/os.h"
#include "kx/testing/day/gertec_lane.h"
#include "kx/testing/module_host.h"

namespace kx::testing::day {
namespace {

// Packs a position into one parameter, the row in the high 16 bits and the column in the low 16.
// at(1, 2) gives 2 x 65536 + 1 = 131073. The column must lie between 0 and 65535, or it would
// spill into the row.
DRVPARAM at(int column, int row) { return (row << 16) | column; }

class GertecLane final : public Lane {
 public:
  explicit GertecLane(const std::string& folder) : folder_(folder) {}

  std::vector<Step> steps() override {
    return {
        {"gertecpanel", "load and open the TEC-65 display", [this] { return open(); }},
        {"gertecpanel", "queued writes, a clear and the dimensions", [this] { return messages(); }},
        {"gertecpanel", "open again and close", [this] { return close(); }},
    };
  }

 private:
  Outcome open() {
    // The host is made here and not in the constructor, so creating the lane does not touch the
    // driver. Running this step again replaces the earlier host.
    host_ = std::make_unique<ModuleHost>(folder_ + "gertecpanel.d32");
    if (!host_->loaded()) return Outcome::failed(host_->error());
    if (!host_->start("DisplayCliente")) return Outcome::failed("DM_LOAD/DM_OPEN refused");
    const std::int32_t answer = host_->send(DrvDISPLAY_Abre);
    if (answer != DISPLAY_OK)
      return Outcome::failed("DrvDISPLAY_Abre answered " + std::to_string(answer));
    // The outcome is a pass on every platform; only the added detail differs, to tell the reader
    // whether something should be seen on a display.
    return Outcome::passed("abre 0").detail(
        kx::platform::kIsWindows ? "gertecusb.dll loaded; shown when a TEC-65 is plugged in"
                                 : "gertecusb.dll finds no TEC-65 here (no HID stack, no "
                                   "keyboard-controller ports): nothing is shown, as expected");
  }

  Outcome messages() {
    const char total[] = "TOTAL R$ 12,50";
    const std::int32_t written = host_->send(DrvDISPLAY_Escreve, param(total), at(1, 2));
    const std::int32_t cleared = host_->send(DrvDISPLAY_Limpa);
    const std::int32_t placed = host_->send(DrvDISPLAY_Posiciona, at(0, 1));
    // This answer is the number of columns itself, so success is 40 here and not DISPLAY_OK. All
    // four messages are sent before any answer is checked, which lets a failure report them
    // together.
    const std::int32_t columns = host_->send(DrvDISPLAY_Dimensao, DISPLAY_COLUNAS);
    if (written != DISPLAY_OK || cleared != DISPLAY_OK || placed != DISPLAY_OK || columns != 40) {
      return Outcome::failed("escreve " + std::to_string(written) + ", limpa " +
                             std::to_string(cleared) + ", posiciona 0/1 " + std::to_string(placed) +
                             ", colunas " + std::to_string(columns));
    }
    return Outcome::passed("escreve 0, limpa 0, posiciona 0/1 0 (queued), colunas 40");
  }

  Outcome close() {
    // The display is still open from the first step, so this checks that a second open is also
    // answered with DISPLAY_OK.
    const std::int32_t again = host_->send(DrvDISPLAY_Abre);
    const std::int32_t closed = host_->send(DrvDISPLAY_Fecha);
    // Comes before the check so that the module is finished even when one of the two answers is
    // wrong.
    host_->finish();
    if (again != DISPLAY_OK || closed != DISPLAY_OK) {
      return Outcome::failed("abre " + std::to_string(again) + ", fecha " + std::to_string(closed));
    }
    return Outcome::passed("abre 0, fecha 0");
  }

  std::string folder_;
  // Empty until open() has run; messages() and close() use it without a null check.
  std::unique_ptr<ModuleHost> host_;
};

}  // namespace

std::unique_ptr<Lane> makeGertecLane(const std::string& folder) {
  return std::make_unique<GertecLane>(folder);
}

}  // namespace kx::testing::day
