// clientstd.d32: the customer module over the store's table files. Customers
// are looked up in the customer table and each customer's current-account
// statement is posted, listed and read in the store's data folder.
#include "client_service.h"
#include "kx/data/about_box.h"
#include "kx/data/frame.h"
#include "kx/module_entry.h"
#include "kx/storeaccess/store.h"

namespace kx::data {
namespace {

// The frame keeps the folders and the store-access context of 0x101; the
// customer messages use numbers of their own past it.
class FolderFrame final : public DataFrame {
 protected:
  std::unique_ptr<DataObject> makeObject(std::int32_t, std::int32_t* refusal) override {
    *refusal = DADOS_ERRO_CONEXAO;
    return nullptr;
  }
  std::int32_t errorLiteral(DataObject*, char*) override { return DADOS_OBJETO_INVALIDO; }
  void selectContext(KXRFCONTEXT* context) override { StoreSetContext(context); }
};

class ClientStd final : public kx::module::Module {
 public:
  ClientStd() : Module("clientstd"), service_(frame_.folders().second) {}

 protected:
  std::int32_t onConfigure(std::uint32_t, DRVPARAM parent) override {
    return ShowAboutBox("Clientes (clientstd)", parent);
  }
  std::int32_t onFree(std::uint32_t) override {
    service_.destroyAll();
    return 1;
  }
  std::optional<std::int32_t> onMessage(const kx::module::Message& m) override {
    auto* request = reinterpret_cast<REQDADOS*>(m.p1);
    switch (m.message) {
      case DrvDADOS_Diretorios:
        return frame_.serve(m.message, m.p1, m.p2);
      case DrvDADOS_CriaObjeto:
        return service_.create(request);
      case DrvDADOS_DestroiObjeto:
        return service_.destroy(request);
      case 0x104:
      case 0x105:
      case 0x106:
      case 0x107:
        return DADOS_ERRO;
      case DrvCLIENTE_FazOper:
        return service_.post(request, reinterpret_cast<char*>(m.p2));
      case DrvCLIENTE_LeExtrato:
        return service_.readEntry(request);
      case 0x10A:
        return DADOS_OK;
      case DrvDADOS_ErroLiteral:
        return service_.errorLiteral(request, reinterpret_cast<char*>(m.p2));
      case DrvCLIENTE_ListaExtrato:
        return service_.list(request, reinterpret_cast<const char*>(m.p2));
      case DrvCLIENTE_Consulta:
        return service_.lookUp(request);
      default:
        return std::nullopt;
    }
  }

 private:
  FolderFrame frame_;
  ClientService service_;
};

}  // namespace
}  // namespace kx::data

KX_MODULE_ENTRY(kx::data::ClientStd)
