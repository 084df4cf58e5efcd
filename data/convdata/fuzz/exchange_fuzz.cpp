// Any bytes as the answer files of the e-Pharma program or of the VidaLink
// process, read by convdata.d32 through DriverProc as the front-end drives
// it: an authorization, then (when an item was authorized) one item included
// and the closing. The input's first byte chooses the service (even:
// e-Pharma, odd: VidaLink); then come the authorization's answer and, after
// a byte 0xFE, the closing's. Each is written as the answer file with the
// request's sequence number put over its first four bytes, so the reading
// goes past the sequence check; VidaLink's activation before an
// authorization is answered OK.
// Oracles beyond a crash: no text or record the host passes is written past
// its end; never more than 100 items are authorized; every coupon line the
// front-end reads fits its 127 characters and the coupon ends.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "convdata_records.h"
#include "kx/data/testing/data_host.h"
#include "kx/kxaux/numbers.h"
#include "kx/kxaux/profile.h"
#include "kx/platform/fs.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/temp_folder.h"
#include "kx/testing/virtual_clock.h"

namespace {

using kx::data::REQPBM;

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "oracle failed: %s\n", what);
    std::abort();
  }
}

// A text the host passes: 128 characters and guard bytes after them.
class Text {
 public:
  explicit Text(std::string_view initial = {}) : bytes_(kRoom + kGuard, '\xA5') {
    const std::size_t kept = std::min(initial.size(), kRoom - 1);
    std::copy_n(initial.begin(), kept, bytes_.begin());
    bytes_[kept] = '\0';
  }
  char* data() { return bytes_.data(); }
  std::string text() const { return std::string(bytes_.data(), strnlen(bytes_.data(), kRoom)); }
  void check() const {
    for (std::size_t i = kRoom; i < bytes_.size(); ++i)
      require(bytes_[i] == '\xA5', "a text overrun");
    require(std::memchr(bytes_.data(), 0, kRoom) != nullptr, "a text without its NUL");
  }

 private:
  static constexpr std::size_t kRoom = 128;
  static constexpr std::size_t kGuard = 32;
  std::vector<char> bytes_;
};

// A REQPBM with its texts, guarded.
struct Request {
  Request() : block(sizeof(REQPBM) + 32, '\xA5') {
    std::memset(block.data(), 0, sizeof(REQPBM));
    get().Cartao = card.data();
    get().Autorizacao = authorization.data();
    get().EAN = ean.data();
  }
  REQPBM& get() { return *reinterpret_cast<REQPBM*>(block.data()); }
  DRVPARAM param() { return reinterpret_cast<DRVPARAM>(block.data()); }
  void check() const {
    for (std::size_t i = sizeof(REQPBM); i < block.size(); ++i) {
      require(block[i] == '\xA5', "a REQPBM overrun");
    }
    card.check();
    authorization.check();
    ean.check();
  }
  std::vector<char> block;
  Text card{"1234"}, authorization, ean;
};

struct Checkout {
  Checkout() {
    KXAUX_SetPath(PATH_SETUP, setup.windows().c_str());
    KXAUX_SetPath(PATH_STATE, state.windows().c_str());
    exchange.makeFolder("env");
    exchange.makeFolder("rec");
    for (const char* sub : {"pdv-07", "pdv-07/envio", "pdv-07/resposta"}) exchange.makeFolder(sub);
    tx = exchange.windowsPath("env\\x.txt");
    rx = exchange.windowsPath("rec\\x.txt");
    setup.write("korvanix.ini",
                "[Convenio Padrao]\r\nUsaEPharma=1\r\nUsaVidaLink=1\r\nEPTimeOut=2000\r\n"
                "VLTimeOut=2000\r\nVLDirIO=" +
                    exchange.windows() +
                    "\r\n"
                    "EPArquivoTX=" +
                    tx + "\r\nEPArquivoRX=" + rx + "\r\nEPComandoAtivacao=\r\n");
    host = std::make_unique<kx::data::testing::DataHost>(
        kx::testing::CheckoutFixture::stageFolder() + "/convdata.d32");
    require(host->loaded(), "convdata.d32 loaded");
    require(host->folders(work.windows(), store.windows()) == 0, "folders set");
    const kx::data::REGNUMEROPDV number{0, 7};
    require(host->send(kx::data::DrvCONVENIO_NumeroPDV, reinterpret_cast<DRVPARAM>(&number)) == 0,
            "checkout number set");
    host->moduleHost().onIdle([this] { serve(); });
  }
  // The e-Pharma program and the VidaLink process: each takes a request and
  // answers it with the next answer.
  void serve() {
    serve("env/x.txt", "rec/x.txt");
    serve("pdv-07/envio/x.txt", "pdv-07/resposta/x.txt");
  }
  void serve(const char* requestFile, const char* answerFile) {
    if (!exchange.exists(requestFile)) return;
    const std::string request = exchange.read(requestFile);
    std::filesystem::remove(exchange.nativePath(requestFile));
    std::string answer;
    if (request.size() >= 6 && request.compare(4, 2, "11") == 0 &&
        std::string_view(answerFile).starts_with("pdv")) {
      answer = "000011OK" + std::string(40, ' ') + "\r\n";  // VidaLink's activation
    } else if (next < answers.size()) {
      answer = answers[next++];
    } else {
      return;
    }
    for (std::size_t i = 0; i < 4 && i < answer.size() && i < request.size(); ++i) {
      answer[i] = request[i];
    }
    exchange.write(answerFile, answer);
  }

