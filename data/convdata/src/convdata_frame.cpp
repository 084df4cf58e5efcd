/*
 * Connects the data module frame to the agreement tables. makeObject turns a kind number into a
 * table wrapped with that kind, and lookUpEmployee later checks the kind before it reads a record
 * into the caller's block. The tables and the error text share one TableEnv.
 */
#include "convdata_frame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "conv_tables.h"
#include "convdata_records.h"
#include "kx/data/text_object.h"
#include "kx/kxaux/numbers.h"
#include "kx/storeaccess/store.h"

namespace kx::data {
namespace {

// A text object that knows its kind, so a message meant for one table
// never runs on another's record.
class ConvObject final : public TextObject {
 public:
  ConvObject(std::int32_t kind, std::unique_ptr<REGFIXO> table)
      : TextObject(std::move(table)), kind_(kind) {}
  std::int32_t kind() const { return kind_; }

 private:
  std::int32_t kind_;
};

}  // namespace

// The refusal code is set before the switch and stays set on success too, so a caller must go by
// the returned pointer.
std::unique_ptr<DataObject> ConvFrame::makeObject(std::int32_t kind, std::int32_t* refusal) {
  *refusal = DADOS_OBJETO_INVALIDO;
  std::unique_ptr<REGFIXO> table;
  switch (kind) {
    case OBJ_CONV:
      table = makeTXTCONV(env_);
      break;
    case OBJ_CONVFUNC:
      table = makeTXTCONVFUNC(env_);
      break;
    case OBJ_MSGCONV:
      table = makeTXTMSGCONV(env_);
      break;
    default:
      return nullptr;
  }
  return std::make_unique<ConvObject>(kind, std::move(table));
}

std::int32_t ConvFrame::errorLiteral(DataObject*, char* out) {
  textErrorLiteral(env_.lastError, out, kErrorTextSize);
  return DADOS_OK;
}

void ConvFrame::selectContext(KXRFCONTEXT* context) { StoreSetContext(context); }

std::int32_t ConvFrame::lookUpEmployee(REQDADOS* request, const char* companyCode) {
  if (request == nullptr) return DADOS_OBJETO_INVALIDO;
  // Only an employee object of ours: the record at +105 is a REGCONVFUNC
  // only then.
  auto* object = dynamic_cast<ConvObject*>(objectOf(request));
  if (object == nullptr || object->kind() != OBJ_CONVFUNC) return DADOS_OBJETO_INVALIDO;

  char employee[kKeyTextSize + 1] = {};
  // Chave may fill its whole width without a terminator; the bounded length and the extra zeroed
  // byte end the copy in any case.
  std::memcpy(employee, request->Chave, strnlen(request->Chave, kKeyTextSize));
  char padded[kKeyTextSize + 1] = {};
  KXAUX_ColocaZerosEsquerda(padded, employee, 16);
  char key[32];
  // Company "12" and employee "345" give 0000012 followed by 0000000000000345, the 23 digits that
  // open an employee line.
  std::snprintf(key, sizeof key, "%07lu%.16s",
                std::strtoul(companyCode != nullptr ? companyCode : "", nullptr, 10), padded);

  REGFIXO& table = object->table();
  // A null Registro makes this a mere existence check: the table is still positioned, and the
  // result below does not depend on an export.
  if (table.Le(key) && request->Registro != nullptr) table.Exporta(request->Registro);
  return table.hasCurrent() ? DADOS_OK : DADOS_NAO_ENCONTRADO;
}

}  // namespace kx::data
