#include "kx/data/datobj.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kx::data {

DATOBJ::DATOBJ(DatObjAccess access) : access_(access) {}

DATOBJ::~DATOBJ() { DATOBJ::Desconecta(); }

void DATOBJ::DefineLayout(const DatObjLayout& layout) {
  layout_ = layout;
  if (layout_.record != nullptr) std::memset(layout_.record, 0, layout_.recordLength);
}

std::int32_t DATOBJ::Conecta(const char* directory) {
  DATOBJ::Desconecta();
  if (directory == nullptr || std::strlen(directory) > kMaxDirectory) {
    last_ = DB_ERRO;
    return last_;
  }
  directory_ = directory;
  last_ = DBASE_Conecta(&connection_, directory);
  if (last_ != DB_OK) connection_ = 0;
  return last_;
}

void DATOBJ::Desconecta() {
  if (connection_ == 0) return;
  DBASE_Fecha(connection_);
  open_ = false;
  DBASE_Desconecta(connection_);
  connection_ = 0;
}

std::int32_t DATOBJ::measureOpenTable() {
  std::int32_t bytes = 0;
  std::int32_t result = DBASE_LeEstrutura(connection_, nullptr, &bytes);
  if (result != DB_OK) return result;
  // The structure comes back as the descriptor followed by the fields.
  std::vector<std::uint8_t> block(sizeof(ESTRUTURA) + static_cast<std::size_t>(bytes));
  auto* structure = reinterpret_cast<ESTRUTURA*>(block.data());
  result = DBASE_LeEstrutura(connection_, structure, &bytes);
  if (result != DB_OK) return result;
  std::int32_t length = 0;
  for (std::uint16_t i = 0; i < structure->nCampos; ++i) {
    CAMPO field;
    std::memcpy(&field, reinterpret_cast<const std::uint8_t*>(structure->campos) + i * sizeof field,
                sizeof field);
    length += fieldWidth(field);
  }
  tableLength_ = length;
  buffer_.assign(static_cast<std::size_t>(std::max(length, 1)), 0);
  return DB_OK;
}

std::int32_t DATOBJ::attachIndexes(std::uint32_t extraFlags) {
  for (const DatObjIndex& index : layout_.indexes) {
    if (index.name == nullptr) break;
    const std::uint32_t flags = extraFlags | (index.duplicates ? DB_DUPLICADAS : 0);
    last_ = DBASE_AssociaIndiceId(connection_, index.name, index.field, flags);
    if (last_ != DB_OK) return last_;
  }
  if (!layout_.indexes.empty() && layout_.indexes.front().name != nullptr) {
    last_ = DBASE_IndiceAtualId(connection_, layout_.indexes.front().field);
  }
  return last_;
}

std::int32_t DATOBJ::Abre(std::uint32_t flags) {
  DATOBJ::Fecha();
  if (connection_ == 0) return last_ = DB_HANDLE_INVALIDO;
  last_ = DBASE_Abre(connection_, layout_.tableName, flags);
  if (last_ == DB_OK) last_ = measureOpenTable();
  if (last_ == DB_OK) attachIndexes(0);
  if (last_ != DB_OK) {
    DBASE_Fecha(connection_);
    return last_;
  }
  open_ = true;
  return last_;
}

std::int32_t DATOBJ::Cria(std::uint32_t flags) {
  if (!writable()) return last_ = DB_ERRO;
  DATOBJ::Fecha();
  if (connection_ == 0) return last_ = DB_HANDLE_INVALIDO;
  last_ = DBASE_Cria(connection_, layout_.tableName, &layout_.structure, flags);
  if (last_ == DB_OK) last_ = measureOpenTable();
  if (last_ == DB_OK) attachIndexes(DB_CRIA_INDICE);
  if (last_ != DB_OK) {
    DBASE_Fecha(connection_);
    return last_;
  }
  open_ = true;
  return last_;
}

void DATOBJ::Fecha() {
  if (connection_ != 0) DBASE_Fecha(connection_);
  open_ = false;
}

std::int32_t DATOBJ::Flush() {
  if (!writable()) return last_ = DB_ERRO;
  return last_ = DBASE_Flush(connection_);
}

std::int32_t DATOBJ::IndiceAtual(std::int32_t field) {
  return last_ = DBASE_IndiceAtualId(connection_, field);
}

std::int32_t DATOBJ::Existe(const void* key) {
  last_ = DBASE_Existe(connection_, key);
  return last_ == DB_OK ? 1 : 0;
}

template <typename Call>
std::int32_t DATOBJ::readInto(Call call) {
  if (buffer_.empty()) return last_ = DB_ERRO;
  last_ = call(buffer_.data());
  if (last_ == DB_OK && layout_.record != nullptr) {
    std::memcpy(layout_.record, buffer_.data(),
                static_cast<std::size_t>(std::min(tableLength_, layout_.recordLength)));
  }
  return last_;
}