  kx::testing::VirtualClock clock;
  kx::testing::TempFolder setup, state, work, store, exchange;
  std::string tx, rx;
  std::unique_ptr<kx::data::testing::DataHost> host;
  std::vector<std::string> answers;
  std::size_t next = 0;
};

std::unique_ptr<Checkout> loaded;

Checkout& checkout() {
  if (!loaded) loaded = std::make_unique<Checkout>();
  return *loaded;
}

std::int32_t send(std::uint32_t message, Request& r, DRVPARAM p1 = 0, bool requestSecond = false) {
  const std::int32_t result = requestSecond ? checkout().host->send(message, p1, r.param())
                                            : checkout().host->send(message, r.param());
  r.check();
  return result;
}

}  // namespace

extern "C" void KxFuzzTearDown() { loaded.reset(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Checkout& c = checkout();
  const bool vidaLink = data[0] % 2 != 0;
  require(c.host->send(kx::data::DrvCONVENIO_PBMSeleciona,
                       vidaLink ? kx::data::PBM_VIDALINK : kx::data::PBM_EPHARMA) == 0,
          "service selected");
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto split = input.find('\xFE');
  c.answers = {std::string(input.substr(0, split)), split == std::string_view::npos
                                                        ? std::string()
                                                        : std::string(input.substr(split + 1))};
  c.next = 0;

  Request authorize;
  authorize.get().ValorA = 12;
  authorize.get().ValorB = 345678;
  if (send(kx::data::DrvCONVENIO_PBMAutoriza, authorize) == 0) {
    // The items the answer may hold: the EAN at the start of each line after
    // the first (a short line padded with '0', as the module pads it), and
    // the item it names as a number.
    std::set<std::string> eans;
    std::size_t from = input.find('\n');
    while (from != std::string_view::npos && from < split) {
      const std::size_t end = std::min(input.find('\n', from + 1), split);
      std::string line(input.substr(from + 1, end - from - 1));
      if (!line.empty() && line.back() == '\r') line.pop_back();
      line.resize(13, '0');
      eans.insert(line);
      from = end == split ? std::string_view::npos : end;
    }
    std::set<double> found;
    std::string sold;
    for (const std::string& ean : eans) {
      Request query;
      std::snprintf(query.ean.data(), 128, "%s", ean.c_str());
      if (send(kx::data::DrvCONVENIO_PBMConsultaItem, query) == 0) {
        found.insert(KXAUX_StrZeroParaDouble(ean.c_str(), 13, 0));
        if (sold.empty()) sold = ean;
      }
    }
    require(found.size() <= 100, "at most 100 items authorized");
    if (!sold.empty()) {
      Request include;
      std::snprintf(include.ean.data(), 128, "%s", sold.c_str());
      include.get().Quantidade = 1;
      send(kx::data::DrvCONVENIO_PBMIncluiItem, include);
      Request close;
      send(kx::data::DrvCONVENIO_PBMFinaliza, close, 0, true);
      Request line;
      std::uint32_t how = 0;
      int lines = 0;
      while (send(kx::data::DrvCONVENIO_PBMLeCupom, line, how, true) == 0) {
        how = 1;
        require(line.card.text().size() <= 127, "a coupon line within 127 characters");
        require(++lines <= 4097, "the coupon ends");
      }
    }
  }
  Text error;
  c.host->send(kx::data::DrvCONVENIO_PBMErroLiteral, reinterpret_cast<DRVPARAM>(error.data()));
  error.check();
  // The module forgets this sale: the next input starts with none.
  c.host->send(kx::data::DrvCONVENIO_PBMFinaliza, 1);
  return 0;
}
