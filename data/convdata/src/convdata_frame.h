// convdata's side of the data module frame: its three tables, and the
// employee lookup of its own message set on those objects.
#pragma once
#include "kx/data/frame.h"
#include "kx/data/regfixo.h"

namespace kx::data {

class ConvFrame final : public DataFrame {
 public:
  explicit ConvFrame(TableEnv& env) : env_(env) {}

  // DrvCONVENIO_ConsultaFuncionario: 0 found, -11 not, -12 no employee object.
  std::int32_t lookUpEmployee(REQDADOS* request, const char* companyCode);

 protected:
  std::unique_ptr<DataObject> makeObject(std::int32_t kind, std::int32_t* refusal) override;
  std::int32_t errorLiteral(DataObject* object, char* out) override;
  void selectContext(KXRFCONTEXT* context) override;
  // The agreement tables have no load check and report no file date,
  // whatever the two folders' headers hold.
  std::int32_t verifyLoad(DataObject&) override { return 0; }
  std::int32_t fileDate(DataObject&, REGDATAARQUIVO*) override { return DADOS_ERRO; }

 private:
  TableEnv& env_;
};

}  // namespace kx::data
