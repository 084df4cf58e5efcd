// flatfiles.d32: products, users, salespeople, customers and price tables
// over fixed-record text files, for the front-end's data-object messages.
#include <exception>

#include "flatfiles_frame.h"
#include "kx/driverproc.h"

namespace kx::data {
namespace {

class FlatFiles {
 public:
  FlatFiles() { env_.traceTag = "flatfiles"; }

  std::int32_t serve(std::uint32_t message, DRVPARAM p1, DRVPARAM p2) {
    switch (message) {
      case DM_LOAD:
        settings_.load();
        return 1;
      case DM_OPEN:
      case DM_CLOSE:
      case DM_REMOVE:
        return 1;
      case DM_FREE:
        frame_.destroyAll();
        return 1;
      case DM_CONFIGURE:
        return -1;
      case DM_INSTALL:
        settings_.save();
        return 1;
      default:
        return frame_.serve(message, p1, p2).value_or(0);
    }
  }

 private:
  TableEnv env_;
  FlatFilesSettings settings_;
  FlatFilesFrame frame_{env_, settings_};
};

FlatFiles& module() {
  static FlatFiles instance;
  return instance;
}

}  // namespace
}  // namespace kx::data

extern "C" KX_EXPORT std::int32_t KX_STDCALL DriverProc(std::uint32_t, std::uint32_t message,
                                                        DRVPARAM p1, DRVPARAM p2) {
  try {
    return kx::data::module().serve(message, p1, p2);
  } catch (...) {
    return message < DM_USER ? 0 : DRVRET_ERRO;
  }
}
