#include "kx/data/frame.h"

#include <cstring>
#include <new>

#include "kx/data/fields.h"

namespace kx::data {
namespace {

// The request's key as a text even when the front-end filled all 85 bytes.
struct KeyText {
  explicit KeyText(const REQDADOS& request) {
    std::memcpy(text, request.Chave, kKeyTextSize);
    text[kKeyTextSize] = '\0';
  }
  char text[kKeyTextSize + 1];
};

// What a message answers when its object is missing or not one of ours.
std::int32_t noObjectResult(std::uint32_t message) {
  switch (message) {
    case DrvDADOS_VerificaCarga:
      return 0;
    case DrvDADOS_Atualiza:
    case DrvDADOS_DataArquivo:
    case DrvDADOS_Faixa:
    case DrvDADOS_ConfereValor:
      return DADOS_ERRO;
    default:
      return DADOS_OBJETO_INVALIDO;
  }
}

}  // namespace

std::optional<std::int32_t> DataFrame::serve(std::uint32_t message, DRVPARAM p1, DRVPARAM p2) {
  auto* request = reinterpret_cast<REQDADOS*>(p1);
  switch (message) {
    case DrvDADOS_Diretorios:
      return setFolders(reinterpret_cast<const DIRDADOS*>(p1));
    case DrvDADOS_CriaObjeto:
      return create(request);
    case DrvDADOS_DestroiObjeto:
      return destroy(request);
    case DrvDADOS_ErroLiteral: {
      auto* out = reinterpret_cast<char*>(p2);
      if (out == nullptr) return DADOS_ERRO;
      return errorLiteral(errorTextOfObject() ? find(request) : nullptr, out);
    }
    case DrvDADOS_Abre:
    case DrvDADOS_Fecha:
    case DrvDADOS_Le:
    case DrvDADOS_Localiza:
    case DrvDADOS_VerificaCarga:
    case DrvDADOS_Atualiza:
    case DrvDADOS_DataArquivo:
    case DrvDADOS_Faixa:
    case DrvDADOS_ConfereValor:
      return onObject(message, request, p2);
    default:
      return std::nullopt;
  }
}

std::int32_t DataFrame::setFolders(const DIRDADOS* block) {
  if (block == nullptr) return DADOS_OBJETO_INVALIDO;
  copyText(folders_.first, sizeof folders_.first, block->Diretorio1);
  copyText(folders_.second, sizeof folders_.second, block->Diretorio2);
  selectContext(block->Contexto);
  return DADOS_OK;
}

std::int32_t DataFrame::create(REQDADOS* request) {
  if (request == nullptr) return DADOS_OBJETO_INVALIDO;
  std::int32_t refusal = DADOS_OBJETO_INVALIDO;
  std::unique_ptr<DataObject> object;
  try {
    object = makeObject(request->Tipo, &refusal);
  } catch (const std::bad_alloc&) {
    return DADOS_SEM_MEMORIA;
  }
  if (object == nullptr) return refusal;
  for (auto& slot : objects_) {
    if (slot == nullptr) {
      request->Objeto = object.get();
      slot = std::move(object);
      return DADOS_OK;
    }
  }
  return tableFullResult();
}

std::int32_t DataFrame::destroy(REQDADOS* request) {
  const std::size_t slot = slotOf(request);
  if (slot == kNoSlot) return DADOS_OBJETO_INVALIDO;
  std::unique_ptr<DataObject> object = std::move(objects_[slot]);
  object->close();
  return DADOS_OK;
}

std::size_t DataFrame::slotOf(const REQDADOS* request) const {
  if (request == nullptr || request->Objeto == nullptr) return kNoSlot;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    if (objects_[i] != nullptr && objects_[i].get() == request->Objeto) return i;
  }
  return kNoSlot;
}

DataObject* DataFrame::find(const REQDADOS* request) const {
  const std::size_t slot = slotOf(request);
  return slot == kNoSlot ? nullptr : objects_[slot].get();
}

std::int32_t DataFrame::onObject(std::uint32_t message, REQDADOS* request, DRVPARAM p2) {
  DataObject* object = find(request);
  if (object == nullptr) return noObjectResult(message);
  switch (message) {
    case DrvDADOS_Abre:
      return object->open(folders_) ? DADOS_OK : DADOS_ERRO;
    case DrvDADOS_Fecha:
      object->close();
      return DADOS_OK;
    case DrvDADOS_Le:
    case DrvDADOS_Localiza: {
      const KeyText key(*request);
      const std::int32_t indexNumber = request->Indice + 1;
      const bool current = message == DrvDADOS_Le
                               ? object->read(indexNumber, request->Posicao, key.text)
                               : object->locate(indexNumber, key.text);
      if (!current) return DADOS_NAO_ENCONTRADO;
      if (request->Registro != nullptr) object->exportTo(request->Registro);
      return DADOS_OK;
    }
    case DrvDADOS_VerificaCarga:
      return verifyLoad(*object);
    case DrvDADOS_Atualiza:
      return object->refresh(folders_) ? DADOS_OK : DADOS_ERRO;
    case DrvDADOS_DataArquivo:
      return fileDate(*object, request->DataArquivo);
    case DrvDADOS_Faixa: {
      const KeyText key(*request);
      return range(*object, key.text, reinterpret_cast<const char*>(p2));
    }
    case DrvDADOS_ConfereValor:
      return checkValue(*object, reinterpret_cast<const char*>(p2));
    default:
      return DADOS_OBJETO_INVALIDO;
  }
}

void DataFrame::destroyAll() {
  for (auto& slot : objects_) {
    if (slot == nullptr) continue;
    std::unique_ptr<DataObject> object = std::move(slot);
    object->close();
  }
}

int DataFrame::objectCount() const {
  int n = 0;
  for (const auto& slot : objects_) n += slot != nullptr ? 1 : 0;
  return n;
}

}  // namespace kx::data
