// REGFIXO: a sorted text table of fixed-length lines under a one-line header,
// searched by binary search on the key at the start of each line and read
// record by record in place, never loaded whole.
//
// The working copy lies in the first data folder and is read through the
// local file wrappers; a fresh copy is compared with and taken from the second
// data folder (local, a share or the store server) through the store layer.
// Subclasses name the file, the tag, the record length and the key kind, and
// export a record into the front-end's record; composites join several tables.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kx/data/records.h"
#include "kx/kxaux/dates.h"
#include "kx/storeaccess/wrappers.h"

namespace kx::data {

// The module-wide last error numbers of the text tables.
enum : int {
  kTableNoError = 0,
  kTableBadFormat = 10,  // short header, wrong tag, key length or record count
  kTableTruncated = 11,  // the record count does not fit the file
  kTableNotOpen = 12,    // search or navigation on a closed or empty table
  kTableEndOfFile = 13,  // a record read came back short
  kTableNoRanges = 14,   // range asked of a table that does not allow it
};

// What every table of one module shares: the last error number (one per
// module, as the front-end reads it), where trace lines go, and a count of
// the reads made from table files (for measurements).
struct TableEnv {
  int lastError = kTableNoError;
  const char* traceTag = "";
  // Receives each trace line; null drops them.
  void (*trace)(const char* tag, const char* text) = nullptr;
  std::uint64_t recordReads = 0;

  void traceLine(const char* format, ...) const __attribute__((format(printf, 2, 3)));
};

// What a subclass fixes about its table.
struct TableLayout {
  const char* tag;             // 4 characters, compared byte for byte
  const char* fileName;        // appended to a folder, in this letter case
  int classRecordLength;       // characters of a line the class reads
  bool leftJustified = false;  // text keys; numeric keys are zero-filled on the left
  bool rangeAllowed = false;
};

// The shape of a table file, as an open measures it.
struct TableShape {
  int headerLength = 0;
  int keyLength = 0;
  int headerCount = 0;
  int recordLength = 0;   // the first data line with its line end
  int lineEndLength = 2;  // the line end characters of that line
  int recordCount = 0;
};

// Today's date as yyyymmdd, from the clock at each call.
void todayText(char (&text)[9]);

class REGFIXO {
 public:
  REGFIXO(TableEnv& env, const TableLayout& layout);
  virtual ~REGFIXO();
  REGFIXO(const REGFIXO&) = delete;
  REGFIXO& operator=(const REGFIXO&) = delete;

  // The operations, in their slot order.
  virtual bool PosicionaReg(int index);
  virtual void MontaChave(const char* text);
  virtual int ComparaChave(const char* key, const char* recordKey) const;
  virtual bool Abre(const char* folder, const char* secondFolder, int mode);
  virtual void Fecha();
  virtual bool Diferente(const char* folderA, const char* folderB);
  virtual bool Atualiza(const char* first, const char* second);
  virtual bool DataHora(const char* folder, REGDATAARQUIVO* out);
  virtual int NRegs() const;
  virtual int RegAtual() const;
  virtual bool LeReg(int index);
  virtual bool Busca(const char* key);
  virtual bool Le(const char* key);
  virtual bool Localiza(const char* key);
  virtual bool Primeiro();
  virtual bool Ultimo();
  virtual bool Proximo(int n);
  virtual bool Anterior(int n);
  virtual bool Faixa(const char* lower, const char* upper);
  virtual bool LimpaFaixa();
  virtual int ConfereValor(const char* text);
  virtual void Exporta(void* output);

  // Composite objects: which of their tables drives the reads.
  int indexNumber() const { return indexNumber_; }
  void setIndexNumber(int n) { indexNumber_ = n; }
  // True when the record buffer holds the current record.
  bool hasCurrent() const { return current_; }
  // Composites are open while their driving table is.
  virtual bool isOpen() const { return handle_ != 0; }
  // LeReg(index), or nothing when the record buffer holds that record
  // already (composites read each joined line once per lookup).
  bool useRecord(int index);
  // True when the record buffer holds the current record as read.
  bool holdsCurrentRecord() const {
    return current_ && bufferIndex_ == static_cast<long>(currentIndex_) + rangeStart_;
  }
  // The current record's characters (class record length, NUL after them).
  const char* record() const { return record_.data(); }
  const char* fileName() const { return layout_.fileName; }
  const char* tag() const { return tag_; }
  int keyLength() const { return keyLength_; }
  // yyyymmdd of the last open; empty while closed.
  const char* openDateText() const { return openDateText_; }

 protected:
  TableEnv& env() const { return env_; }
  void setCurrent(bool on) { current_ = on; }
  void setTag(const char* tag);
  // Forgets the header date and time remembered by DataHora.
  void forgetHeaderDate();
  // Checks a fresh copy as an open would, and that it ends on a whole line,
  // so a copy cut short or of another table never replaces the working one.
  virtual bool checkCopy(const std::string& path, const char* folder);

 private:
  bool readHeaderOf(const std::string& path, char* date, char* time) const;
  // The trace line of a table whose record count does not fit its file.
  void traceTruncated(const TableShape& shape) const;
  // Positions on record `index` and reads its key into keyRead_ (a counted
  // read); false when either fails.
  bool readKeyAt(int index);
  // Proximo and Anterior: `delta` records on from the current one.
  bool moveBy(std::int64_t delta);

  TableEnv& env_;
  TableLayout layout_;
  char tag_[5] = {};
  KXHANDLE handle_ = 0;
  TableShape shape_;
  int keyLength_ = 0;
  int recordCount_ = 0;
  int currentIndex_ = 0;
  std::vector<char> record_;
  long bufferIndex_ = -1;  // absolute index of the record in the buffer, -1 none
  int indexNumber_ = 0;
  int totalCount_ = 0;
  int rangeStart_ = 0;
  char keyRead_[257] = {};
  char keyBuilt_[257] = {};
  char openDateText_[9] = {};
  char headerDate_[9] = {};
  char headerTime_[7] = {};
  bool current_ = false;
};

}  // namespace kx::data
