// clientbo.d32: the back-office customer module. Customers are looked up by
// code or by document in two text tables of the working folder; every other
// customer message has a fixed answer.
#include <cstring>
#include <new>

#include "kx/data/about_box.h"
#include "kx/data/fields.h"
#include "kx/data/frame.h"
#include "kx/module_entry.h"
#include "kx/storeaccess/store.h"
#include "txtcli.h"

namespace kx::data::backoffice {
namespace {

enum : std::uint32_t { DrvCLIENTE_Consulta = 0x10D };

constexpr const char* kErrorText = "Falha no acesso ao cadastro de clientes";

void traceTables(const char* tag, const char* text) { kx::module::writeTraceLine(tag, text); }

// Only the folders message reaches this frame, which keeps the working folder for lookUp. It
// refuses to make objects, so nothing of a lookup outlives its request.
class FolderFrame final : public DataFrame {
 protected:
  std::unique_ptr<DataObject> makeObject(std::int32_t, std::int32_t* refusal) override {
    *refusal = DADOS_OBJETO_INVALIDO;
    return nullptr;
  }
  std::int32_t errorLiteral(DataObject*, char*) override { return DADOS_OBJETO_INVALIDO; }
  void selectContext(KXRFCONTEXT* context) override { StoreSetContext(context); }
};

class ClientBo final : public kx::module::Module {
 public:
  ClientBo() : Module("clientbo") {
    env_.traceTag = "BOCST";
    env_.trace = traceTables;
  }

 protected:
  std::int32_t onConfigure(std::uint32_t, DRVPARAM parent) override {
    return ShowAboutBox("Clientes BO (clientbo)", parent);
  }
  std::optional<std::int32_t> onMessage(const kx::module::Message& m) override {
    switch (m.message) {
      case DrvDADOS_Diretorios:
        return frame_.serve(m.message, m.p1, m.p2);
      // Answered without looking at the request: there are no objects here, so a caller that
      // creates and destroys one goes on as usual and its block stays as it was.
      case DrvDADOS_CriaObjeto:
      case DrvDADOS_DestroiObjeto:
      case DrvDADOS_DataArquivo:
        return DADOS_OK;
      case 0x104:
      case 0x105:
      case 0x106:
      case 0x107:
        return DADOS_ERRO;
      case 0x108:
        return DADOS_ERRO_CONEXAO;
      case 0x109:
      case 0x10C:
        return DADOS_NAO_ENCONTRADO;
      case DrvDADOS_ErroLiteral: {
        auto* out = reinterpret_cast<char*>(m.p2);
        if (out == nullptr) return DADOS_OBJETO_INVALIDO;
        copyText(out, kErrorTextSize, kErrorText);
        return DADOS_OK;
      }
      case DrvCLIENTE_Consulta:
        return lookUp(reinterpret_cast<REQDADOS*>(m.p1));
      default:
        return std::nullopt;
    }
  }

 private:
  // Index 2 takes two steps: document "98765432100" gives code "7" in the first table, and "7"
  // gives the data line in the second. Index 0 starts at the second step. Any other index leaves
  // `code` empty and ends as not found.
  std::int32_t lookUp(REQDADOS* request) {
    if (request == nullptr) return DADOS_NAO_ENCONTRADO;
    std::unique_ptr<TXTCLI> customers(new (std::nothrow) TXTCLI(env_));
    if (!customers) return DADOS_SEM_MEMORIA;
    // One byte more than the request's key field, so a key that fills the field without a NUL
    // still ends.
    char key[kKeyTextSize + 1] = {};
    std::memcpy(key, request->Chave, kKeyTextSize);
    const char* folder = frame_.folders().first;
    std::string code;
    if (request->Indice == 2) {
      code = customers->codeOfDocument(folder, key);
    } else if (request->Indice == 0) {
      // At most 18 characters count as a code; a longer key is cut, not refused.
      code.assign(key, strnlen(key, 18));
    }
    if (code.empty()) return DADOS_NAO_ENCONTRADO;
    const bool found = customers->readCustomer(folder, code.c_str());
    // The export has to come before Fecha, which drops the current record and would turn Exporta
    // into a no-op. A null Registro skips the export but the answer stays DADOS_OK.
    if (found) customers->Exporta(request->Registro);
    customers->Fecha();
    return found ? DADOS_OK : DADOS_NAO_ENCONTRADO;
  }

  TableEnv env_;
  FolderFrame frame_;
};

}  // namespace
}  // namespace kx::data::backoffice

KX_MODULE_ENTRY(kx::data::backoffice::ClientBo)
