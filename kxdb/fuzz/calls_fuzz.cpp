// Any sequence of export calls on a small table with two indexes, checked
// against a reference model of the table: every answer must be the one the
// model gives (a wrong record or code fails the run, not only a crash), and
// the table and indexes stay readable. Some steps damage the files on disk
// (the header's record length, bytes of an index) and read through the
// damage: the answers may then be errors, never a wrong record nor a walk
// without end; the files are put back before the sequence goes on. Others
// run a maintenance operation with a file operation failing, or leave a
// damaged copy list or crash marker beside the table: afterwards the table
// reads as it did (the same live records in the same order; a pack that
// answered 0 has dropped the deleted ones), another table of the folder is
// as it was, and nothing outside the folder was opened, renamed or changed.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fuzz_faults.h"
#include "fuzz_folder.h"
#include "kx/kxdb.h"
#include "table_model.h"

namespace {

using namespace kx::kxdb::fuzz;

CAMPO field(const char* name, std::uint16_t type, std::uint16_t length) {
  CAMPO f{};
  std::strncpy(f.nome, name, sizeof f.nome - 1);
  f.tipo = type;
  f.tamanho = length;
  return f;
}

constexpr std::int32_t kRecordOrder = -1, kCodOrder = 1, kNumOrder = 2;

// The table's folder; beside it "outside" stands for everything else.
std::string db(const std::string& name) { return "db/" + name; }
std::string dbFolder() { return folder().windows() + "db\\"; }
std::string outsideFolder() { return folder().windows() + "outside\\"; }

// Every file below the fuzzing folder but the table's own, by name: another
// table's, the baits and everything outside.
std::map<std::string, std::string> othersFiles() {
  std::map<std::string, std::string> files;
  const std::filesystem::path root = folder().native();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = std::filesystem::relative(entry.path(), root).generic_string();
    if (name.rfind("db/", 0) == 0) {
      const std::string file = name.substr(3);
      if (file.rfind("o.", 0) != 0 && file.rfind("ocod.", 0) != 0) continue;
    }
    files[name] = folder().read(name);
  }
  return files;
}

class Run {
 public:
  explicit Run(CONEXAO c) : c_(c) {}

  bool start() {
    ESTRUTURA s{5, fields_};
    // Another table of the folder, with its index, and baits for damaged
    // side files: temporary copies such as a cut copy leaves.
    if (DBASE_Cria(c_, "o", &s, 0x02) != DB_OK) return false;
    expectAnswer("attach ocod", DBASE_AssociaIndiceId(c_, "ocod", 1, DB_CRIA_INDICE), DB_OK);
    for (int i = 0; i < 3; ++i) {
      Record r{};
      r[kCod] = static_cast<std::uint8_t>('a' + i);
      r[kNum] = '1';
      expectAnswer("DBASE_Insere o", DBASE_Insere(c_, r.data()), DB_OK);
    }
    expectAnswer("DBASE_Fecha o", DBASE_Fecha(c_), DB_OK);
    folder().write(db("o.dat.$$$"), "bait");
    folder().write(db("ocod.idx.$$$"), "bait");
    folder().write("outside/keep.dat", "keep");
    folder().write("outside/t.dat.$$$", "bait");
    others_ = othersFiles();
    if (DBASE_Cria(c_, "t", &s, 0x02) != DB_OK) return false;
    expectAnswer("attach cod", DBASE_AssociaIndiceId(c_, "cod", 1, DB_CRIA_INDICE), DB_OK);
    expectAnswer("attach num", DBASE_AssociaIndiceId(c_, "num", 2, DB_CRIA_INDICE | DB_DUPLICADAS),
                 DB_OK);
    return true;
  }

