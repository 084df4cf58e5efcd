// dbfdata.d32: products, users, salespeople and customers read from the
// table files of the table file library, for the front-end's data-object
// messages. No settings and no store-access context.
#include <cstring>

#include "datcliente.h"
#include "kx/data/about_box.h"
#include "kx/data/fields.h"
#include "kx/module_entry.h"
#include "table_objects.h"

namespace kx::data {
namespace {

// The kind numbers a caller passes when it creates an object; makeObject maps each to its class.
enum : std::int32_t { OBJ_PLU = 1, OBJ_USU = 2, OBJ_VEND = 3, OBJ_CLI = 4 };

// Supplies the parts of the frame that differ here: which objects exist, how their errors become
// text, and fixed answers for the requests these tables do not serve.
class DbfDataFrame final : public DataFrame {
 protected:
  std::unique_ptr<DataObject> makeObject(std::int32_t kind, std::int32_t* refusal) override {
    *refusal = DADOS_ERRO_CONEXAO;
    if (kind == OBJ_CLI) {
      auto customers = std::make_unique<DATCLIENTE>();
      // The result is not tested because this Conecta only stores the folder and returns DB_OK.
      customers->Conecta(folders().first);
      return customers;
    }
    std::unique_ptr<DATOBJ> object;
    switch (kind) {
      case OBJ_PLU:
        object = std::make_unique<DATPLU>();
        break;
      case OBJ_USU:
        object = std::make_unique<DATUSU>();
        break;
      case OBJ_VEND:
        object = std::make_unique<DATVEND>();
        break;
      default:
        *refusal = DADOS_OBJETO_INVALIDO;
        return nullptr;
    }
    if (object->Conecta(folders().first) != DB_OK) return nullptr;
    return object;
  }

  std::int32_t errorLiteral(DataObject* object, char* out) override {
    if (object == nullptr) return DADOS_OBJETO_INVALIDO;
    std::int32_t code = 0;
    // The result code is reached through two casts, as table objects and the customer list have
    // separate lastResult methods. An object that is neither keeps code 0.
    if (auto* table = dynamic_cast<DATOBJ*>(object)) code = table->lastResult();
    if (auto* customers = dynamic_cast<DATCLIENTE*>(object)) code = customers->lastResult();
    copyText(out, kErrorTextSize, DBASE_ErroLiteral(code));
    return DADOS_OK;
  }
  bool errorTextOfObject() const override { return true; }
  void selectContext(KXRFCONTEXT*) override {}
  std::int32_t tableFullResult() const override { return DADOS_ERRO_CONEXAO; }
  std::int32_t verifyLoad(DataObject&) override { return 0; }
  std::int32_t checkValue(DataObject&, const char*) override { return 0; }
  std::int32_t fileDate(DataObject&, REGDATAARQUIVO*) override { return DADOS_ERRO; }
  std::int32_t range(DataObject&, const char*, const char*) override {
    return DADOS_FAIXA_NAO_SUPORTADA;
  }
};

class DbfData final : public kx::module::Module {
 public:
  DbfData() : Module("dbfdata") {}

 protected:
  std::int32_t onConfigure(std::uint32_t, DRVPARAM parent) override {
    return ShowAboutBox("Dados em Tabelas (dbfdata)", parent);
  }
  std::int32_t onFree(std::uint32_t) override {
    // Objects still alive when the module is freed are destroyed here, so callers need not have
    // destroyed each one.
    frame_.destroyAll();
    return 1;
  }
  std::optional<std::int32_t> onMessage(const kx::module::Message& m) override {
    return frame_.serve(m.message, m.p1, m.p2);
  }

 private:
  DbfDataFrame frame_;
};

}  // namespace
}  // namespace kx::data

KX_MODULE_ENTRY(kx::data::DbfData)
