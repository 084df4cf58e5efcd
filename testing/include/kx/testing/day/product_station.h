// The product data of the checkout day: a data module (class "Dados")
// handed the checkout's data folder, one product object (kind 1) open on
// it, and products read by code, bar code or description as the front-end
// reads them.
#pragma once
#include <cstdint>
#include <string>

#include "kx/data/records.h"
#include "kx/testing/day/steps.h"
#include "kx/testing/module_host.h"

namespace kx::testing::day {

// The internal indexes of the product object, as REQDADOS numbers them.
enum class ProductIndex : std::int32_t { kCode = 0, kBarCode = 1, kDescription = 2 };

class ProductStation {
 public:
  explicit ProductStation(const std::string& modulePath) : host_(modulePath) {}
  // Destroys the object, then DM_CLOSE, DM_FREE.
  ~ProductStation();
  ProductStation(const ProductStation&) = delete;
  ProductStation& operator=(const ProductStation&) = delete;

  // DM_LOAD, DM_OPEN, the data folder (Windows form, ending in its
  // separator) as both folders, and the product object created and opened.
  Outcome start(const std::string& dataFolder);
  // DrvDADOS_Le by the key (exact), or with `nearest` DrvDADOS_Localiza (the
  // first at or after it). Passes with the product in `found`.
  Outcome find(ProductIndex index, const std::string& key, bool nearest, REGPLU* found);

 private:
  std::int32_t object(std::uint32_t message, std::int32_t index, const std::string& key,
                      REGPLU* record);
  std::string errorText();

  ModuleHost host_;
  bool started_ = false;
  void* object_ = nullptr;
  std::string folder_;
};

// One line for a person: code, bar code, description, price, unit, tax
// code, and the second price and discount when there are any.
std::string describeProduct(const REGPLU& product);

// "24,90": an amount with two decimals and a decimal comma.
std::string amountText(double value);

}  // namespace kx::testing::day
