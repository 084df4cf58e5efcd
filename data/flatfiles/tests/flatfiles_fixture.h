// A checkout for flatfiles tests: the module loaded through DriverProc, a
// working folder and a second folder, setup in a folder of its own, and
// writers for the tables the module reads.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>

#include "kx/data/records.h"
#include "kx/data/testing/data_host.h"
#include "kx/data/testing/table_text.h"
#include "kx/kxaux/profile.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/log_reader.h"
#include "kx/testing/temp_folder.h"
#include "kx/testing/virtual_clock.h"

namespace kx::data {

using testing::DataHost;
using testing::Guarded;
using testing::Line;
using testing::TableText;

struct Product {
  long code;
  std::string ean;
  std::string description;
  long price;  // in cents
  long discount = 0;
  long secondPrice = 0;
};

inline std::string productLine(const Product& p) {
  Line line(194, '0');
  line.number(0, 7, p.code)
      .put(7, testing::zeros(std::atoll(p.ean.c_str()), 13))
      .put(20, testing::padded(p.description, 40))
      .number(60, 10, p.price)
      .number(70, 4, p.discount)
      .number(74, 10, p.secondPrice)
      .number(84, 2, 7)
      .put(86, "KG")
      .put(88, "T")
      .put(89, std::string(14, ' '))
      .put(103, "1010")
      .number(107, 10, 1234)
      .put(147, testing::padded("LAB", 15))
      .put(181, testing::padded("TEXTO", 13));
  return line;
}

class FlatFilesTest : public ::testing::Test {
 protected:
  FlatFilesTest() {
    KXAUX_SetPath(PATH_SETUP, setup.windows().c_str());
    KXAUX_SetPath(PATH_STATE, logState().windows().c_str());
    traceLinesBefore_ = allTraceLines().size();
    host = std::make_unique<DataHost>(modulePath());
    EXPECT_TRUE(host->loaded());
    EXPECT_EQ(host->folders(work.windows(), store.windows()), 0);
  }

  static std::string modulePath() {
    return kx::testing::CheckoutFixture::stageFolder() + "/flatfiles.d32";
  }

  // Reloads the module with these settings in section DadosDoTerminal.
  void settings(const std::string& lines) {
    host.reset();
    setup.write("korvanix.ini", "[DadosDoTerminal]\r\n" + lines);
    host = std::make_unique<DataHost>(modulePath());
    EXPECT_EQ(host->folders(work.windows(), store.windows()), 0);
  }

  // The lines this test added to the trace log of today (the 17th).
  std::vector<std::string> traceLines() const {
    std::vector<std::string> lines = allTraceLines();
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(
                                                   std::min(traceLinesBefore_, lines.size())));
    return lines;
  }

  // The library names its log folder once per process, at its first log
  // line, so every test of the program shares one.
  static const kx::testing::TempFolder& logState() {
    static const kx::testing::TempFolder folder;
    return folder;
  }

  static std::vector<std::string> allTraceLines() {
    if (!logState().exists("logerros/trace.017")) return {};
    const kx::testing::LogContents log =
        kx::testing::readLog(logState().windowsPath("logerros\\trace.017"));
    EXPECT_TRUE(log.ok()) << log.error;
    return log.lines;
  }

  void* openObject(std::int32_t kind, std::int32_t expectOpen = 0) {
    void* object = nullptr;
    EXPECT_EQ(host->create(kind, &object), 0);
    EXPECT_EQ(host->object(DrvDADOS_Abre, object), expectOpen);
    return object;
  }

  // plubase.txt, plu01.txt, plu02.txt and plu02s.txt of these products.
  static void writeProducts(std::vector<Product> products, const kx::testing::TempFolder& folder,
                            const std::string& date = "20261217") {
    auto write = [&](const char* name, const char* tag, int keyLength,
                     std::vector<std::string> lines) {
      std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) {
                                              return std::tolower(static_cast<unsigned char>(x)) <
                                                     std::tolower(static_cast<unsigned char>(y));
                                            });
      });
      TableText table(tag, keyLength, lines);
      table.date = date;
      folder.write(name, table.text());
    };
    std::vector<std::string> base, eans, descriptions;
    for (const Product& p : products) {
      base.push_back(productLine(p));
      if (!p.ean.empty()) {
        eans.push_back(
            Line(20).put(0, testing::zeros(std::atoll(p.ean.c_str()), 13)).number(13, 7, p.code));
      }
      descriptions.push_back(
          Line(47).put(0, testing::padded(p.description, 40)).number(40, 7, p.code));
    }
    write("plubase.txt", "PLUB", 7, base);
    write("plu01.txt", "PLU1", 13, eans);
    write("plu02.txt", "PLU2", 40, descriptions);
    write("plu02s.txt", "PLU2", 40, descriptions);
  }

  // plu03.txt: code and five special prices in cents.
  static void writeSpecialPrices(const std::vector<std::vector<long>>& rows,
                                 const kx::testing::TempFolder& folder) {
    std::vector<std::string> lines;
    for (const auto& row : rows) {
      Line line(57, '0');
      line.number(0, 7, row[0]);
      for (int i = 1; i < 6; ++i)
        line.number(7 + 10 * (i - 1), 10, row[static_cast<std::size_t>(i)]);
      lines.push_back(line);
    }
    folder.write("plu03.txt", TableText("PLU3", 7, lines).text());
  }

  struct Promotion {
    long code;
    long price;
    std::string first;
    std::string last;
  };
  static void writePromotions(const std::vector<Promotion>& promotions,
                              const kx::testing::TempFolder& folder) {
    std::vector<std::string> lines;
    for (const Promotion& p : promotions) {
      lines.push_back(
          Line(33).number(0, 7, p.code).number(7, 10, p.price).put(17, p.first).put(25, p.last));
    }
    folder.write("plu04.txt", TableText("PLU4", 7, lines).text());
  }

  kx::testing::VirtualClock clock;
  kx::testing::TempFolder setup;
  kx::testing::TempFolder work;
  kx::testing::TempFolder store;
  std::size_t traceLinesBefore_ = 0;
  std::unique_ptr<DataHost> host;
};

}  // namespace kx::data