std::int32_t DATOBJ::Le(const void* key) {
  AntesLer();
  readInto([&](void* b) { return DBASE_Le(connection_, key, b); });
  if (last_ == DB_OK) DepoisLer();
  return last_;
}

std::int32_t DATOBJ::Localiza(const void* key) {
  AntesLer();
  readInto([&](void* b) { return DBASE_Localiza(connection_, key, b); });
  if (last_ == DB_OK) DepoisLer();
  return last_;
}

std::int32_t DATOBJ::Primeiro() {
  AntesLer();
  readInto([&](void* b) { return DBASE_Primeiro(connection_, b); });
  if (last_ == DB_OK) DepoisLer();
  return last_;
}

std::int32_t DATOBJ::Ultimo() {
  AntesLer();
  readInto([&](void* b) { return DBASE_Ultimo(connection_, b); });
  if (last_ == DB_OK) DepoisLer();
  return last_;
}

std::int32_t DATOBJ::Proximo(std::int32_t n) {
  AntesLer();
  for (std::int32_t i = 0; i < n; ++i) {
    if (readInto([&](void* b) { return DBASE_Proximo(connection_, b); }) != DB_OK) break;
  }
  if (last_ == DB_OK) DepoisLer();
  return last_;
}

std::int32_t DATOBJ::Anterior(std::int32_t n) {
  AntesLer();
  for (std::int32_t i = 0; i < n; ++i) {
    if (readInto([&](void* b) { return DBASE_Anterior(connection_, b); }) != DB_OK) break;
  }
  if (last_ == DB_OK) DepoisLer();
  return last_;
}

std::int32_t DATOBJ::NRegistros() { return DBASE_NRegistros(connection_); }

std::int32_t DATOBJ::Posiciona(POSICAO* position) {
  return last_ = DBASE_Posiciona(connection_, position, nullptr);
}

std::int32_t DATOBJ::Grava() {
  if (!writable()) return last_ = DB_ERRO;
  if (tableLength_ != layout_.recordLength) return last_ = DB_CABECALHO_INVALIDO;
  AntesGravar();
  last_ = DBASE_Grava(connection_, layout_.record);
  DepoisGravar();
  return last_;
}

std::int32_t DATOBJ::Insere() {
  if (!writable()) return last_ = DB_ERRO;
  if (tableLength_ != layout_.recordLength) return last_ = DB_CABECALHO_INVALIDO;
  AntesGravar();
  last_ = DBASE_Insere(connection_, layout_.record);
  DepoisGravar();
  return last_;
}

std::int32_t DATOBJ::Exclui() {
  if (!writable()) return last_ = DB_ERRO;
  return last_ = DBASE_Exclui(connection_);
}

const char* DATOBJ::ErroLiteral() const { return DBASE_ErroLiteral(last_); }

bool DATOBJ::Atualiza(const char* secondDirectory) {
  if (writable()) return false;
  const bool wasOpen = open_;
  const std::string first = directory_;
  DATOBJ::Desconecta();
  bool copied = false;
  if (DATOBJ::Conecta(secondDirectory) == DB_OK &&
      DATOBJ::Abre(DB_NAO_ESPERA | DB_COMPARTILHADO) == DB_OK) {
    copied = DBASE_Copia(connection_, first.c_str(), nullptr, nullptr) == DB_OK;
  }
  const std::int32_t result = last_;
  DATOBJ::Desconecta();
  if (DATOBJ::Conecta(first.c_str()) == DB_OK && wasOpen) DATOBJ::Abre(DB_COMPARTILHADO);
  if (!copied) last_ = result;
  return copied;
}

bool DATOBJ::open(const Folders&) { return Abre(DB_COMPARTILHADO) == DB_OK; }

void DATOBJ::close() { Fecha(); }

bool DATOBJ::read(std::int32_t indexNumber, std::int32_t position, const char* key) {
  // A failed selection reads nothing: a read on the previous index would
  // answer a record of another order.
  if (IndiceAtual(indexNumber) != DB_OK) return false;
  switch (position) {
    case POS_CHAVE:
      return Le(key) == DB_OK;
    case POS_PRIMEIRO:
      return Primeiro() == DB_OK;
    case POS_ULTIMO:
      return Ultimo() == DB_OK;
    default:
      if (position > 0) return Proximo(position) == DB_OK;
      return Anterior(position == INT32_MIN ? INT32_MAX : -position) == DB_OK;
  }
}

bool DATOBJ::locate(std::int32_t indexNumber, const char* key) {
  if (IndiceAtual(indexNumber) != DB_OK) return false;
  return Localiza(key) == DB_OK;
}

}  // namespace kx::data
