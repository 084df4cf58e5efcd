/*
 * Drives two customer displays, simpanel and panel44, through their modules. Each is loaded and
 * opened into its own host, then asked for its dimensions and given text to write, and a last step
 * closes both. The expected answer to opening depends on the platform, so a refusal can be the
 * passing result. The hosts are created by the open steps and used without a check afterwards, so
 * those steps must come first.
 */
#include <memory>
#include <string>

#include "kx/peripherals/display.h"
#include "kx/platform/os.h"
#include "kx/testing/day/display_lane.h"
#include "kx/testing/module_host.h"

namespace kx::testing::day {
namespace {

// Packs a position into one parameter, the row in the upper 16 bits and the column in the lower
// 16. Column 1 of row 2 gives 0x20001.
DRVPARAM at(int column, int row) { return (row << 16) | column; }

// What open answers here: a Windows host has a screen and lets a process
// with a port driver reach the controller; this machine has neither.
constexpr std::int32_t kOpenHere = kx::platform::kIsWindows ? DISPLAY_OK : DISPLAY_FALHA;

class DisplayLane final : public Lane {
 public:
  explicit DisplayLane(const std::string& folder) : folder_(folder) {}

  std::vector<Step> steps() override {
    return {
        {"simpanel", "load and open the video display",
         [this] { return open(simpanel_, "simpanel"); }},
        {"simpanel", "lines, positions and a refused column", [this] { return simpanelLines(); }},
        {"panel44", "load and open the Keytec display",
         [this] { return open(panel44_, "panel44"); }},
        {"panel44", "dimensions and a write", [this] { return panel44Messages(); }},
        {"displays", "close both", [this] { return closeBoth(); }},
    };
  }

 private:
  // Takes the host slot by reference, so one routine serves both displays. The slot is filled
  // before the module is checked, and it keeps the host even when the step fails.
  Outcome open(std::unique_ptr<ModuleHost>& host, const char* name) {
    host = std::make_unique<ModuleHost>(folder_ + name + ".d32");
    if (!host->loaded()) return Outcome::failed(host->error());
    if (!host->start("DisplayCliente")) return Outcome::failed("DM_LOAD/DM_OPEN refused");
    const std::int32_t answer = host->send(DrvDISPLAY_Abre);
    // Compares with the answer expected on this platform, not with plain success. Off Windows a
    // display that opens would fail the step.
    if (answer != kOpenHere) {
      return Outcome::failed("DrvDISPLAY_Abre answered " + std::to_string(answer) + ", expected " +
                             std::to_string(kOpenHere));
    }
    return Outcome::passed("abre " + std::to_string(answer))
        .detail(kx::platform::kIsWindows ? "shown"
                                         : "nothing to show it on here: refused, as expected");
  }

  Outcome simpanelLines() {
    const std::int32_t columns = simpanel_->send(DrvDISPLAY_Dimensao, DISPLAY_COLUNAS);
    if (columns != 40) return Outcome::failed("columns " + std::to_string(columns));
    const char text[] = "TOTAL R$ 12,50";
    // The write must answer DISPLAY_OK even where opening was refused, so this checks that the
    // module accepts text without a visible display.
    const std::int32_t written = simpanel_->send(DrvDISPLAY_Escreve, param(text), at(1, 2));
    // The display has 40 columns, so 41 is the first one out of range and must be refused.
    const std::int32_t refused = simpanel_->send(DrvDISPLAY_Posiciona, at(41, 1));
    if (written != DISPLAY_OK || refused != DISPLAY_FORADAFAIXA) {
      return Outcome::failed("escreve " + std::to_string(written) + ", posiciona 41/1 " +
                             std::to_string(refused));
    }
    return Outcome::passed("dimensao 40, escreve 0, posiciona 41/1 -12");
  }

  Outcome panel44Messages() {
    const std::int32_t columns = panel44_->send(DrvDISPLAY_Dimensao, DISPLAY_COLUNAS);
    const std::int32_t rows = panel44_->send(DrvDISPLAY_Dimensao, DISPLAY_LINHAS);
    // Code 3 is asked for in order to be refused: the step passes only if the answer is
    // DISPLAY_FORADAFAIXA.
    const std::int32_t other = panel44_->send(DrvDISPLAY_Dimensao, 3);
    // The escapes are single bytes, the two accented capitals of a Portuguese word in
    // Windows-1252. The letter O is not a hexadecimal digit, so the second escape ends before it.
    const char text[] = "A\xC7\xC3O";
    const std::int32_t written = panel44_->send(DrvDISPLAY_Escreve, param(text), at(1, 1));
    if (columns != 40 || rows != 2 || other != DISPLAY_FORADAFAIXA || written != DISPLAY_OK) {
      return Outcome::failed("dimensao " + std::to_string(columns) + "/" + std::to_string(rows) +
                             "/" + std::to_string(other) + ", escreve " + std::to_string(written));
    }
    return Outcome::passed("dimensao 40/2/-12, escreve 0");
  }

  // Both displays are closed and both modules finished before the answers are judged, so a refusal
  // from one does not leave the other running.
  Outcome closeBoth() {
    const std::int32_t a = simpanel_->send(DrvDISPLAY_Fecha);
    const std::int32_t b = panel44_->send(DrvDISPLAY_Fecha);
    simpanel_->finish();
    panel44_->finish();
    if (a != DISPLAY_OK || b != DISPLAY_OK) {
      return Outcome::failed("fecha " + std::to_string(a) + "/" + std::to_string(b));
    }
    return Outcome::passed("fecha 0/0");
  }

  std::string folder_;
  // Null until the matching open step runs.
  std::unique_ptr<ModuleHost> simpanel_;
  std::unique_ptr<ModuleHost> panel44_;
};

}  // namespace

std::unique_ptr<Lane> makeDisplayLane(const std::string& folder) {
  return std::make_unique<DisplayLane>(folder);
}

}  // namespace kx::testing::day