  void step(const std::uint8_t* op) {
    Record record = recordFrom(op);
    switch (op[0] % 24) {
      case 0:
      case 1:
      case 2:
        insert(record);
        break;
      case 3:
        rewrite(record);
        break;
      case 4:
        erase();
        break;
      case 5:
        read(op, false);
        break;
      case 6:
        read(op, true);
        break;
      case 7:
        fromEnd(true);
        break;
      case 8:
        walkStep(true);
        break;
      case 9:
        walkStep(false);
        break;
      case 10:
        fromEnd(false);
        break;
      case 11:
        chooseOrder(static_cast<std::int32_t>(op[1] % 4) - 1);
        break;
      case 12:
        expectAnswer("DBASE_Flush", DBASE_Flush(c_), DB_OK);
        break;
      case 13:
        position((op[1] & 1) != 0);
        break;
      case 14:
        protect(op);
        break;
      case 15:
        exists(op);
        break;
      case 16:
        reopen();
        break;
      case 17:
        damageHeader(op);
        break;
      case 18:
      case 19:
        damageIndex(op);
        break;
      // The two slow steps (each reopens the table and rebuilds its
      // indexes) come one in twelve.
      case 20:
        faultyMaintenance(op);
        break;
      case 21:
        insert(record);
        break;
      case 22:
        damagedSideFile(op);
        break;
      case 23:
        read(op, false);
        break;
    }
  }

  // Every order walked whole must give the model's live records in order.
  void finish() {
    expectOthersAsTheyWere("the end");
    expectAnswer("DBASE_Flush", DBASE_Flush(c_), DB_OK);
    for (std::int32_t order : {kRecordOrder, kCodOrder, kNumOrder}) {
      chooseOrder(order);
      std::vector<std::size_t> seen;
      Record buffer{};
      int result = DBASE_Primeiro(c_, buffer.data());
      for (std::size_t n = 0; result == DB_OK || result == DB_REGISTRO_EXCLUIDO; ++n) {
        expectThat(n <= model_.rows.size(), "a whole walk ended", static_cast<int>(n));
        auto at = model_.find(buffer.data());
        expectThat(at.has_value(), "a whole walk's record is the table's", result);
        if (result == DB_OK) seen.push_back(*at);
        result = DBASE_Proximo(c_, buffer.data());
      }
      expectAnswer("a whole walk's end", result,
                   order == kRecordOrder ? DB_FIM_ARQUIVO : DB_NAO_ENCONTRADO);
      if (order == kRecordOrder && model_.rows.empty()) continue;
      std::size_t liveCount = 0;
      for (std::size_t n = 0; n < model_.rows.size(); ++n) liveCount += model_.live(n) ? 1 : 0;
      expectAnswer("records a whole walk met", static_cast<int>(seen.size()),
                   static_cast<int>(liveCount));
      for (std::size_t i = 1; i < seen.size(); ++i) {
        const Record& a = model_.rows[seen[i - 1]].bytes;
        const Record& b = model_.rows[seen[i]].bytes;
        const bool ordered = order == kRecordOrder ? seen[i - 1] < seen[i]
                             : order == kCodOrder  ? codOf(a) < codOf(b)
                                                   : numOf(a) <= numOf(b);
        expectThat(ordered, "a whole walk in order", static_cast<int>(i));
      }
    }
  }

 private:
  Record recordFrom(const std::uint8_t* op) {
    Record r{};
    r[kCod] = static_cast<std::uint8_t>('A' + op[1] % 8);
    r[kCod + 1] = static_cast<std::uint8_t>('0' + op[2] % 4);
    r[kNum] = static_cast<std::uint8_t>('0' + op[2] % 10);
    r[kNum + 1] = op[3] % 3 == 0 ? 'x' : static_cast<std::uint8_t>('0' + op[3] % 10);
    r[11] = op[3];
    const std::uint32_t serial = ++serial_;
    std::memcpy(r.data() + kSer, &serial, 4);
    return r;
  }

  std::int32_t count() const { return static_cast<std::int32_t>(model_.rows.size()); }
  bool currentLive() const { return hasCurrent_ && model_.live(current_); }

  void insert(Record record) {
    Record given = record;
    const int result = DBASE_Insere(c_, given.data());
    record[0] = 0;
    if (!normalizeNum(record)) return expectAnswer("DBASE_Insere, NUM not digits", result, -11);
    if (model_.withCod(codOf(record))) return expectAnswer("DBASE_Insere, COD taken", result, -1);
    expectAnswer("DBASE_Insere", result, DB_OK);
    model_.rows.push_back({record, false});
    current_ = model_.rows.size() - 1;
    hasCurrent_ = true;
  }

