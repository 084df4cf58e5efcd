/*
 * Takes the keyboard module through loading a key table, opening with a request for the
 * system-wide hook, refusing a bad table and closing. load() must run first: it writes the files
 * the module works from and creates the host the other steps use. The table file is rewritten
 * during the run, and both the first load and the reload read it from the same path. The answer
 * expected for the hook depends on the platform.
 */
#include <fstream>
#include <memory>
#include <string>

#include "kx/peripherals/teclado.h"
#include "kx/platform/os.h"
#include "kx/platform/profile.h"
#include "kx/testing/day/teclado_lane.h"
#include "kx/testing/module_host.h"

namespace kx::testing::day {
namespace {

// Whether mapping is in effect once the hook is asked for: a Windows host
// installs it; this machine has no system-wide hook.
constexpr std::int32_t kMappingHere = kx::platform::kIsWindows ? 1 : 0;

// The table the module must accept. load() and reload() both write it, so the file is back to this
// content after the bad table was tried.
constexpr const char* kTable =
    "[Options]\r\nId=Arquivo de Teclado Korvanix\r\nRepeatDisable=1\r\n"
    "[Normal]\r\n3B={TOTAL}\r\n3C={F2 3}\r\n44=\r\n"
    "[Shift]\r\n3B=+a\r\n";

// Binary mode keeps each "\r\n" as written; text mode on Windows would turn it into "\r\r\n". The
// temporary stream closes at the end of the statement, so the file is complete before a message
// makes the module read it.
void writeText(const std::string& path, const char* text) {
  std::ofstream(path, std::ios::binary) << text;
}

class TecladoLane final : public Lane {
 public:
  explicit TecladoLane(const std::string& folder) : folder_(folder) {}

  std::vector<Step> steps() override {
    return {
        {"teclado", "load the key table", [this] { return load(); }},
        {"teclado", "open and ask for the hook", [this] { return open(); }},
        {"teclado", "a refused table, then the good one again", [this] { return reload(); }},
        {"teclado", "close", [this] { return close(); }},
    };
  }

 private:
  // The name is appended directly, so folder_ has to end in a separator.
  std::string tablePath() const { return folder_ + "teclado.kbd"; }

  Outcome load() {
    writeText(tablePath(), kTable);
    // The profile entry says where the table is. It is written before the module is loaded, so it
    // is there whenever the module looks for it.
    kx::platform::writePrivateProfileString("Teclado", "Table", tablePath().c_str(),
                                            (folder_ + "korvanix.ini").c_str());
    // Created here and not in the constructor, so that the table and the profile come first.
    host_ = std::make_unique<ModuleHost>(folder_ + "teclado.d32");
    if (!host_->loaded()) return Outcome::failed(host_->error());
    if (!host_->start("TecladoPrincipal")) return Outcome::failed("DM_LOAD/DM_OPEN refused");
    const std::int32_t loaded = host_->send(DrvTECLADO_CarregaTabela, 0);
    // This message answers 1 for a table taken and 0 for one refused, the reverse of Abre and
    // Fecha, where 0 is success.
    if (loaded != 1) return Outcome::failed("CarregaTabela answered " + std::to_string(loaded));
    return Outcome::passed("carregatabela 1");
  }

  Outcome open() {
    const std::int32_t opened = host_->send(DrvTECLADO_Abre);
    // Sent whatever Abre answered, so that a failure can show both answers. On a host without the
    // hook the expected answer is 0, and a 1 there fails the step.
    const std::int32_t mapping = host_->send(DrvTECLADO_Habilita, 1);
    if (opened != 0 || mapping != kMappingHere) {
      return Outcome::failed("abre " + std::to_string(opened) + ", habilita " +
                             std::to_string(mapping) + ", expected " +
                             std::to_string(kMappingHere));
    }
    return Outcome::passed("abre 0, habilita " + std::to_string(mapping))
        .detail(kx::platform::kIsWindows
                    ? "hook installed"
                    : "no system-wide keyboard hook here: install refused and logged, as expected");
  }

  Outcome reload() {
    // This table has other letter case in its Id and no key sections at all; the module has to
    // answer 0 to it.
    writeText(tablePath(), "[Options]\r\nId=Arquivo de teclado korvanix\r\n");
    const std::int32_t refused = host_->send(DrvTECLADO_CarregaTabela, 1);
    // The good table is put back and loaded before either answer is checked, so even a failed step
    // leaves the right file behind.
    writeText(tablePath(), kTable);
    const std::int32_t loaded = host_->send(DrvTECLADO_CarregaTabela, 1);
    if (refused != 0 || loaded != 1) {
      return Outcome::failed("carregatabela " + std::to_string(refused) + "/" +
                             std::to_string(loaded));
    }
    return Outcome::passed("carregatabela 0/1");
  }

  Outcome close() {
    const std::int32_t closed = host_->send(DrvTECLADO_Fecha);
    // The module is finished before the answer to Fecha is looked at, so a refused close does not
    // leave it running.
    host_->finish();
    if (closed != 0) return Outcome::failed("fecha " + std::to_string(closed));
    return Outcome::passed("fecha 0");
  }

  std::string folder_;
  std::unique_ptr<ModuleHost> host_;
};

}  // namespace

std::unique_ptr<Lane> makeTecladoLane(const std::string& folder) {
  return std::make_unique<TecladoLane>(folder);
}

}  // namespace kx::testing::day
