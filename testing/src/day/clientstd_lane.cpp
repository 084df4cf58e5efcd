/*
 * Runs a store-credit customer through clientstd.d32 from table to statement. The steps write one
 * customer, start the module on that folder, look the customer up by CPF, post a sale of R$ 45.90,
 * list the statement and look the customer up again. They share one module host and one statement
 * object, which the start step creates and the later steps pass in their requests. The order
 * matters, because the second lookup expects the balance that the posting leaves behind.
 */
#include "kx/testing/day/clientstd_lane.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "kx/data/dados.h"
#include "kx/data/testing/customer_tables.h"
#include "kx/testing/module_host.h"

namespace kx::testing::day {
namespace {

using namespace kx::data;
namespace builders = kx::data::testing;

constexpr std::uint32_t kFazOper = 0x108;
constexpr std::uint32_t kListaExtrato = 0x10C;
constexpr std::uint32_t kConsulta = 0x10D;
constexpr const char* kCustomer = "1507";

// Takes the path by value and changes its own copy, so "day/store/" becomes "day\store\" and the
// caller's string keeps its slashes.
std::string windowsForm(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// The length is bounded by the field width, so a field filled to its last byte, with no
// terminator, still ends at size characters.
std::string text(const std::uint8_t* at, std::size_t size) {
  const char* c = reinterpret_cast<const char*>(at);
  return std::string(c, strnlen(c, size));
}

// The bytes are copied rather than read through a double pointer, because record offsets such as
// 30 and 284 are not multiples of eight.
double number(const std::uint8_t* at) {
  double value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

std::string money(double value) {
  char out[32];
  std::snprintf(out, sizeof out, "R$ %.2f", value);
  return out;
}

class ClientStdLane final : public Lane {
 public:
  // The module name is appended directly, so moduleFolder must end with a separator.
  ClientStdLane(const std::string& moduleFolder, const std::string& storeFolder)
      : host_(moduleFolder + "clientstd.d32"),
        store_(windowsForm(storeFolder)),
        nativeStore_(storeFolder) {}
  // Runs before the members are destroyed, so host_ can still take messages. The statement object
  // goes first, while the module is running, and finish comes last. If the module did not start,
  // nothing is sent.
  ~ClientStdLane() override {
    if (!started_) return;
    REQDADOS request{};
    request.Objeto = statement_;
    host_.send(DrvDADOS_DestroiObjeto, param(&request));
    host_.finish();
  }

  // The lambdas capture this, so the lane must outlive the steps it returns. The first lookup
  // expects a balance of 0 and the last one 45.90, which holds only with the posting run once
  // between them.
  std::vector<Step> steps() override {
    return {
        {"customers", "build PDVCNCLI through kxdb32", [this] { return build(); }},
        {"customers", "load clientstd.d32 on the store folder", [this] { return start(); }},
        {"customers", "customer by CPF 12345678909", [this] { return lookUp(0.0); }},
        {"customers", "store-credit sale of R$ 45.90 posted to the statement",
         [this] { return post(); }},
        {"customers", "the statement listed from today", [this] { return list(); }},
        {"customers", "the customer again, with the new balance", [this] { return lookUp(45.90); }},
    };
  }

 private:
  Outcome build() {
    std::error_code error;
    // The error_code overload does not throw if the folder cannot be made. The step's verdict
    // comes from the table writer's result below.
    std::filesystem::create_directories(nativeStore_, error);
    builders::Customer customer;
    customer.code = kCustomer;
    customer.name = "MARIA DA SILVA";
    customer.document = "12345678909";
    customer.city = "SANTOS";
    customer.limit = 500;
    const int result = builders::writeCustomers(store_, {customer});
    if (result != 0) return Outcome::failed(std::to_string(result) + " writing PDVCNCLI");
    return Outcome::passed("0 (customers in " + store_ + ")");
  }

  Outcome start() {
    if (!host_.loaded()) return Outcome::failed(host_.error());
    if (!host_.start("Dados")) return Outcome::failed("DM_LOAD/DM_OPEN Dados refused");
    // Set as soon as the module runs, so that the destructor shuts it down even when one of the
    // requests below is refused.
    started_ = true;
    // DIRDADOS holds raw pointers into these strings, so both must live until send returns. As
    // copies, they keep store_ out of the module's reach.
    std::string first = store_;
    std::string second = store_;
    DIRDADOS folders{first.data(), second.data(), 0, 0, nullptr};
    std::int32_t answer = host_.send(DrvDADOS_Diretorios, param(&folders));
    if (answer != 0)
      return Outcome::failed("DrvDADOS_Diretorios answered " + std::to_string(answer));
    REQDADOS request{};
    answer = host_.send(DrvDADOS_CriaObjeto, param(&request));
    if (answer != 0)
      return Outcome::failed("DrvDADOS_CriaObjeto answered " + std::to_string(answer));
    // The same object serves lookUp, post and list, and is released in the destructor.
    statement_ = request.Objeto;
    return Outcome::passed("0 (statement object made)");
  }

  Outcome lookUp(double expectedBalance) {
    REQDADOS request{};
    request.Indice = 2;  // by CPF/CNPJ
    std::strcpy(request.Chave, "12345678909");
    // The balance is the last field read, at bytes 320 to 327, which is why the buffer is 328
    // bytes long.
    std::uint8_t record[328] = {};
    request.Registro = record;
    request.Objeto = statement_;
    const std::int32_t answer = host_.send(kConsulta, param(&request));
    if (answer != 0) return Outcome::failed(std::to_string(answer) + ": no customer 12345678909");
    const double balance = number(record + 320);
    // 45.90 has no exact binary form, so a tolerance of 0.001 is allowed. A difference of one
    // cent, such as 45.91, still fails.
    if (balance < expectedBalance - 0.001 || balance > expectedBalance + 0.001) {
      return Outcome::failed("balance " + money(balance) + ", not " + money(expectedBalance));
    }
    return Outcome::passed("0").detail(text(record + 4, 9) + " " + text(record + 13, 36) +
                                       ", limit " + money(number(record + 284)) + ", balance " +
                                       money(balance));
  }

  Outcome post() {
    REQDADOS request{};
    std::strcpy(request.Chave, kCustomer);
    // Fields are placed by byte offset: the value at 30 to 37, the time at 38 to 51, the coupon
    // number at 53 to 56. list reads the value and time back from the same offsets.
    std::uint8_t entry[66] = {};
    entry[17] = 1;
    const double value = 45.90;
    std::memcpy(entry + 30, &value, sizeof value);
    // Copies 14 digits without a terminator. Byte 52 stays zero from the initializer and ends the
    // text.
    std::memcpy(entry + 38, "20261217153000", 14);
    const std::int32_t coupon = 1234;
    std::memcpy(entry + 53, &coupon, sizeof coupon);
    std::memcpy(entry + 57, "7", 1);
    request.Registro = entry;
    request.Objeto = statement_;
    // Passed as the second parameter and shown afterwards as the entry number. Zero-filled, so it
    // reads as an empty string if nothing is written to it.
    char numberText[6] = {};
    const std::int32_t answer = host_.send(kFazOper, param(&request), param(numberText));
    if (answer != 0) return Outcome::failed(std::to_string(answer) + ": the sale was not posted");
    return Outcome::passed("0").detail(std::string("entry ") + numberText);
  }

  Outcome list() {
    REQDADOS request{};
    std::strcpy(request.Chave, kCustomer);
    std::uint8_t entry[66] = {};
    request.Registro = entry;
    request.Objeto = statement_;
    char start[] = "20261217";
    Outcome outcome = Outcome::passed("0");
    int entries = 0;
    // The first request carries the start date and the following ones a null pointer, which asks
    // for the next entry. The loop ends at the first nonzero answer.
    for (const char* from = start; host_.send(kListaExtrato, param(&request), param(from)) == 0;
         from = nullptr) {
      std::int32_t n = 0;
      std::memcpy(&n, entry + 13, sizeof n);
      outcome.detail("entry " + std::to_string(n) + ", " + text(entry + 38, 15) + ", " +
                     money(number(entry + 30)) + ", balance " + money(number(entry + 22)));
      ++entries;
    }
    // One sale was posted, so exactly one entry must come back. An empty statement fails here too,
    // with a count of 0.
    if (entries != 1) return Outcome::failed(std::to_string(entries) + " entries listed, not 1");
    return outcome;
  }

  ModuleHost host_;
  // The same folder is kept in two spellings: backslashes for the table writer and the module, and
  // the caller's own form for std::filesystem.
  std::string store_;
  std::string nativeStore_;
  void* statement_ = nullptr;
  bool started_ = false;
};

}  // namespace

std::unique_ptr<Lane> makeClientStdLane(const std::string& moduleFolder,
                                        const std::string& storeFolder) {
  return std::make_unique<ClientStdLane>(moduleFolder, storeFolder);
}

}  // namespace kx::testing::day