  void rewrite(Record record) {
    if (!currentLive()) return;
    Record given = record;
    const int result = DBASE_Grava(c_, given.data());
    record[0] = 0;
    if (!normalizeNum(record)) return expectAnswer("DBASE_Grava, NUM not digits", result, -11);
    const Record& old = model_.rows[current_].bytes;
    auto holder = model_.withCod(codOf(record));
    if (holder && *holder != current_) return expectAnswer("DBASE_Grava, COD taken", result, -1);
    expectAnswer("DBASE_Grava", result, DB_OK);
    for (std::size_t i = protectFrom_; i < protectTo_ && i < kRecordLength; ++i) record[i] = old[i];
    model_.rows[current_].bytes = record;
  }

  void erase() {
    if (!currentLive()) return;
    expectAnswer("DBASE_Exclui", DBASE_Exclui(c_), DB_OK);
    model_.rows[current_].deleted = true;
    model_.rows[current_].bytes[0] |= 0x80;
  }

  // A record the library handed back: it must be the model's record `n`
  // with its mark, and becomes current.
  void took(const char* what, const Record& buffer, std::size_t n) {
    expectThat(n < model_.rows.size() &&
                   std::memcmp(buffer.data(), model_.rows[n].bytes.data(), kRecordLength) == 0,
               what, static_cast<int>(n));
    current_ = n;
    hasCurrent_ = true;
  }
  // Record n by number, as reads without an index give it. A walk step
  // makes a deleted record current; a lookup hands it back and leaves the
  // current record where it was.
  void byNumber(const char* what, int result, const Record& buffer, std::int64_t n,
                bool lookup = false) {
    if (n < 0 || n >= count()) return expectAnswer(what, result, DB_FIM_ARQUIVO);
    expectAnswer(what, result, model_.rows[n].deleted ? DB_REGISTRO_EXCLUIDO : DB_OK);
    if (lookup && model_.rows[n].deleted) {
      expectThat(std::memcmp(buffer.data(), model_.rows[n].bytes.data(), kRecordLength) == 0, what,
                 result);
      return;
    }
    took(what, buffer, static_cast<std::size_t>(n));
  }
  // A record found by NUM value: any live one with that value, or -2.
  void byNum(const char* what, int result, const Record& buffer, std::optional<long> value) {
    if (!value) return expectAnswer(what, result, DB_NAO_ENCONTRADO);
    expectAnswer(what, result, DB_OK);
    auto at = model_.find(buffer.data());
    expectThat(at && model_.live(*at) && numOf(model_.rows[*at].bytes) == *value, what, result);
    took(what, buffer, *at);
  }
  void byCod(const char* what, int result, const Record& buffer, std::optional<std::size_t> n) {
    if (!n) return expectAnswer(what, result, DB_NAO_ENCONTRADO);
    expectAnswer(what, result, DB_OK);
    took(what, buffer, *n);
  }

  void read(const std::uint8_t* op, bool orGreater) {
    Record buffer{};
    const char* what = orGreater ? "DBASE_Localiza" : "DBASE_Le";
    if (order_ == kRecordOrder) {
      const std::int32_t n = static_cast<std::int32_t>(op[1] % (model_.rows.size() + 2)) - 1;
      return byNumber(
          what, orGreater ? DBASE_Localiza(c_, &n, buffer.data()) : DBASE_Le(c_, &n, buffer.data()),
          buffer, n, true);
    }
    if (order_ == kCodOrder) {
      const char key[3] = {static_cast<char>('A' + op[1] % 8), static_cast<char>('0' + op[2] % 4),
                           0};
      const int result =
          orGreater ? DBASE_Localiza(c_, key, buffer.data()) : DBASE_Le(c_, key, buffer.data());
      return byCod(what, result, buffer,
                   orGreater ? model_.nextCod(std::string(key), true, true) : model_.withCod(key));
    }
    const char key[3] = {static_cast<char>('0' + op[2] % 10), static_cast<char>('0' + op[3] % 10),
                         0};
    const long value = *numOf(reinterpret_cast<const std::uint8_t*>(key), 2);
    const int result =
        orGreater ? DBASE_Localiza(c_, key, buffer.data()) : DBASE_Le(c_, key, buffer.data());
    auto found = model_.nextNum(value, true, true);
    byNum(what, result, buffer, orGreater ? found : (found == value ? found : std::nullopt));
  }

