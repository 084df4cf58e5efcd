// DATOBJ: one table of the table file library as a data object. It holds a
// connection to a data folder, the open table with its indexes, the
// subclass's record and the table's structure.
//
// Two variants come from this one class: the read-only one of the table-file
// data module, which adds the refresh by copy, and the read/write one of the
// customer module, which adds create, write, insert, delete and flush.
//
// Reads go through a buffer sized from the opened table and only the shorter
// of the two record lengths reaches the subclass's record, so a table whose
// records grew (fields appended by a restructure) never overruns it; a write
// to such a table is refused (-4), as it would lose the fields it lacks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kx/data/frame.h"
#include "kx/data/table_fields.h"
#include "kx/kxdb.h"

namespace kx::data {

enum class DatObjAccess { kReadOnly, kReadWrite };

struct DatObjIndex {
  const char* name;
  std::int32_t field;
  bool duplicates;
};

// What a subclass describes in DefineLayout.
struct DatObjLayout {
  std::uint8_t* record = nullptr;
  std::int32_t recordLength = 0;
  ESTRUTURA structure{};
  const char* tableName = nullptr;
  std::vector<DatObjIndex> indexes;
};

class DATOBJ : public DataObject {
 public:
  // The longest folder text the object keeps (the table library's limit).
  static constexpr std::size_t kMaxDirectory = 127;

  explicit DATOBJ(DatObjAccess access);
  ~DATOBJ() override;
  DATOBJ(const DATOBJ&) = delete;
  DATOBJ& operator=(const DATOBJ&) = delete;

  // -1 for a folder longer than kMaxDirectory: it is never cut.
  virtual std::int32_t Conecta(const char* directory);
  virtual void Desconecta();
  virtual std::int32_t Abre(std::uint32_t flags);
  virtual void Fecha();
  std::int32_t Cria(std::uint32_t flags);  // read/write
  std::int32_t Flush();                    // read/write

  virtual void AntesLer() {}
  virtual void DepoisLer() {}
  virtual void AntesGravar() {}
  virtual void DepoisGravar() {}

  std::int32_t IndiceAtual(std::int32_t field);
  std::int32_t Existe(const void* key);  // 1 when it exists
  std::int32_t Le(const void* key);
  std::int32_t Localiza(const void* key);
  std::int32_t Primeiro();
  std::int32_t Ultimo();
  std::int32_t Proximo(std::int32_t n = 1);
  std::int32_t Anterior(std::int32_t n = 1);
  std::int32_t NRegistros();
  std::int32_t Posiciona(POSICAO* position);
  std::int32_t Grava();   // read/write
  std::int32_t Insere();  // read/write
  std::int32_t Exclui();  // read/write
  virtual void Exporta(void* out) = 0;
  const char* ErroLiteral() const;
  // Read-only: copies the table and its indexes from `secondDirectory` into
  // the object's folder and comes back to it, reopened as it was.
  virtual bool Atualiza(const char* secondDirectory);

  std::int32_t lastResult() const { return last_; }
  bool connected() const { return connection_ != 0; }
  bool isOpen() const { return open_; }
  const std::string& directory() const { return directory_; }

  // The data-object messages.
  bool open(const Folders& folders) override;
  void close() override;
  bool read(std::int32_t indexNumber, std::int32_t position, const char* key) override;
  bool locate(std::int32_t indexNumber, const char* key) override;
  void exportTo(void* record) override { Exporta(record); }
  bool differs(const Folders&) override { return false; }
  bool refresh(const Folders& folders) override { return Atualiza(folders.second); }
  bool fileDate(const Folders&, REGDATAARQUIVO*) override { return false; }
  bool range(const char*, const char*) override { return false; }
  std::int32_t checkValue(const char*) override { return 0; }

 protected:
  // Subclasses call this from their constructor; the record is zeroed.
  void DefineLayout(const DatObjLayout& layout);
  std::uint8_t* record() { return layout_.record; }

 private:
  template <typename Call>
  std::int32_t readInto(Call call);
  std::int32_t measureOpenTable();
  bool writable() const { return access_ == DatObjAccess::kReadWrite; }
  std::int32_t attachIndexes(std::uint32_t extraFlags);

  DatObjAccess access_;
  DatObjLayout layout_;
  std::vector<std::uint8_t> buffer_;  // one record of the opened table
  std::int32_t tableLength_ = 0;      // record length of the opened table
  std::int32_t last_ = 0;
  CONEXAO connection_ = 0;
  std::string directory_;
  bool open_ = false;
};

}  // namespace kx::data
