// flatfiles' side of the data module frame: its object kinds, its settings
// and the text modules' error texts.
#pragma once
#include "kx/data/frame.h"
#include "kx/data/regfixo.h"
#include "settings.h"

namespace kx::data {

enum : std::int32_t {
  OBJ_PLU = 1,
  OBJ_USU = 2,
  OBJ_VEND = 3,
  OBJ_CLI = 4,
  OBJ_TPAID = 5,
  OBJ_TPAPRECO = 6,
  OBJ_CONCCEL = 7,
  OBJ_MOTCAN = 9,
  OBJ_ATACAREJO = 10,
};

class FlatFilesFrame final : public DataFrame {
 public:
  FlatFilesFrame(TableEnv& env, const FlatFilesSettings& settings)
      : env_(env), settings_(settings) {}

 protected:
  std::unique_ptr<DataObject> makeObject(std::int32_t kind, std::int32_t* refusal) override;
  std::int32_t errorLiteral(DataObject* object, char* out) override;
  void selectContext(KXRFCONTEXT* context) override;
  std::int32_t verifyLoad(DataObject& object) override;

 private:
  TableEnv& env_;
  const FlatFilesSettings& settings_;
};

}  // namespace kx::data