  void fromEnd(bool first) {
    Record buffer{};
    const char* what = first ? "DBASE_Primeiro" : "DBASE_Ultimo";
    const int result = first ? DBASE_Primeiro(c_, buffer.data()) : DBASE_Ultimo(c_, buffer.data());
    if (order_ == kRecordOrder) return byNumber(what, result, buffer, first ? 0 : count() - 1);
    if (order_ == kCodOrder)
      return byCod(what, result, buffer, model_.nextCod(std::nullopt, first));
    byNum(what, result, buffer, model_.nextNum(std::nullopt, first, true));
  }

  void walkStep(bool forward) {
    Record buffer{};
    const char* what = forward ? "DBASE_Proximo" : "DBASE_Anterior";
    const int result =
        forward ? DBASE_Proximo(c_, buffer.data()) : DBASE_Anterior(c_, buffer.data());
    if (order_ == kRecordOrder) {
      if (!forward && current_ == 0) return expectAnswer(what, result, DB_FIM_ARQUIVO);
      return byNumber(what, result, buffer,
                      static_cast<std::int64_t>(current_) + (forward ? 1 : -1));
    }
    if (!hasCurrent_) {
      // Where the index cursor stands is not settled before a first read.
      if (result == DB_NAO_ENCONTRADO) return;
      expectAnswer(what, result, DB_OK);
      auto at = model_.find(buffer.data());
      expectThat(at && model_.live(*at), what, result);
      return took(what, buffer, *at);
    }
    const Record& from = model_.rows[current_].bytes;
    if (order_ == kCodOrder)
      return byCod(what, result, buffer, model_.nextCod(codOf(from), forward));
    // Among equal NUM values the order is the index's own: the step gives one
    // at least as far on, or -2 when none lies beyond.
    if (result == DB_NAO_ENCONTRADO) {
      expectThat(!model_.nextNum(numOf(from), forward, false), what, result);
      return;
    }
    expectAnswer(what, result, DB_OK);
    auto at = model_.find(buffer.data());
    expectThat(at && model_.live(*at) && *at != current_, what, result);
    const long v = numOf(model_.rows[*at].bytes);
    expectThat(forward ? v >= numOf(from) : v <= numOf(from), what, result);
    took(what, buffer, *at);
  }

  void chooseOrder(std::int32_t order) {
    const int result = DBASE_IndiceAtualId(c_, order);
    if (order == 0) return expectAnswer("DBASE_IndiceAtualId, no index", result, -11);
    expectAnswer("DBASE_IndiceAtualId", result, DB_OK);
    order_ = order;
  }

  void position(bool restore) {
    if (!restore) {
      if (!hasCurrent_ || order_ == kRecordOrder) return;
      expectAnswer("DBASE_Posiciona, save", DBASE_Posiciona(c_, &saved_, nullptr), DB_OK);
      savedOrder_ = order_;
      savedRecord_ = current_;
      savedKey_ = model_.rows[current_].bytes;
      return;
    }
    Record buffer{};
    if (order_ == kRecordOrder) {
      POSICAO any{};
      return expectAnswer("DBASE_Posiciona, no index", DBASE_Posiciona(c_, &any, buffer.data()),
                          -11);
    }
    if (savedOrder_ != order_) return;
    const int result = DBASE_Posiciona(c_, &saved_, buffer.data());
    const Row& row = model_.rows[savedRecord_];
    const bool sameKey = order_ == kCodOrder ? codOf(row.bytes) == codOf(savedKey_)
                                             : numOf(row.bytes) == numOf(savedKey_);
    // Only that very entry, record and key, is taken back.
    if (row.deleted || !sameKey) {
      return expectAnswer("DBASE_Posiciona, gone", result, DB_NAO_ENCONTRADO);
    }
    expectAnswer("DBASE_Posiciona", result, DB_OK);
    took("DBASE_Posiciona", buffer, savedRecord_);
  }

