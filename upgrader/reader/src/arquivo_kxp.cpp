#include "kx/upgrader/arquivo_kxp.h"

#include <cstdlib>
#include <cstring>

#include "kx/platform/fs.h"
#include "kx/upgrader/block_reader.h"
#include "kx/upgrader/package_error.h"

namespace kx::upgrader {
namespace {

namespace kp = kx::platform;

class OpenFile {
 public:
  explicit OpenFile(kp::FileHandle h) : h_(h) {}
  ~OpenFile() {
    if (h_ != kp::kInvalidFile) kp::closeFile(h_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  kp::FileHandle get() const { return h_; }
  bool close() {
    const bool ok = kp::closeFile(h_);
    h_ = kp::kInvalidFile;
    return ok;
  }

 private:
  kp::FileHandle h_;
};

std::string baseName(const std::string& path) {
  const auto cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::vector<std::string> caretLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '^') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

}  // namespace

ArquivoKxp::~ArquivoKxp() { forgetTempZip(); }

void ArquivoKxp::forgetTempZip() {
  if (!tempZip_.empty()) kp::deleteFile(tempZip_.c_str());
  tempZip_.clear();
}

void ArquivoKxp::takeInfo(const std::string& text) {
  idVersao = {};
  idVersaoMinima = {};
  for (bool& option : options) option = false;
  scriptInicial.clear();
  scriptFinal.clear();
  msgOperador.clear();
  descricao.clear();
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = lowered(line.substr(0, equals));
    const std::string value = line.substr(equals + 1);
    if (key == "idversao") {
      idVersao = VersaoKxp::parseKey(value);
    } else if (key == "idversaominima") {
      idVersaoMinima = VersaoKxp::parseKey(value);
    } else if (key == "opcoes") {
      char* stop = nullptr;
      long bits = std::strtol(value.c_str(), &stop, 10);
      if (value.empty() || *stop != '\0') bits = 0;
      for (int i = 0; i < 3; ++i) options[i] = (bits >> i) & 1;
    } else if (key == "scriptinicial") {
      scriptInicial = value;
    } else if (key == "scriptfinal") {
      scriptFinal = value;
    } else if (key == "descricao") {
      descricao = caretLines(value);
    } else if (key == "msgoperador") {
      msgOperador = caretLines(value);
    }
  }
}

void ArquivoKxp::read(const std::string& path, bool infoOnly, const std::string& shownName) {
  forgetTempZip();
  const std::string name = baseName(shownName.empty() ? path : shownName);
  OpenFile package(
      kp::openFile(path.c_str(), kp::kAccessRead, kp::kShareRead, kp::Disposition::kOpenExisting));
  if (package.get() == kp::kInvalidFile) throw invalidFile(name);
  auto readSome = [&](std::uint8_t* buffer, std::size_t length) -> std::size_t {
    std::uint32_t done = 0;
    if (!kp::readFile(package.get(), buffer, static_cast<std::uint32_t>(length), &done)) {
      throw invalidFile(name);
    }
    return done;
  };

  std::uint8_t words[8];
  std::size_t got = 0;
  while (got < sizeof words) {
    const std::size_t n = readSome(words + got, sizeof words - got);
    if (n == 0) throw PackageError("Arquivo inv\xE1lido (-1)!");
    got += n;
  }
  auto word = [&](int at) {
    return std::uint32_t{words[at]} | std::uint32_t{words[at + 1]} << 8 |
           std::uint32_t{words[at + 2]} << 16 | std::uint32_t{words[at + 3]} << 24;
  };
  const std::uint32_t infoLength = infoLengthOf(format_, word(0), word(4));
  if (infoLength > kMaxInfoLength) throw PackageError("Arquivo inv\xE1lido (-2)!");

  std::uint32_t infoLeft = infoLength;
  std::string info;
  const BlockHeader header = readBlock(
      format_,
      [&](std::uint8_t* buffer, std::size_t length) -> std::size_t {
        if (length > infoLeft) length = infoLeft;
        if (length == 0) return 0;
        const std::size_t n = readSome(buffer, length);
        infoLeft -= static_cast<std::uint32_t>(n);
        return n;
      },
      [&](const std::uint8_t* data, std::size_t length) {
        info.append(reinterpret_cast<const char*>(data), length);
      },
      name);
  // A short information block is a defect of its own: the data block would
  // start inside it.
  if (infoLeft != 0) throw invalidFile(name);
  date = header.stamp;
  takeInfo(info);
  if (infoOnly) return;

  std::string zipName;
  if (!kp::tempFileName(kp::tempPath().c_str(), "kxz", &zipName)) throw invalidFile(name);
  tempZip_ = zipName;
  try {
    OpenFile zip(kp::openFile(zipName.c_str(), kp::kAccessWrite, kp::kShareNone,
                              kp::Disposition::kTruncateExisting));
    if (zip.get() == kp::kInvalidFile) throw invalidFile(name);
    readBlock(
        format_, readSome,
        [&](const std::uint8_t* data, std::size_t length) {
          std::uint32_t done = 0;
          if (!kp::writeFile(zip.get(), data, static_cast<std::uint32_t>(length), &done) ||
              done != length) {
            throw invalidFile(name);
          }
        },
        name);
    if (!zip.close()) throw invalidFile(name);
  } catch (...) {
    forgetTempZip();
    throw;
  }
}

}  // namespace kx::upgrader
