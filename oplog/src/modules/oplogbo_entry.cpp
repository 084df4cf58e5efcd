// oplogbo.d32: the store back-office operation log module.
#include "bo_module.h"
#include "kx/module_entry.h"

KX_MODULE_ENTRY(kx::oplog::bolog::BoLogModule)
