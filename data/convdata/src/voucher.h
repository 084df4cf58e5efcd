// The voucher the employee signs for a payroll-deduction sale.
#pragma once
#include "convdata_records.h"
#include "line_buffer.h"

namespace kx::data {

// Builds the voucher lines of `request` into `out` (emptied first).
void buildVoucher(const REGCOMPROVANTE& request, LineBuffer& out);

}  // namespace kx::data
