// oplogstd.d32: the standard operation log module.
#include "kx/module_entry.h"
#include "std_module.h"

KX_MODULE_ENTRY(kx::oplog::stdlog::StdLogModule)
