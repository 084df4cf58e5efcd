// An item whose discount the printer refuses for good (ifs_item_discount.h),
// on the Sweda IFS-7000.
#include "ifs_item_discount.h"
#include "sweda_fixture.h"

namespace swedadrv {
namespace {

class ItemDiscount : public kx::testing::ifs::ItemDiscountOf<SwedaTest> {
 protected:
  std::string discountRefusal() const override { return "ERRO-PARAMETRO INVALIDO"; }
};

KX_IFS_ITEM_DISCOUNT_TESTS(ItemDiscount)

}  // namespace
}  // namespace swedadrv
