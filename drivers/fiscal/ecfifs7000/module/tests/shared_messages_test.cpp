// The messages answered by the family's shared routines
// (ifs_shared_messages.h), on the Sweda IFS-7000.
#include "ifs_shared_messages.h"
#include "sweda_fixture.h"

namespace swedadrv {
namespace {

class SharedMessages : public kx::testing::ifs::SharedMessagesOf<SwedaTest> {
 protected:
  std::string cancelRefusal() const override { return "ERRO-ITEM INEXISTENTE"; }
  std::string serialNumber() const override { return "SW7000123"; }
  bool calculatesItems() const override { return true; }
};

KX_IFS_SHARED_MESSAGES_TESTS(SharedMessages)

}  // namespace
}  // namespace swedadrv
