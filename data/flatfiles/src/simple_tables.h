// flatfiles' single-file tables: salespeople, price tables, table prices,
// the conccel table, cancellation reasons and wholesale prices.
#pragma once
#include <memory>

#include "kx/data/regfixo.h"

namespace kx::data {

std::unique_ptr<REGFIXO> makeTXTVEND(TableEnv& env);
std::unique_ptr<REGFIXO> makeTXTTPAID(TableEnv& env);
std::unique_ptr<REGFIXO> makeTXTTPAPRECO(TableEnv& env);
std::unique_ptr<REGFIXO> makeTXTCONCCEL(TableEnv& env);
std::unique_ptr<REGFIXO> makeTXTMOTCAN(TableEnv& env);
std::unique_ptr<REGFIXO> makeTXTATACAREJO(TableEnv& env);

}  // namespace kx::data
