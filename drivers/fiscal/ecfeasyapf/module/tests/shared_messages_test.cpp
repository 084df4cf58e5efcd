// The messages answered by the family's shared routines
// (ifs_shared_messages.h), on the Quattro Easy APF, which leaves the item
// totals to the host.
#include "ifs_shared_messages.h"
#include "quattro_fixture.h"

namespace quattrodrv {
namespace {

class SharedMessages : public kx::testing::ifs::SharedMessagesOf<QuattroTest> {
 protected:
  std::string cancelRefusal() const override { return "ERRO - 0083 ITEM A CANCELAR NAO EXISTE"; }
  std::string serialNumber() const override { return "QT0012"; }
  bool calculatesItems() const override { return false; }
};

KX_IFS_SHARED_MESSAGES_TESTS(SharedMessages)

}  // namespace
}  // namespace quattrodrv
