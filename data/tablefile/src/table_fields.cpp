#include "kx/data/table_fields.h"

namespace kx::data {

std::uint16_t fieldWidth(const CAMPO& field) {
  switch (field.tipo) {
    case TC_INT8:
    case TC_FLAG:
      return 1;
    case TC_INT16:
    case TC_UINT16:
      return 2;
    case TC_INT32:
    case TC_LONG:
    case TC_FLOAT:
      return 4;
    case TC_DOUBLE:
      return 8;
    case TC_DATA:
    case TC_HORA:
      return 6;
    default:
      return field.tamanho;
  }
}

std::size_t fieldOffset(const ESTRUTURA& structure, std::size_t n) {
  std::size_t offset = 0;
  for (std::size_t i = 0; i < n && i < structure.nCampos; ++i) {
    offset += fieldWidth(structure.campos[i]);
  }
  return offset;
}

}  // namespace kx::data