  void protect(const std::uint8_t* op) {
    // The protected range stays off the indexed fields: over a key it would
    // leave the index holding a key that the record on disk does not.
    protectFrom_ = 11 + op[1] % 6;
    protectTo_ = protectFrom_ + op[2] % 7;
    expectAnswer("DBASE_ProtegeAreaReg",
                 DBASE_ProtegeAreaReg(c_, static_cast<std::uint16_t>(protectFrom_),
                                      static_cast<std::uint16_t>(protectTo_ - protectFrom_)),
                 DB_OK);
  }

  void exists(const std::uint8_t* op) {
    if (order_ == kRecordOrder) {
      const std::int32_t n = static_cast<std::int32_t>(op[1] % (model_.rows.size() + 2)) - 1;
      return expectAnswer("DBASE_Existe", DBASE_Existe(c_, &n),
                          n >= 0 && n < count() ? DB_OK : DB_NAO_ENCONTRADO);
    }
    if (order_ == kCodOrder) {
      const char key[3] = {static_cast<char>('A' + op[1] % 8), static_cast<char>('0' + op[2] % 4),
                           0};
      return expectAnswer("DBASE_Existe", DBASE_Existe(c_, key),
                          model_.withCod(key) ? DB_OK : DB_NAO_ENCONTRADO);
    }
    const char key[2] = {static_cast<char>('0' + op[2] % 10), 0};
    const long value = key[0] - '0';
    return expectAnswer("DBASE_Existe", DBASE_Existe(c_, key),
                        model_.nextNum(value, true, true) == value ? DB_OK : DB_NAO_ENCONTRADO);
  }

  void reopen() {
    expectAnswer("DBASE_Fecha", DBASE_Fecha(c_), DB_OK);
    expectAnswer("DBASE_Abre", DBASE_Abre(c_, "t", 0x02), DB_OK);
    expectAnswer("attach cod", DBASE_AssociaIndiceId(c_, "cod", 1, 0), DB_OK);
    expectAnswer("attach num", DBASE_AssociaIndiceId(c_, "num", 2, DB_DUPLICADAS), DB_OK);
    order_ = kRecordOrder;
    hasCurrent_ = false;
    current_ = 0;
    savedOrder_ = 0;
  }

  // A record length other than the fields' 17, the checksum kept right: the
  // open is refused, whatever the length.
  void damageHeader(const std::uint8_t* op) {
    expectAnswer("DBASE_Fecha", DBASE_Fecha(c_), DB_OK);
    const std::string good = folder().read(db("t.dat"));
    std::string file = good;
    std::uint16_t length = static_cast<std::uint16_t>(op[1] | (op[2] << 8));
    if (length == kRecordLength) length = static_cast<std::uint16_t>(kRecordLength + 1 + op[3]);
    file[40] = static_cast<char>(file[40] ^ file[42] ^ file[43] ^ (length & 0xFF) ^ (length >> 8));
    file[42] = static_cast<char>(length & 0xFF);
    file[43] = static_cast<char>(length >> 8);
    folder().write(db("t.dat"), file);
    expectAnswer("DBASE_Abre, record length damaged", DBASE_Abre(c_, "t", 0x02),
                 DB_CABECALHO_INVALIDO);
    folder().write(db("t.dat"), good);
    reopen();
  }

  // Bytes of an index file changed; reads in its order may fail, but a
  // record they hand back is the table's and carries the key asked for, and
  // a walk ends.
  void damageIndex(const std::uint8_t* op) {
    const bool cod = (op[0] & 1) != 0;
    const char* name = cod ? "cod.idx" : "num.idx";
    expectAnswer("DBASE_Fecha", DBASE_Fecha(c_), DB_OK);
    const std::string good = folder().read(db(name));
    std::string file = good;
    // Mostly an entry's bytes (record number or key) of the root page.
    const std::size_t at =
        54 + (static_cast<std::size_t>(op[1]) | (op[2] << 8)) % (file.size() - 54);
    file[at] = static_cast<char>(file[at] ^ (op[3] | 1));
    folder().write(db(name), file);
    expectAnswer("DBASE_Abre", DBASE_Abre(c_, "t", 0x02), DB_OK);
    // The damaged index may be refused when attached (a page that cannot be
    // one): nothing then reads through it.
    const int attached = cod ? DBASE_AssociaIndiceId(c_, "cod", 1, 0)
                             : DBASE_AssociaIndiceId(c_, "num", 2, DB_DUPLICADAS);
    if (attached == DB_OK) readThroughDamage(cod);
    DBASE_Fecha(c_);
    folder().write(db(name), good);
    reopen();
  }

