#include "kx/data/text_object.h"

#include <cstdio>

#include "kx/data/fields.h"

namespace kx::data {

TextObject::~TextObject() = default;

bool TextObject::open(const Folders& folders) {
  return table_->Abre(folders.first, folders.second, RFOPEN_READ);
}

void TextObject::close() { table_->Fecha(); }

bool TextObject::read(std::int32_t indexNumber, std::int32_t position, const char* key) {
  table_->setIndexNumber(indexNumber);
  switch (position) {
    case POS_CHAVE:
      table_->Le(key);
      break;
    case POS_PRIMEIRO:
      table_->Primeiro();
      break;
    case POS_ULTIMO:
      table_->Ultimo();
      break;
    default:
      if (position > 0) {
        table_->Proximo(position);
      } else {
        table_->Anterior(-position);
      }
      break;
  }
  return table_->hasCurrent();
}

bool TextObject::locate(std::int32_t indexNumber, const char* key) {
  table_->setIndexNumber(indexNumber);
  table_->Localiza(key);
  return table_->hasCurrent();
}

void TextObject::exportTo(void* record) { table_->Exporta(record); }

bool TextObject::differs(const Folders& folders) {
  return table_->Diferente(folders.first, folders.second);
}

bool TextObject::refresh(const Folders& folders) {
  return table_->Atualiza(folders.first, folders.second);
}

bool TextObject::fileDate(const Folders& folders, REGDATAARQUIVO* out) {
  return table_->DataHora(folders.first, out);
}

bool TextObject::range(const char* lower, const char* upper) { return table_->Faixa(lower, upper); }

std::int32_t TextObject::checkValue(const char* text) { return table_->ConfereValor(text); }

void textErrorLiteral(int lastError, char* out, std::size_t room) {
  if (lastError != 0) {
    char text[32];
    std::snprintf(text, sizeof text, "Erro %d", lastError);
    copyText(out, room, text);
  } else {
    copyText(out, room, "Sem Informação Complementar");
  }
}

}  // namespace kx::data
