#include "kx/data/testing/data_host.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kx::data::testing {

DataHost::DataHost(const std::string& modulePath) : host_(modulePath) {
  started_ = host_.start("Dados");
}

DataHost::~DataHost() {
  if (started_) host_.finish();
}

std::int32_t DataHost::send(std::uint32_t message, DRVPARAM p1, DRVPARAM p2) {
  return host_.send(message, p1, p2);
}

std::int32_t DataHost::folders(const std::string& first, const std::string& second,
                               KXRFCONTEXT* context) {
  std::string a = first;
  std::string b = second;
  Guarded block("DIRDADOS", sizeof(DIRDADOS));
  DIRDADOS dirs{a.data(), b.data(), 0, 0, context};
  std::memcpy(block.data(), &dirs, sizeof dirs);
  const std::int32_t result = send(DrvDADOS_Diretorios, reinterpret_cast<DRVPARAM>(block.data()));
  block.check();
  return result;
}

std::int32_t DataHost::create(std::int32_t kind, void** object) {
  Guarded request("REQDADOS", sizeof(REQDADOS), 0);
  REQDADOS* r = static_cast<REQDADOS*>(request.data());
  r->Tipo = kind;
  const std::int32_t result = send(DrvDADOS_CriaObjeto, reinterpret_cast<DRVPARAM>(r));
  request.check();
  if (object != nullptr) *object = r->Objeto;
  return result;
}

std::int32_t DataHost::object(std::uint32_t message, void* object, std::int32_t index,
                              std::int32_t position, const std::string& key, Guarded* record,
                              DRVPARAM p2, REGDATAARQUIVO* fileDate) {
  Guarded request("REQDADOS", sizeof(REQDADOS), 0);
  REQDADOS* r = static_cast<REQDADOS*>(request.data());
  r->Indice = index;
  std::strncpy(r->Chave, key.c_str(), sizeof r->Chave - 1);
  r->Posicao = position;
  r->Registro = record != nullptr ? record->data() : nullptr;
  r->Objeto = object;
  r->DataArquivo = fileDate;
  const std::int32_t result = send(message, reinterpret_cast<DRVPARAM>(r), p2);
  request.check();
  if (record != nullptr) record->check();
  return result;
}

std::string DataHost::errorText() {
  Guarded text("ErroLiteral text", kErrorTextSize, 0);
  send(DrvDADOS_ErroLiteral, 0, reinterpret_cast<DRVPARAM>(text.data()));
  text.check();
  return std::string(static_cast<const char*>(text.data()));
}

std::int32_t DataHost::fileDate(void* object, std::string* date, std::string* time) {
  Guarded out("REGDATAARQUIVO", sizeof(REGDATAARQUIVO), 0);
  const std::int32_t result = this->object(DrvDADOS_DataArquivo, object, 0, 0, "", nullptr, 0,
                                           static_cast<REGDATAARQUIVO*>(out.data()));
  out.check();
  const auto value = out.as<REGDATAARQUIVO>();
  if (date != nullptr) *date = std::string(value.Data, strnlen(value.Data, sizeof value.Data));
  if (time != nullptr) *time = std::string(value.Hora, strnlen(value.Hora, sizeof value.Hora));
  return result;
}

}  // namespace kx::data::testing
