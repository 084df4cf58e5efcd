/*
 * Writes product, user and salesperson tables and reads one record of each back through
 * dbfdata.d32. The build step fills the folder, the start step loads the module and gives it that
 * folder, and three lookups compare what comes back with what was written. The lookups share one
 * routine that creates an object, opens it and reads by key. The objects it creates are kept in a
 * list until the lane is destroyed, when they are released ahead of the module's shutdown.
 */
#include "kx/testing/day/dbfdata_lane.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "kx/data/dados.h"
#include "kx/data/testing/dbf_tables.h"
#include "kx/testing/module_host.h"

namespace kx::testing::day {
namespace {

using namespace kx::data;
namespace builders = kx::data::testing;
using builders::DbfProduct;
using builders::DbfUser;

// Works on its own copy of the path, turning "tables/day/" into "tables\day\" for the table
// writers and the module.
std::string windowsForm(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// Stops at the terminator or at size, whichever comes first, so a completely filled field is not
// read past its end.
std::string text(const char* field, std::size_t size) {
  return std::string(field, strnlen(field, size));
}

class DbfDataLane final : public Lane {
 public:
  DbfDataLane(const std::string& moduleFolder, const std::string& dataFolder)
      : host_(moduleFolder + "dbfdata.d32"),
        folder_(windowsForm(dataFolder)),
        nativeFolder_(dataFolder) {}
  // Objects belong to the running module, so they are destroyed before finish. If the module did
  // not start, there are none and nothing is sent.
  ~DbfDataLane() override {
    if (!started_) return;
    for (void* object : objects_) {
      REQDADOS request{};
      request.Objeto = object;
      host_.send(DrvDADOS_DestroiObjeto, param(&request));
    }
    host_.finish();
  }

  // The steps depend on one another in this order: the lookups need the started module, which
  // needs the folder that build fills. The lambdas hold this, so the lane must outlive them.
  std::vector<Step> steps() override {
    return {
        {"tables", "build pdvcprod, pdvcusu and pdvcvend through kxdb32",
         [this] { return build(); }},
        {"tables", "load dbfdata.d32 on the table folder", [this] { return start(); }},
        {"tables", "product by EAN 7891000100103", [this] { return product(); }},
        {"tables", "user 1", [this] { return user(); }},
        {"tables", "salesperson 12", [this] { return seller(); }},
    };
  }

 private:
  Outcome build() {
    std::error_code error;
    std::filesystem::create_directories(nativeFolder_, error);
    DbfProduct rice;
    rice.code = "310";
    rice.ean = "7891000100103";
    rice.description = "ARROZ AGULHINHA 1KG";
    rice.price = 5.49;
    rice.unit = "UN";
    // The first extra price comes back as PRECOS[0], which product shows as price level 1.
    rice.prices = {5.19};
    int result = builders::writeDbfProducts(folder_, {rice});
    // Each table is written only if the ones before it succeeded, so result keeps the code of the
    // first failure for the message below.
    if (result == 0) {
      DbfUser cashier;
      cashier.code = "1";
      cashier.name = "OPERADORA DO CAIXA";
      cashier.password = "1234";
      cashier.type = 1;
      result = builders::writeDbfUsers(folder_, {cashier});
    }
    if (result == 0) result = builders::writeDbfSellers(folder_, {{"12", "VENDEDOR DOZE"}});
    if (result != 0) return Outcome::failed(std::to_string(result) + " writing the tables");
    return Outcome::passed("0 (tables in " + folder_ + ")");
  }

  Outcome start() {
    if (!host_.loaded()) return Outcome::failed(host_.error());
    if (!host_.start("Dados")) return Outcome::failed("DM_LOAD/DM_OPEN Dados refused");
    started_ = true;
    // The two folder pointers refer to separate buffers. This copy must live until send returns,
    // while folder_ lives as long as the lane.
    std::string second = folder_;
    DIRDADOS folders{folder_.data(), second.data(), 0, 0, nullptr};
    const std::int32_t answer = host_.send(DrvDADOS_Diretorios, param(&folders));
    if (answer != 0)
      return Outcome::failed("DrvDADOS_Diretorios answered " + std::to_string(answer));
    return Outcome::passed("0");
  }

  // Creates and opens an object of `kind` and reads `key` by index `index`.
  Outcome read(std::int32_t kind, std::int32_t index, const char* key, void* record) {
    REQDADOS request{};
    request.Tipo = kind;
    std::int32_t answer = host_.send(DrvDADOS_CriaObjeto, param(&request));
    if (answer != 0)
      return Outcome::failed("DrvDADOS_CriaObjeto answered " + std::to_string(answer));
    void* object = request.Objeto;  // packed: copied out before use
    // Recorded before the open, so that an object whose open is refused is still destroyed with
    // the others.
    objects_.push_back(object);
    answer = host_.send(DrvDADOS_Abre, param(&request));
    if (answer != 0) return Outcome::failed("DrvDADOS_Abre answered " + std::to_string(answer));
    request.Indice = index;
    // Copies at most one character less than the field holds. The request was zero-filled, so the
    // last byte remains a terminator even for a key that is too long.
    std::strncpy(request.Chave, key, sizeof request.Chave - 1);
    request.Posicao = POS_CHAVE;
    // The caller's structure receives the record, so it must match the kind asked for: REGPLU for
    // 1, REGUSU for 2 and REGVEND for 3.
    request.Registro = record;
    answer = host_.send(DrvDADOS_Le, param(&request));
    if (answer != 0) return Outcome::failed("DrvDADOS_Le answered " + std::to_string(answer));
    return Outcome::passed("0");
  }

  Outcome product() {
    REGPLU p{};
    // Kind 1 read through index 1, the EAN. The user and salesperson lookups use index 0, their
    // code.
    Outcome outcome = read(1, 1, "7891000100103", &p);
    if (!outcome.ok) return outcome;
    const double price = p.PRECO;
    const double level1 = p.PRECOS[0];
    char line[160];
    std::snprintf(line, sizeof line, "%s %s R$ %.2f (price level 1: %.2f)",
                  text(p.CODIGO, 8).c_str(), text(p.DESCR, 41).c_str(), price, level1);
    // The price is compared exactly, so it must come back as the same double as the literal 5.49.
    // A value that had passed through a float would fail.
    if (text(p.CODIGO, 8) != "310" || price != 5.49) return Outcome::failed(line);
    return outcome.detail(line);
  }

  Outcome user() {
    REGUSU u{};
    Outcome outcome = read(2, 0, "1", &u);
    if (!outcome.ok) return outcome;
    // The password is checked, never shown.
    if (text(u.Senha, 9) != "1234")
      return Outcome::failed("the password did not come back in clear");
    // The type is shown in the detail but does not decide the result.
    const std::int32_t type = u.Tipo;
    return outcome.detail(text(u.Nome, 41) + ", type " + std::to_string(type));
  }

  Outcome seller() {
    REGVEND v{};
    Outcome outcome = read(3, 0, "12", &v);
    if (!outcome.ok) return outcome;
    // On a mismatch the name that was read becomes the failure message, so the report shows what
    // the table gave back.
    if (text(v.Nome, 41) != "VENDEDOR DOZE") return Outcome::failed(text(v.Nome, 41));
    return outcome.detail(text(v.Codigo, 9) + " " + text(v.Nome, 41));
  }

  ModuleHost host_;
  std::string folder_;
  std::string nativeFolder_;
  bool started_ = false;
  // Handles returned by read, in order of creation. The destructor walks this list.
  std::vector<void*> objects_;
};

}  // namespace

std::unique_ptr<Lane> makeDbfDataLane(const std::string& moduleFolder,
                                      const std::string& dataFolder) {
  return std::make_unique<DbfDataLane>(moduleFolder, dataFolder);
}

}  // namespace kx::testing::day
