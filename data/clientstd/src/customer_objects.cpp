/*
 * Keeps the record buffers of two table objects and describes their layout to the base class once,
 * in the constructors. A statement is reached in two steps: Conecta settles the folder, then
 * AbreCliente turns a customer code into a file name, opens that file and goes through
 * createMissing when it is not found. Those two methods share name_, which selects the file that
 * the base class opens or creates. The customer table has a fixed name, and its registration field
 * is split in two after a read.
 */
#include "customer_objects.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "kx/data/table_fields.h"
#include "kx/platform/fs.h"
#include "kx/storeaccess/store.h"
#include "kx/storeaccess/wrappers.h"

namespace kx::data {
namespace {

DatObjLayout layoutOf(std::uint8_t* record, std::int32_t length, ESTRUTURA structure,
                      const char* table, std::vector<DatObjIndex> indexes) {
  DatObjLayout layout;
  layout.record = record;
  layout.recordLength = length;
  layout.structure = structure;
  layout.tableName = table;
  layout.indexes = std::move(indexes);
  return layout;
}

std::string baseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::size_t customerOffset(std::uint16_t field) {
  return fieldOffset(customer::structure(), field);
}

std::size_t entryOffset(std::uint16_t field) { return fieldOffset(statement::structure(), field); }

// The layout receives name_ while it is still empty. Later calls choose another file by rewriting
// those bytes in place.
DATOBJ_CC::DATOBJ_CC() : DATOBJ(DatObjAccess::kReadWrite) {
  DefineLayout(
      layoutOf(record_.data(), statement::kRecordLength, statement::structure(), name_, {}));
}

std::int32_t DATOBJ_CC::Conecta(const char* directory) {
  if (directory == nullptr) return DATOBJ::Conecta(nullptr);
  // The folder name is appended directly, so `directory` must already end with its separator.
  std::string folder = std::string(directory) + customer::kStatementFolder;
  // The folder and its separator must fit whole; a cut path would put the
  // statements somewhere else.
  if (folder.size() + 1 > kMaxDirectory) return DATOBJ::Conecta(nullptr);
  if (StoreExists(folder.c_str()) == 0) StoreMakeDir(folder.c_str());
  folder += '\\';
  return DATOBJ::Conecta(folder.c_str());
}

std::int32_t DATOBJ_CC::createMissing(std::uint32_t flags) {
  // The empty statement is made under a name of its own and then moved to
  // the customer's name, which never replaces a file: a statement another
  // checkout created meanwhile (maybe with entries already) stays as it is.
  const std::string folder = directory();
  std::string temporary;
  if (!platform::tempFileName(folder.c_str(), "cc", &temporary)) return DB_ERRO;
  // Cria works on the file named by name_, so the customer's name is set aside here and put back
  // below whether or not the creation worked.
  char target[sizeof name_];
  std::memcpy(target, name_, sizeof target);
  const std::string temporaryName = baseName(temporary);
  std::int32_t result = DB_ERRO;
  // The name has to fit with its NUL, which leaves 12 characters.
  if (temporaryName.size() < sizeof name_) {
    std::memcpy(name_, temporaryName.c_str(), temporaryName.size() + 1);
    result = Cria(flags);
    if (result == DB_OK) result = Flush();
    Fecha();
    std::memcpy(name_, target, sizeof name_);
  }
  const std::string targetPath = folder + target;
  if (result == DB_OK && FileRename((folder + temporaryName).c_str(), targetPath.c_str()) == 1) {
    return DB_OK;
  }
  // Reached when either the creation or the rename failed, so the temporary file goes in both
  // cases.
  FileDelete((folder + temporaryName).c_str());
  if (result != DB_OK) return result;
  // Another checkout's statement got the name first: it is used as it is.
  return FileExists(targetPath.c_str()) == 1 ? DB_OK : DB_ERRO;
}

std::int32_t DATOBJ_CC::AbreCliente(const char* customerCode, std::uint32_t flags) {
  Fecha();
  if (!connected()) return DB_HANDLE_INVALIDO;
  if (!statement::tableName(customerCode, name_)) return DB_ERRO;
  std::int32_t result = Abre(flags);
  // Only a missing file leads to creation; another open error is returned as it is.
  if (result == DB_NAO_ENCONTRADO) {
    result = createMissing(flags);
    if (result == DB_OK) result = Abre(flags);
  }
  if (result == DB_OK) IndiceAtual(-1);
  return result;
}

DATOBJ_CLIENTES::DATOBJ_CLIENTES() : DATOBJ(DatObjAccess::kReadWrite) {
  DefineLayout(layoutOf(record_.data(), customer::kRecordLength, customer::structure(),
                        customer::kTable,
                        {{customer::kByCode, customer::CODIGO, false},
                         {customer::kByDocument, customer::CPFCGC, false},
                         {customer::kByName, customer::NOME, true}}));
}

// Splits the registration: the last two digits become the agreement and the rest, without leading
// zeros, stays. "0001203" gives 3 and "12". With two characters or fewer the registration is
// emptied and the stored agreement kept.
void DATOBJ_CLIENTES::DepoisLer() {
  constexpr std::size_t kWidth = 14;
  char* registration =
      reinterpret_cast<char*>(record_.data() + customerOffset(customer::MATRICULA));
  std::uint8_t* agreement = record_.data() + customerOffset(customer::CONVENIO);
  const std::size_t length = strnlen(registration, kWidth);
  if (length <= 2) {
    std::memset(registration, 0, kWidth);
    return;
  }
  const char lastTwo[3] = {registration[length - 2], registration[length - 1], '\0'};
  const auto number = static_cast<std::int16_t>(std::atoi(lastTwo));
  std::size_t start = 0;
  while (start < length - 2 && registration[start] == '0') ++start;
  std::int16_t kept = 0;
  char rest[kWidth] = {};
  // A zero agreement or an empty rest clears both fields: "12300" ends as 0 and "".
  if (number != 0 && start < length - 2) {
    kept = number;
    std::memcpy(rest, registration + start, length - 2 - start);
  }
  std::memcpy(agreement, &kept, sizeof kept);
  std::memcpy(registration, rest, kWidth);
}

}  // namespace kx::data
