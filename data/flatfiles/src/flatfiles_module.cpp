// flatfiles.d32: products, users, salespeople, customers and price tables
// over fixed-record text files, for the front-end's data-object messages.
#include "config_dialog.h"
#include "flatfiles_frame.h"
#include "kx/module_entry.h"
#include "kx/storeaccess/trace.h"

namespace kx::data {
namespace {

// The tables' trace lines (a truncated file) go to the trace log.
void traceTables(const char* tag, const char* text) { kx::module::writeTraceLine(tag, text); }

class FlatFiles final : public kx::module::Module {
 public:
  FlatFiles() : Module("flatfiles") {
    env_.traceTag = tag();
    env_.trace = traceTables;
    // The store channel's steps, on the locations this module makes.
    StoreSetTrace(tag(), kx::module::writeTraceLine);
  }

 protected:
  std::int32_t onLoad(std::uint32_t) override {
    settings_.load();
    return 1;
  }
  std::int32_t onFree(std::uint32_t) override {
    frame_.destroyAll();
    return 1;
  }
  // The owner window is the low 16 bits of p1.
  std::int32_t onConfigure(std::uint32_t, DRVPARAM parent) override {
    return static_cast<std::int32_t>(runConfigDialog(settings_, kx::module::ownerWindow(parent)));
  }
  std::int32_t onInstall(std::uint32_t) override {
    settings_.save();
    return 1;
  }
  std::optional<std::int32_t> onMessage(const kx::module::Message& m) override {
    return frame_.serve(m.message, m.p1, m.p2);
  }

 private:
  TableEnv env_;
  FlatFilesSettings settings_;
  FlatFilesFrame frame_{env_, settings_};
};

}  // namespace
}  // namespace kx::data

KX_MODULE_ENTRY(kx::data::FlatFiles)
