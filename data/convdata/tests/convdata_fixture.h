// A checkout for convdata tests: the module loaded through DriverProc, a
// working folder and a second folder, the setup in a folder of its own, the
// three tables, and the e-Pharma stand-in served from the host's idle calls.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "convdata_records.h"
#include "kx/data/testing/data_host.h"
#include "kx/data/testing/table_text.h"
#include "kx/kxaux/profile.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/log_reader.h"
#include "kx/testing/pbm_fake.h"
#include "kx/testing/temp_folder.h"
#include "kx/testing/virtual_clock.h"

namespace kx::data {

using testing::DataHost;
using testing::Guarded;
using testing::Line;
using testing::TableText;

class ConvDataTest : public ::testing::Test {
 protected:
  ConvDataTest() {
    KXAUX_SetPath(PATH_SETUP, setup.windows().c_str());
    KXAUX_SetPath(PATH_STATE, logState().windows().c_str());
    exchange.makeFolder("env");
    exchange.makeFolder("rec");
    tx = exchange.windowsPath("env\\x.txt");
    rx = exchange.windowsPath("rec\\x.txt");
    settings("");
  }

  static std::string modulePath() {
    return kx::testing::CheckoutFixture::stageFolder() + "/convdata.d32";
  }

  // Reloads the module with these lines in section "Convenio Padrao" after
  // the exchange files of this test (and no activation program).
  void settings(const std::string& lines) {
    host.reset();
    // The settings given win: the first of two equal keys counts.
    setup.write("korvanix.ini", "[Convenio Padrao]\r\n" + lines + "EPArquivoTX=" + tx +
                                    "\r\nEPArquivoRX=" + rx + "\r\nEPComandoAtivacao=\r\n");
    host = std::make_unique<DataHost>(modulePath());
    EXPECT_TRUE(host->loaded());
    EXPECT_EQ(host->folders(work.windows(), store.windows(), storeContext), 0);
    fake = std::make_unique<kx::testing::EPharmaFake>(tx, rx);
    host->moduleHost().onIdle([this] {
      if (fake) fake->serve();
      if (onIdle) onIdle();
    });
  }

  void ePharmaOn(const std::string& more = "") {
    settings("UsaEPharma=1\r\nUsaVidaLink=0\r\n" + more);
    EXPECT_EQ(host->send(DrvCONVENIO_PBMSeleciona, PBM_EPHARMA), 0);
  }

  static const kx::testing::TempFolder& logState() {
    static const kx::testing::TempFolder folder;
    return folder;
  }

  static std::vector<std::string> allTraceLines() {
    if (!logState().exists("logerros/trace.017")) return {};
    const kx::testing::LogContents log =
        kx::testing::readLog(logState().windowsPath("logerros\\trace.017"));
    return log.lines;
  }
  static std::vector<std::string> allErrorLines() {
    if (!logState().exists("logerros/erro.017")) return {};
    return kx::testing::readLog(logState().windowsPath("logerros\\erro.017")).lines;
  }
  // The log lines written since `before` of them were there.
  static std::vector<std::string> since(const std::vector<std::string>& lines, std::size_t before) {
    return std::vector<std::string>(lines.begin() + std::min(before, lines.size()), lines.end());
  }
  // True when each of `texts` is found in `lines`, in this order (each
  // within a line of its own).
  static bool inOrder(const std::vector<std::string>& lines,
                      const std::vector<std::string>& texts) {
    auto at = lines.begin();
    for (const std::string& text : texts) {
      at = std::find_if(at, lines.end(),
                        [&](const std::string& l) { return l.find(text) != std::string::npos; });
      if (at == lines.end()) return false;
      ++at;
    }
    return true;
  }

  // A REQPBM with its texts in guarded buffers.
  struct Request {
    Request(const std::string& card = "", int a = 0, int b = 0)
        : block("REQPBM", sizeof(REQPBM), 0),
          cardText("card text", 128, 0),
          outText("authorization text", 128, 0),
          eanText("EAN text", 32, 0) {
      std::snprintf(static_cast<char*>(cardText.data()), 128, "%s", card.c_str());
      get().Cartao = static_cast<char*>(cardText.data());
      get().ValorA = a;
      get().ValorB = b;
      get().Autorizacao = static_cast<char*>(outText.data());
      get().EAN = static_cast<char*>(eanText.data());
    }
    REQPBM& get() { return *static_cast<REQPBM*>(block.data()); }
    DRVPARAM param() { return reinterpret_cast<DRVPARAM>(block.data()); }
    Request& item(const std::string& ean, int quantity) {
      std::snprintf(static_cast<char*>(eanText.data()), 32, "%s", ean.c_str());
      get().Quantidade = quantity;
      return *this;
    }
    std::string card() const { return static_cast<const char*>(cardText.data()); }
    std::string out() const { return static_cast<const char*>(outText.data()); }
    void check() {
      block.check();
      cardText.check();
      outText.check();
      eanText.check();
    }
    Guarded block, cardText, outText, eanText;
  };

  std::int32_t pbm(std::uint32_t message, Request& request, DRVPARAM p2 = 0) {
    const std::int32_t result = host->send(message, request.param(), p2);
    request.check();
    return result;
  }

  std::string lastError() {
    Guarded text("PBMErroLiteral text", 128, 0);
    host->send(DrvCONVENIO_PBMErroLiteral, reinterpret_cast<DRVPARAM>(text.data()));
    text.check();
    return static_cast<const char*>(text.data());
  }

  // The coupon lines the front-end reads (first with `how`).
  std::vector<std::string> couponLines(std::uint32_t how = 0) {
    std::vector<std::string> lines;
    Request line;
    for (std::uint32_t next = how;; next = 1) {
      if (host->send(DrvCONVENIO_PBMLeCupom, next, line.param()) != 0) break;
      line.check();
      lines.push_back(line.card());
      if (lines.size() > 200) break;
    }
    return lines;
  }

  kx::testing::VirtualClock clock;
  kx::testing::TempFolder setup;
  kx::testing::TempFolder work;
  kx::testing::TempFolder store;
  kx::testing::TempFolder exchange;
  std::string tx;
  std::string rx;
  std::unique_ptr<DataHost> host;
  std::unique_ptr<kx::testing::EPharmaFake> fake;
  std::function<void()> onIdle;
  KXRFCONTEXT* storeContext = nullptr;  // the front-end's, when it has one
};

}  // namespace kx::data
