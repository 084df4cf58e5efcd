#include "flatfiles_frame.h"

#include "kx/data/text_object.h"
#include "kx/data/txtplu.h"
#include "kx/storeaccess/store.h"
#include "simple_tables.h"
#include "txtcli.h"
#include "txtusu.h"

namespace kx::data {

std::unique_ptr<DataObject> FlatFilesFrame::makeObject(std::int32_t kind, std::int32_t* refusal) {
  *refusal = DADOS_OBJETO_INVALIDO;
  std::unique_ptr<REGFIXO> table;
  switch (kind) {
    case OBJ_PLU:
      table = std::make_unique<TXTPLU>(env_, settings_.semCodigoInterno);
      break;
    case OBJ_USU:
      table = std::make_unique<TXTUSU>(env_);
      break;
    case OBJ_VEND:
      table = makeTXTVEND(env_);
      break;
    case OBJ_CLI:
      table = std::make_unique<TXTCLI>(env_);
      break;
    case OBJ_TPAID:
      if (settings_.usarTPA) table = makeTXTTPAID(env_);
      break;
    case OBJ_TPAPRECO:
      if (settings_.usarTPA) table = makeTXTTPAPRECO(env_);
      break;
    case OBJ_CONCCEL:
      table = makeTXTCONCCEL(env_);
      break;
    case OBJ_MOTCAN:
      table = makeTXTMOTCAN(env_);
      break;
    case OBJ_ATACAREJO:
      table = makeTXTATACAREJO(env_);
      break;
    default:
      break;
  }
  if (table == nullptr) return nullptr;
  return std::make_unique<TextObject>(std::move(table));
}

std::int32_t FlatFilesFrame::errorLiteral(DataObject*, char* out) {
  textErrorLiteral(env_.lastError, out, kErrorTextSize);
  return DADOS_OK;
}

void FlatFilesFrame::selectContext(KXRFCONTEXT* context) { StoreSetContext(context); }

std::int32_t FlatFilesFrame::verifyLoad(DataObject& object) {
  return settings_.vericarPlu ? DataFrame::verifyLoad(object) : 0;
}

}  // namespace kx::data
