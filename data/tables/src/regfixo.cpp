// REGFIXO: construction, open and close, positioning and record reads.
#include "kx/data/regfixo.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kx/kxaux/dates.h"
#include "table_shape.h"

namespace kx::data {

void TableEnv::traceLine(const char* format, ...) const {
  if (trace == nullptr) return;
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  trace(traceTag, line);
}

void todayText(char (&text)[9]) {
  REGTEMPO now{};
  KXAUX_TempoAtual(&now);
  char moment[15] = {};
  KXAUX_TempoParaAscii(&now, moment);
  std::memcpy(text, moment, 8);
  text[8] = '\0';
}

void REGFIXO::traceTruncated(const TableShape& s) const {
  env_.traceLine(
      "Arquivo Truncado: NRegs = %lu, nRegsHeader = %lu, TamRegistro = %d, TamHeader = %d",
      static_cast<unsigned long>(s.recordCount), static_cast<unsigned long>(s.headerCount),
      s.recordLength, s.headerLength);
}

REGFIXO::REGFIXO(TableEnv& env, const TableLayout& layout)
    : env_(env),
      layout_(layout),
      record_(static_cast<std::size_t>(std::max(layout.classRecordLength, 0)) + 1, '\0') {
  env_.lastError = kTableNoError;
  setTag(layout.tag);
}

REGFIXO::~REGFIXO() { Fecha(); }

void REGFIXO::setTag(const char* tag) {
  std::memset(tag_, 0, sizeof tag_);
  if (tag != nullptr) std::strncpy(tag_, tag, 4);
}

bool REGFIXO::PosicionaReg(int index) {
  if (index < 0 || index >= recordCount_) return false;
  const long position =
      shape_.headerLength + static_cast<long>(index + rangeStart_) * shape_.recordLength;
  if (position > 0x7FFFFFFF) return false;
  return FileSeek(handle_, static_cast<std::int32_t>(position), 0) == position;
}

bool REGFIXO::Abre(const char* folder, const char*, int mode) {
  Fecha();
  env_.lastError = kTableNoError;
  forgetHeaderDate();
  char today[9];
  todayText(today);

  const std::string folderText = folder != nullptr ? folder : "";
  const std::string path = folderText + layout_.fileName;
  KXHANDLE handle = 0;
  if (FileOpen(path.c_str(), mode, &handle) != 0 || handle == 0) return false;
  handle_ = handle;

  const ShapeReport report = measureTable(handle_, tag_);
  switch (report.result) {
    case ShapeResult::kOk:
      break;
    case ShapeResult::kBadFormat:
      env_.lastError = kTableBadFormat;
      Fecha();
      return false;
    case ShapeResult::kTruncated: {
      env_.lastError = kTableTruncated;
      traceTruncated(report.shape);
      env_.traceLine(
          "Novo LSEEK com Retorno = %lu (dir=%s)",
          static_cast<unsigned long>(static_cast<std::uint32_t>(FileSeek(handle_, 0, 2))),
          folderText.c_str());
      // The first 30 bytes are the header line (it was checked): never a record.
      char start[31];
      std::memset(start, '*', 30);
      start[30] = '\0';
      if (FileSeek(handle_, 0, 0) == 0) FileRead(handle_, start, 30);
      env_.traceLine("Primeiro Registro = %s", start);
      Fecha();
      return false;
    }
    default:
      Fecha();
      return false;
  }
  std::memcpy(openDateText_, today, sizeof openDateText_);
  shape_ = report.shape;
  keyLength_ = shape_.keyLength;
  recordCount_ = shape_.recordCount;
  totalCount_ = recordCount_;
  rangeStart_ = 0;
  currentIndex_ = 0;
  current_ = false;
  return true;
}

void REGFIXO::Fecha() {
  if (handle_ != 0) {
    FileClose(handle_);
    handle_ = 0;
  }
  std::memset(openDateText_, 0, sizeof openDateText_);
  current_ = false;
  bufferIndex_ = -1;
  recordCount_ = 0;
  totalCount_ = 0;
  rangeStart_ = 0;
}

int REGFIXO::NRegs() const { return recordCount_; }

int REGFIXO::RegAtual() const { return currentIndex_; }

bool REGFIXO::LeReg(int index) {
  env_.lastError = kTableNoError;
  current_ = false;
  bufferIndex_ = -1;
  if (handle_ == 0 || !PosicionaReg(index)) return false;
  const int classLength = layout_.classRecordLength;
  std::fill(record_.begin(), record_.end(), '\0');
  // Only the line's characters are read, never its line end.
  const int want =
      std::clamp(shape_.recordLength - shape_.lineEndLength, 0, std::max(classLength, 0));
  ++env_.recordReads;
  const auto got =
      static_cast<int>(FileRead(handle_, record_.data(), static_cast<std::uint32_t>(want)));
  if (got != want) {
    env_.lastError = kTableEndOfFile;
    return false;
  }
  currentIndex_ = index;
  current_ = true;
  bufferIndex_ = static_cast<long>(index) + rangeStart_;
  return true;
}

bool REGFIXO::useRecord(int index) {
  if (handle_ == 0 || index < 0 || index >= recordCount_ ||
      bufferIndex_ != static_cast<long>(index) + rangeStart_) {
    return LeReg(index);
  }
  env_.lastError = kTableNoError;
  currentIndex_ = index;
  current_ = true;
  return true;
}

int REGFIXO::ConfereValor(const char*) { return 0; }

void REGFIXO::Exporta(void*) {}

void REGFIXO::forgetHeaderDate() {
  headerDate_[0] = '\0';
  headerTime_[0] = '\0';
}

}  // namespace kx::data
