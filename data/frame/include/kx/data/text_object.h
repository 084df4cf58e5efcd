// The text-table flavour of the data objects: a REGFIXO (or a composite of
// them) driven by the data-object messages.
#pragma once
#include <memory>

#include "kx/data/frame.h"
#include "kx/data/regfixo.h"

namespace kx::data {

class TextObject : public DataObject {
 public:
  explicit TextObject(std::unique_ptr<REGFIXO> table) : table_(std::move(table)) {}
  ~TextObject() override;

  bool open(const Folders& folders) override;
  void close() override;
  bool read(std::int32_t indexNumber, std::int32_t position, const char* key) override;
  bool locate(std::int32_t indexNumber, const char* key) override;
  void exportTo(void* record) override;
  bool differs(const Folders& folders) override;
  bool refresh(const Folders& folders) override;
  bool fileDate(const Folders& folders, REGDATAARQUIVO* out) override;
  bool range(const char* lower, const char* upper) override;
  std::int32_t checkValue(const char* text) override;

  REGFIXO& table() { return *table_; }

 private:
  std::unique_ptr<REGFIXO> table_;
};

// "Erro %d" for a last error number, else "Sem Informação Complementar".
void textErrorLiteral(int lastError, char* out, std::size_t room);

}  // namespace kx::data