  void readThroughDamage(bool cod) {
    expectAnswer("DBASE_IndiceAtualId", DBASE_IndiceAtualId(c_, cod ? 1 : 2), DB_OK);
    Record buffer{};
    std::size_t steps = 0;
    std::string lastCod;
    long lastNum = -1;
    for (int r = DBASE_Primeiro(c_, buffer.data()); r == DB_OK;
         r = DBASE_Proximo(c_, buffer.data())) {
      ++steps;
      expectThat(steps <= model_.rows.size(), "a walk over a damaged index ended",
                 static_cast<int>(steps));
      auto found = model_.find(buffer.data());
      expectThat(found && model_.live(*found), "a walk over a damaged index: the table's record",
                 r);
      const Record& row = model_.rows[*found].bytes;
      expectThat(steps == 1 || (cod ? codOf(row) > lastCod : numOf(row) >= lastNum),
                 "a walk over a damaged index moves on", r);
      lastCod = codOf(row);
      lastNum = numOf(row);
    }
    for (std::size_t n = 0; n < model_.rows.size(); ++n) {
      const Record& row = model_.rows[n].bytes;
      Record key{};
      std::memcpy(key.data(), row.data() + (cod ? kCod : kNum), cod ? kCodWidth : kNumWidth);
      const int r = DBASE_Le(c_, key.data(), buffer.data());
      if (r != DB_OK) continue;
      auto found = model_.find(buffer.data());
      expectThat(found && model_.live(*found) &&
                     (cod ? codOf(model_.rows[*found].bytes) == codOf(row)
                          : numOf(model_.rows[*found].bytes) == numOf(row)),
                 "a read through a damaged index: the record asked for", r);
    }
  }

  // The records by number as the library reads them now, in record order.
  std::vector<Row> tableRows() {
    chooseOrder(kRecordOrder);
    std::vector<Row> rows;
    const std::int32_t n = DBASE_NRegistros(c_);
    expectThat(n >= 0, "DBASE_NRegistros", n);
    for (std::int32_t i = 0; i < n; ++i) {
      Record buffer{};
      const int r = DBASE_Le(c_, &i, buffer.data());
      expectThat(r == DB_OK || r == DB_REGISTRO_EXCLUIDO, "a record read by number", r);
      rows.push_back({buffer, r == DB_REGISTRO_EXCLUIDO});
    }
    return rows;
  }
  static std::vector<Record> liveOf(const std::vector<Row>& rows) {
    std::vector<Record> live;
    for (const Row& row : rows) {
      if (!row.deleted) live.push_back(row.bytes);
    }
    return live;
  }
  // The table, open, reads the model's live records in the model's order;
  // the model takes the table's record numbers from then on.
  void expectSameLive(const char* what, int result) {
    std::vector<Row> rows = tableRows();
    expectThat(liveOf(rows) == liveOf(model_.rows), what, result);
    model_.rows = std::move(rows);
    hasCurrent_ = false;
    current_ = 0;
    savedOrder_ = 0;
  }
  void expectOthersAsTheyWere(const char* what) {
    if (!fileBounds().outside.empty()) {
      std::fprintf(stderr, "kxdb oracle: %s opened\n", fileBounds().outside.c_str());
    }
    expectThat(fileBounds().outside.empty(), "no file opened outside the folder", 0);
    const std::map<std::string, std::string> now = othersFiles();
    for (const auto& [name, bytes] : now) {
      auto was = others_.find(name);
      if (was == others_.end() || was->second != bytes) {
        std::fprintf(stderr, "kxdb oracle: %s changed\n", name.c_str());
      }
    }
    for (const auto& [name, bytes] : others_) {
      if (now.count(name) == 0) std::fprintf(stderr, "kxdb oracle: %s gone\n", name.c_str());
    }
    expectThat(now == others_, what, 0);
  }
  // Both indexes made anew and filled, with no fault: the model's answers
  // hold again whatever a failed operation left in them.
  void freshIndexes() {
    expectAnswer("attach cod", DBASE_AssociaIndiceId(c_, "cod", 1, DB_CRIA_INDICE), DB_OK);
    expectAnswer("attach num", DBASE_AssociaIndiceId(c_, "num", 2, DB_CRIA_INDICE | DB_DUPLICADAS),
                 DB_OK);
    expectAnswer("DBASE_Indexa", DBASE_Indexa(c_, nullptr, nullptr), DB_OK);
    expectAnswer("DBASE_Fecha", DBASE_Fecha(c_), DB_OK);
    reopen();
  }

