// The agreement tables: companies (CNVEMP.TXT), their employees
// (CNVFUNC.TXT) and the operator messages (CNVMSGOP.TXT).
#pragma once
#include <memory>

#include "kx/data/regfixo.h"

namespace kx::data {

std::unique_ptr<REGFIXO> makeTXTCONV(TableEnv& env);
std::unique_ptr<REGFIXO> makeTXTCONVFUNC(TableEnv& env);
std::unique_ptr<REGFIXO> makeTXTMSGCONV(TableEnv& env);

}  // namespace kx::data
