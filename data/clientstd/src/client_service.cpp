/*
 * Keeps customer statements and looks customers up for the front-end. create connects a statement
 * object, stores it in a free slot and hands its address back in the request; the other calls find
 * it again by that address. An object has one table and one listing position, so a listing lasts
 * over several calls with the table open, and posting, reading one entry or fetching a balance
 * through the same object ends it. lookUp works without an object, but then gives no balance.
 */
#include "client_service.h"

#include <cstdio>
#include <new>

#include "customer_records.h"
#include "kx/data/fields.h"
#include "kx/kxaux/logs.h"
#include "kx/kxaux/numbers.h"

namespace kx::data {
namespace {

// Posting keeps every other checkout out of the statement while it reads
// the last balance and appends the next entry.
constexpr std::uint32_t kPostingFlags = DB_LEITURA_ESCRITA | DB_NEGA_ESCRITA;

// The request's key as a text even when the front-end filled all 85 bytes.
struct KeyText {
  explicit KeyText(const REQDADOS& request) {
    std::memcpy(text, request.Chave, kKeyTextSize);
    text[kKeyTextSize] = '\0';
  }
  char text[kKeyTextSize + 1];
};

// Expects the wanted entry in the table's buffer, just read by the caller, and turns it into the
// request's layout. `number` is the position counted from 1, not a stored field.
void fillEntry(const StatementObject& object, const char* customerCode, std::int32_t number,
               void* out) {
  const std::uint8_t* entry = object.table.entry();
  using namespace regextrato;
  // All nine characters of the field: the echo needs no terminator.
  std::memset(static_cast<char*>(out) + kCustomer, 0, 9);
  std::memcpy(static_cast<char*>(out) + kCustomer, customerCode, strnlen(customerCode, 9));
  putAt(out, kEntry, number);
  // Stored as 16 bits but passed to the caller as one byte; post widens it back the same way.
  putAt(out, kOperation,
        static_cast<std::uint8_t>(getAt<std::int16_t>(entry, entryOffset(statement::OPERACAO))));
  putAt(out, kEntryAgain, number);
  putAt(out, kBalance, getAt<double>(entry, entryOffset(statement::SALDO)));
  putAt(out, kValue, getAt<double>(entry, entryOffset(statement::VALOR)));
  putText(out, kDateTime, 15,
          reinterpret_cast<const char*>(entry + entryOffset(statement::DATAHORA)), 15);
  putAt(out, kCoupon, getAt<std::int32_t>(entry, entryOffset(statement::CUPOM)));
  putText(out, kOperator, 9,
          reinterpret_cast<const char*>(entry + entryOffset(statement::OPERADOR)), 8);
}

}  // namespace

// The address is only compared with the slots, never followed, so one that was already destroyed
// or never handed out gives null.
StatementObject* ClientService::find(const REQDADOS* request) const {
  if (request == nullptr || request->Objeto == nullptr) return nullptr;
  for (const auto& object : objects_) {
    if (object && object.get() == request->Objeto) return object.get();
  }
  return nullptr;
}

std::size_t ClientService::objectCount() const {
  std::size_t count = 0;
  for (const auto& object : objects_) count += object ? 1 : 0;
  return count;
}

std::int32_t ClientService::create(REQDADOS* request) {
  if (request == nullptr) return DADOS_ERRO_CONEXAO;
  for (auto& slot : objects_) {
    if (slot) continue;
    std::unique_ptr<StatementObject> object(new (std::nothrow) StatementObject);
    if (!object) return DADOS_SEM_MEMORIA;
    // The object enters the slot only once it is connected; on failure it is freed here and the
    // slot stays empty.
    if (object->table.Conecta(second_) != DB_OK) return DADOS_ERRO_CONEXAO;
    slot = std::move(object);
    request->Objeto = slot.get();
    return DADOS_OK;
  }
  return DADOS_ERRO_CONEXAO;
}

std::int32_t ClientService::destroy(REQDADOS* request) {
  StatementObject* object = find(request);
  if (object == nullptr) return DADOS_OBJETO_INVALIDO;
  for (auto& slot : objects_) {
    if (slot.get() == object) slot.reset();
  }
  // Cleared so that a second destroy with this request is refused.
  request->Objeto = nullptr;
  return DADOS_OK;
}

void ClientService::destroyAll() {
  for (auto& slot : objects_) slot.reset();
}

// Appends one entry: its number is the record count before the insert, and its balance is the last
// balance plus the value. With two entries, a last balance of 10.00 and a value of -2.50, it
// writes entry "00002" with 7.50. An empty statement starts at "00000" with the value itself as
// balance.
std::int32_t ClientService::post(REQDADOS* request, char* entryText) {
  StatementObject* object = find(request);
  if (object == nullptr || request->Registro == nullptr) return DADOS_ERRO_CONEXAO;
  const KeyText code(*request);
  const void* in = request->Registro;
  DATOBJ_CC& table = object->table;
  // The table is about to be reopened for posting, which takes it away from a listing in progress.
  object->listing = false;
  if (table.AbreCliente(code.text, kPostingFlags) != DB_OK) {
    table.Fecha();
    return DADOS_ERRO_CONEXAO;
  }
  using namespace regextrato;
  const auto operation = static_cast<std::int16_t>(getAt<std::uint8_t>(in, kOperation));
  const double value = getAt<double>(in, kValue);
  // Clears the entry buffer, so it may run only after the last balance has been taken from that
  // buffer. The key is put in afterwards.
  const auto fill = [&](double balance) {
    table.clearEntry();
    std::uint8_t* entry = table.entry();
    putAt(entry, entryOffset(statement::OPERACAO), operation);
    putAt(entry, entryOffset(statement::SALDO), balance);
    putAt(entry, entryOffset(statement::VALOR), value);
    putText(entry, entryOffset(statement::DATAHORA), 15, static_cast<const char*>(in) + kDateTime,
            15);
    putAt(entry, entryOffset(statement::CUPOM), getAt<std::int32_t>(in, kCoupon));
    putText(entry, entryOffset(statement::OPERADOR), 8, static_cast<const char*>(in) + kOperator,
            9);
  };

  // Tells the log where posting stopped: 3 for reading the count or the last entry, 2 for the key
  // or the insert. The caller sees the same error for both.
  int step = 0;
  const std::int32_t count = table.NRegistros();
  double balance = KXAUX_AjustaDecimais(value);
  if (count < 0) {
    step = 3;
  } else if (count > 0) {
    if (table.Ultimo() == DB_OK) {
      balance =
          KXAUX_AjustaDecimais(getAt<double>(table.entry(), entryOffset(statement::SALDO)) + value);
    } else {
      step = 3;
    }
  }
  const auto number = static_cast<std::uint32_t>(count < 0 ? 0 : count);
  char numberText[12];
  std::snprintf(numberText, sizeof numberText, "%05lu", static_cast<unsigned long>(number));
  if (step == 0) {
    fill(balance);
    char key[14];
    if (!statement::entryKey(code.text, number, key)) {
      step = 2;
    } else {
      putText(table.entry(), entryOffset(statement::CODIGO), 14, key, sizeof key);
      if (table.Insere() != DB_OK) step = 2;
    }
  }
  // Done before the result is looked at, so a failed posting also gives up its hold on the
  // statement.
  table.Flush();
  table.Fecha();
  if (step != 0) {
    KXAUX_PRINTFERRO("CSTD", "FazOper Passo %d, Cliente=%s, NOper=%s, Oper=%d, Valor =%lf", step,
                     code.text, numberText, static_cast<int>(operation), value);
    return DADOS_ERRO_CONEXAO;
  }
  // Five digits and a NUL: entryKey has already refused a number of 100000 or more.
  if (entryText != nullptr) copyText(entryText, 6, numberText);
  return DADOS_OK;
}

// Gives the next live entry from the object's position on that is not older than the start date.
// Both callers have checked Registro, which is written without a test here.
std::int32_t ClientService::nextListed(StatementObject& object, REQDADOS& request) {
  DATOBJ_CC& table = object.table;
  const KeyText code(request);
  while (table.isOpen()) {
    // Record order: the key is the record number. A deleted entry keeps
    // its number and is passed over; only the end of the file ends.
    std::int32_t number = object.position;
    const std::int32_t read = table.Le(&number);
    if (read == DB_REGISTRO_EXCLUIDO) {
      ++object.position;
      continue;
    }
    if (read != DB_OK) break;
    // Moved on before the entry is handed out, so record 0 is reported as entry 1 and the next
    // call starts at record 1.
    ++object.position;
    char date[16] = {};
    std::memcpy(date, table.entry() + entryOffset(statement::DATAHORA), 15);
    // Only the first 8 characters count. A shorter start date acts as a prefix: entries beginning
    // with it pass, as do those that sort after it.
    if (std::strncmp(date, object.startDate, 8) >= 0) {
      fillEntry(object, code.text, object.position, request.Registro);
      return DADOS_OK;
    }
  }
  table.Fecha();
  object.listing = false;
  return DADOS_NAO_ENCONTRADO;
}

// A start date opens the statement and gives its first matching entry, an empty one only ends the
// listing, and null asks for the next entry of the listing already open.
std::int32_t ClientService::list(REQDADOS* request, const char* startDate) {
  StatementObject* object = find(request);
  if (object == nullptr || request->Registro == nullptr) return DADOS_NAO_ENCONTRADO;
  if (startDate != nullptr) {
    object->table.Fecha();
    object->listing = false;
    if (startDate[0] == '\0') return DADOS_OK;
    object->position = 0;
    std::memset(object->startDate, 0, sizeof object->startDate);
    std::memcpy(object->startDate, startDate, strnlen(startDate, 8));
    const KeyText code(*request);
    if (object->table.AbreCliente(code.text, DB_COMPARTILHADO) != DB_OK) {
      object->table.Fecha();
      return DADOS_ERRO_CONEXAO;
    }
    object->listing = true;
  }
  if (!object->listing) return DADOS_NAO_ENCONTRADO;
  return nextListed(*object, *request);
}

// A listing from the first entry, then one more step from entry `wanted`
// on: a deleted entry there gives the next live one.
std::int32_t ClientService::readEntry(REQDADOS* request) {
  StatementObject* object = find(request);
  if (object == nullptr || request->Registro == nullptr) return DADOS_NAO_ENCONTRADO;
  // Taken before list runs, because list writes the first entry, with its number, into the same
  // record.
  const std::int32_t wanted = getAt<std::int32_t>(request->Registro, regextrato::kEntry);
  // Entries are numbered from 1: nothing comes before the first.
  if (wanted <= 0) return DADOS_NAO_ENCONTRADO;
  static constexpr char kEveryEntry[] = "00000000000000";
  std::int32_t result = list(request, kEveryEntry);
  if (result == DADOS_OK) {
    // Entry 3 is record 2. The start date of zeros set by list still holds for this step.
    object->position = wanted - 1;
    result = nextListed(*object, *request);
  }
  object->table.Fecha();
  object->listing = false;
  return result;
}

void ClientService::lastBalance(StatementObject& object, const char* customerCode, void* out) {
  DATOBJ_CC& table = object.table;
  table.Fecha();
  object.listing = false;
  if (table.AbreCliente(customerCode, DB_COMPARTILHADO) == DB_OK && table.NRegistros() > 0 &&
      table.Ultimo() == DB_OK) {
    putAt(out, regcliente::kBalance, getAt<double>(table.entry(), entryOffset(statement::SALDO)));
  }
  table.Fecha();
}

std::int32_t ClientService::lookUp(REQDADOS* request) {
  if (request == nullptr) return DADOS_NAO_ENCONTRADO;
  static constexpr std::uint16_t kIndexOf[] = {customer::CODIGO, customer::NOME, customer::CPFCGC,
                                               customer::MATRICULA};
  // The index number is the position in kIndexOf, so the range must be checked before that array
  // is read: 0 code, 1 name, 2 document, 3 registration.
  if (request->Indice < 0 || request->Indice > 3) return DADOS_NAO_ENCONTRADO;
  std::unique_ptr<DATOBJ_CLIENTES> customers(new (std::nothrow) DATOBJ_CLIENTES);
  if (!customers) return DADOS_SEM_MEMORIA;
  if (customers->Conecta(second_) != DB_OK) return DADOS_ERRO_CONEXAO;
  // The key is read as wide as the index's field: room for any of them.
  char key[256] = {};
  std::memcpy(key, request->Chave, strnlen(request->Chave, kKeyTextSize));
  bool found = false;
  if (customers->Abre(DB_COMPARTILHADO) == DB_OK) {
    // A selection the table refuses reads nothing: the previous index would
    // answer the customer whose code equals a registration number.
    found =
        customers->IndiceAtual(kIndexOf[request->Indice]) == DB_OK && customers->Le(key) == DB_OK;
    customers->Fecha();
  }
  void* out = request->Registro;
  char customerCode[10] = {};
  if (found) {
    // Copied out, since the customer table is released before the statement is opened with this
    // code. The tenth byte stays zero and ends a code of full width.
    std::memcpy(customerCode, customers->data() + customerOffset(customer::CODIGO), 9);
    if (out != nullptr) {
      std::memcpy(static_cast<std::uint8_t*>(out) + regcliente::kRecord,
                  customers->data() + customerOffset(customer::CODIGO), regcliente::kRecordBytes);
    }
  }
  customers.reset();
  // Comes after the record copy and before lastBalance, which overwrites it only with a balance it
  // could read. It is written for a customer not found as well.
  if (out != nullptr) putAt(out, regcliente::kBalance, 0.0);
  if (!found) return DADOS_NAO_ENCONTRADO;
  StatementObject* object = find(request);
  if (object != nullptr && out != nullptr) lastBalance(*object, customerCode, out);
  return DADOS_OK;
}

std::int32_t ClientService::errorLiteral(REQDADOS* request, char* out) {
  StatementObject* object = find(request);
  if (object == nullptr || out == nullptr) return DADOS_OBJETO_INVALIDO;
  copyText(out, kErrorTextSize, object->table.ErroLiteral());
  return DADOS_OK;
}

}  // namespace kx::data