  // A pack, a reindex or a restructure (to the same structure) with one
  // kind of file operation failing from a chosen one on.
  void faultyMaintenance(const std::uint8_t* op) {
    static const std::uint32_t kinds[] = {kxFileWrite, kxFileRead, kxFileSeek, kxFileFlush,
                                          kxFileSize};
    const int which = op[1] % 3;
    expectAnswer("DBASE_Fecha", DBASE_Fecha(c_), DB_OK);
    expectAnswer("DBASE_Abre", DBASE_Abre(c_, "t", 0x02), DB_OK);
    // Pack and reindex fill freshly made indexes.
    if (which != 2) {
      expectAnswer("attach cod", DBASE_AssociaIndiceId(c_, "cod", 1, DB_CRIA_INDICE), DB_OK);
      expectAnswer("attach num",
                   DBASE_AssociaIndiceId(c_, "num", 2, DB_CRIA_INDICE | DB_DUPLICADAS), DB_OK);
    }
    ESTRUTURA s{5, fields_};
    int result = DB_OK, met = 0;
    {
      Faults faults(kinds[op[2] % 5], op[3] % 48, (op[1] & 0x80) != 0, (op[1] >> 2) % 8);
      result = which == 0   ? DBASE_Compacta(c_, nullptr, nullptr)
               : which == 1 ? DBASE_Indexa(c_, nullptr, nullptr)
                            : DBASE_AtualizaEstrutura(c_, &s, nullptr, nullptr);
      met = faults.met();
    }
    expectThat(result == DB_OK || met > 0, "a maintenance failure without a fault", result);
    // Closed whatever it left (a failed flush leaves the marker that has
    // the next open rebuild the indexes), and opened again.
    DBASE_Fecha(c_);
    expectAnswer("DBASE_Abre after maintenance", DBASE_Abre(c_, "t", 0x02), DB_OK);
    if (which == 0 && result == DB_OK) {
      std::vector<Row> kept;
      for (const Row& row : model_.rows) {
        if (!row.deleted) kept.push_back(row);
      }
      model_.rows = kept;
      expectThat(static_cast<std::size_t>(DBASE_NRegistros(c_)) == kept.size(),
                 "a pack that answered 0 dropped every deleted record", result);
    }
    expectSameLive(which == 0   ? "a pack under a fault"
                   : which == 1 ? "a reindex under a fault"
                                : "a restructure under a fault",
                   result);
    expectOthersAsTheyWere("another table and the outside, after maintenance");
    freshIndexes();
  }

