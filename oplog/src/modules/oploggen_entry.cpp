// oploggen.d32: the generic-layout operation log module.
#include "gen_module.h"
#include "kx/module_entry.h"

KX_MODULE_ENTRY(kx::oplog::genlog::GenLogModule)
