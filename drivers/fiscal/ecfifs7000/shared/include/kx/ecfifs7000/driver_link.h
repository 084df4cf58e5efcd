// What a driver of the "ESC ." family lends the routines the family shares:
// its frame (opening and closing the port, the result box), its exchange
// and command layer, the state of its open coupon and its tax table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "kx/ecfifs7000/command_layer.h"
#include "kx/ecfifs7000/coupon_items.h"
#include "kx/ecfifs7000/protocol.h"
#include "kx/fiscal/driver.h"
#include "kx/fiscal/printer_buttons.h"

namespace kx::ecfifs7000 {

// One line of the information list: label and value.
using InfoLine = std::function<void(const char* label, const std::string& value)>;

class DriverLink {
 public:
  virtual fiscal::FiscalDriver& frame() = 0;
  virtual Protocol& protocol() = 0;
  virtual CommandLayer& layer() = 0;
  virtual CouponItems& items() = 0;
  // The dates the memory-reading dialog keeps between uses.
  virtual fiscal::MemoryDates& memoryDates() = 0;
  // Tax slot `slot` (0 to 14) as this driver reads its table; false when
  // the table cannot be read.
  virtual bool taxSlot(std::size_t slot, TaxSlot* out) = 0;
  // The first document number of the day (NOrdemInicial).
  virtual double firstDocument() const = 0;
  // The printer's serial number as DrvFISCAL_LeRegistrador gives it.
  virtual std::string serialNumber() { return layer().registers().serial; }
  // Lines this printer adds to the information list after the fiscal date.
  virtual void moreInfo(const InfoLine& /*line*/) {}

 protected:
  ~DriverLink() = default;
};

}  // namespace kx::ecfifs7000