  // A copy list or a crash marker left beside the table, named from what
  // a damaged or careless one holds: other folders, another table's files,
  // the table's own, lines twice.
  void damagedSideFile(const std::uint8_t* op) {
    expectAnswer("DBASE_Fecha", DBASE_Fecha(c_), DB_OK);
    const std::string here = dbFolder(), there = outsideFolder();
    std::string text;
    const int lines = 1 + op[2] % 3;
    const bool list = (op[1] & 1) != 0;
    if (list) {
      static const char* const targets[] = {"t.dat",   "o.dat",     "ocod.idx", "cod.idx",
                                            "num.idx", "o.dat.$$$", "t.cpl"};
      for (int i = 0; i < lines; ++i) {
        const std::uint8_t b = op[3] >> (2 * i);
        const std::string name = targets[(b + i * 3) % 7];
        std::string target = ((b >> 3) & 3) == 0   ? there + name
                             : ((b >> 3) & 3) == 1 ? here + "..\\outside\\" + name
                             : ((b >> 3) & 3) == 2 ? name
                                                   : here + name;
        const std::string source = (b & 4) != 0 ? target + ".$$$" : here + targets[b % 7];
        text += source + "|" + target + "\r\n";
      }
    } else {
      static const char* const tables[] = {"t.dat", "o.dat", "", "T.DAT"};
      // A marker written in this table's own form naming another table's
      // index cannot be told from one of its own: such a marker names an
      // index of the table's own here.
      static const char* const indexes[] = {"cod",   "num",   "COD.IDX", "..\\outside\\x",
                                            "t.dat", "o.dat", "x y"};
      const std::string table = tables[op[2] % 4];
      text = table.empty() ? "" : table + "\r\n";
      for (int i = 0; i < lines; ++i) {
        const std::uint8_t b = op[3] >> (2 * i);
        text += std::string(indexes[(b + i) % 7]) + " " + std::to_string(1 + b % 2) + " " +
                std::to_string((b & 8) != 0 ? DB_DUPLICADAS : 0) + "\r\n";
      }
      if ((op[1] & 2) != 0) text += "ocod 1 0\r\n";
      if ((op[1] & 2) != 0 && !table.empty() && (table[0] == 't' || table[0] == 'T')) {
        text = "o.dat\r\n" + text.substr(7);
      }
    }
    const std::string sideFile = list ? "t.cpl" : "t.ixm";
    folder().write(db(sideFile), text);
    // A reader, or a writer.
    const std::uint32_t flags = (op[1] & 4) != 0 ? 0x02 : 0x40;
    const int opened = DBASE_Abre(c_, "t", flags);
    // A reader cannot rebuild what a marker of the table's own names.
    expectThat(opened == DB_OK || (flags == 0x40 && !list && opened == DB_CABECALHO_INVALIDO),
               "DBASE_Abre beside a damaged side file", opened);
    DBASE_Fecha(c_);
    std::filesystem::remove(folder().native() + "/" + db(sideFile));
    expectAnswer("DBASE_Abre", DBASE_Abre(c_, "t", 0x02), DB_OK);
    expectSameLive("the table beside a damaged side file", opened);
    expectOthersAsTheyWere("another table and the outside, beside a damaged side file");
    freshIndexes();
  }

  CAMPO fields_[5] = {field("X", TC_INT8, 1), field("COD", TC_TEXTO, kCodWidth),
                      field("NUM", TC_NUMERICO, kNumWidth), field("VAL", TC_INT16, 2),
                      field("SER", TC_INT32, 4)};
  std::map<std::string, std::string> others_;
  CONEXAO c_;
  TableModel model_;
  std::uint32_t serial_ = 0;
  std::int32_t order_ = kRecordOrder;
  bool hasCurrent_ = false;
  std::size_t current_ = 0;
  std::size_t protectFrom_ = 0, protectTo_ = 0;
  POSICAO saved_{};
  std::int32_t savedOrder_ = 0;
  std::size_t savedRecord_ = 0;
  Record savedKey_{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each input starts from an empty table folder and outside.
  const std::filesystem::path root = folder().native();
  std::filesystem::remove_all(root / "db");
  std::filesystem::remove_all(root / "outside");
  std::filesystem::create_directories(root / "db");
  std::filesystem::create_directories(root / "outside");
  fileBounds() = FileBounds{dbFolder(), ""};
  CONEXAO c = 0;
  if (DBASE_Conecta(&c, dbFolder().c_str()) != DB_OK) return 0;
  {
    Run run(c);
    if (run.start()) {
      for (std::size_t at = 0; at + 4 <= size; at += 4) run.step(data + at);
      run.finish();
    }
  }
  DBASE_Fecha(c);
  DBASE_Desconecta(c);
  return 0;
}
