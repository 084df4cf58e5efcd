// An item whose discount the printer refuses for good (ifs_item_discount.h),
// on the Quattro Easy APF.
#include "ifs_item_discount.h"
#include "quattro_fixture.h"

namespace quattrodrv {
namespace {

class ItemDiscount : public kx::testing::ifs::ItemDiscountOf<QuattroTest> {
 protected:
  std::string discountRefusal() const override { return "ERRO - 0018 DESCONTO INVALIDO"; }
};

KX_IFS_ITEM_DISCOUNT_TESTS(ItemDiscount)

}  // namespace
}  // namespace quattrodrv
