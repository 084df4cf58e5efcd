// The checkout day through the staged modules: the printer is the simulator
// on a fake COM1, the scale a Filizola on a fake COM2, the bar-code scanner
// on a fake COM3, the products the shipped sample table, everything on the
// virtual clock.
#include "kx/testing/day/checkout_day.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kx/testing/checkout_fixture.h"
#include "kx/testing/day_file_reader.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/pos4000_simulator.h"
#include "kx/testing/reader_devices.h"
#include "kx/testing/scale_devices.h"
#include "kx/testing/virtual_clock.h"

namespace {

namespace sim = kx::testing::pos4000;
using kx::testing::CheckoutFixture;
using kx::testing::CheckoutSetup;

CheckoutSetup checkoutSetup() {
  CheckoutSetup setup;
  setup.korvanixIni =
      "[ItautecPOS4000 V1.00]\r\nPortaDeComunicacao=COM1:9600,E,8,1\r\n"
      "[FilizolaCaixa]\r\nPortaDeComunicacao=COM2:9600,N,8,1\r\nModelo=1\r\n"
      "[LeitoraLaser]\r\nPortaDeComunicacao=COM3:9600,N,8,1\r\nSoNumero=1\r\n"
      "[CMC7]\r\nPortaDeComunicacao=COM4:9600,N,8,1\r\nProtocolo=1\r\n"
      "[LogTerminal01]\r\nCriptografar=1\r\n"
      "[LogTerminal]\r\nUsaContador=1\r\n[LogTerminalKXLOJA]\r\nUsaContador=1\r\n";
  setup.stagedFiles = {"ecfpos4000.d32", "flatfiles.d32", "scalefz.d32",  "laser.d32",
                       "cmc7.d32",       "oplogstd.d32",  "oploggen.d32", "oplogbo.d32"};
  return setup;
}

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CheckoutDayTest : public ::testing::Test {
 protected:
  explicit CheckoutDayTest(sim::Options options = {}) : printer(com1, std::move(options)) {
    // Two kilograms of bananas laid on the plate: the load swings, then settles.
    scale.setReadings({"IIIII", "01950", "02000"});
    scanEverySecond();
    for (const auto& entry : std::filesystem::directory_iterator(KX_SAMPLE_PRODUCTS_DIR)) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with(".txt")) checkout.writeFile("dados/" + name, fileBytes(entry.path()));
    }
  }

  int runDay() {
    return kx::testing::day::runCheckoutDay(checkout.folder(), out, kx::testing::day::Lanes::kNone);
  }
  std::size_t printedWith(const std::string& text) const {
    std::size_t n = 0;
    for (const auto& line : printer.printed()) n += line.find(text) != std::string::npos;
    return n;
  }
  // The two-digit types of the lines in today's day file of register 1.
  std::vector<std::string> logTypes() {
    std::vector<std::string> types;
    for (const auto& entry : std::filesystem::directory_iterator(checkout.path("caixa001"))) {
      const kx::testing::DayFileContents day = kx::testing::readDayFile(entry.path().string());
      EXPECT_TRUE(day.ok()) << day.error;
      for (const auto& line : day.lines) {
        EXPECT_TRUE(line.scrambled) << line.text;
        types.push_back(line.text.substr(0, 2));
      }
    }
    return types;
  }

  // The scanner reads the beans' code once a second while its port is open,
  // as a cashier passes the pack until it beeps; the cheque reader likewise.
  void scanEverySecond() {
    clock.at(clock.now() + 1000, [this] {
      if (com3.isOpen()) scanner.scan("7891000200209");
      if (com4.isOpen()) cheques.read(kCheque);
      scanEverySecond();
    });
  }

  // The counters of the lines in today's day file of register 1 below
  // `folder`, each read `width` digits at `at`.
  std::vector<std::string> counters(const std::string& folder, std::size_t at, std::size_t width) {
    std::vector<std::string> found;
    for (const auto& entry :
         std::filesystem::directory_iterator(checkout.path(folder + "/caixa001"))) {
      const kx::testing::DayFileContents day = kx::testing::readDayFile(entry.path().string());
      EXPECT_TRUE(day.ok()) << day.error;
      for (const auto& line : day.lines) found.push_back(line.text.substr(at, width));
    }
    return found;
  }
  static std::vector<std::string> numbered(std::size_t count, int width) {
    std::vector<std::string> numbers;
    for (std::size_t i = 1; i <= count; ++i) {
      std::string n = std::to_string(i);
      numbers.push_back(std::string(width - n.size(), '0') + n);
    }
    return numbers;
  }

  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com1{1};
  sim::Simulator printer;
  kx::testing::FakeSerialPort com2{2};
  kx::testing::FilizolaScale scale{com2, kx::testing::FilizolaScale::Model::kBp15};
  kx::testing::FakeSerialPort com3{3};
  kx::testing::BarcodeScanner scanner{com3};
  static constexpr const char* kCheque = "<00100123<0180000015>812345678901:";
  kx::testing::FakeSerialPort com4{4};
  kx::testing::Cmc7Reader cheques{com4, kx::testing::Cmc7Reader::Protocol::kLine};
  CheckoutFixture checkout{checkoutSetup()};
  std::ostringstream out;
};

TEST_F(CheckoutDayTest, AWholeDayPassesAndLeavesItsTraces) {
  const std::int64_t grandTotal = printer.value("GT");
  const std::int64_t reductions = printer.value("CRZ");
  ASSERT_EQ(runDay(), 0) << out.str();

  // The printer: five items sold (the grand total counts each whole, the
  // cancelled one too), the receipt, one reading and the reduction.
  EXPECT_EQ(printer.value("GT"), grandTotal + 2490 + 2 * 899 + 749 + 1390 + 2 * 549 + 899);
  EXPECT_EQ(printer.value("CRZ"), reductions + 1);
  EXPECT_FALSE(printer.dayOpen());
  EXPECT_EQ(printer.timesRun(160), 1u) << "one reading X";
  for (const char* item : {"ARROZ TIPO 1 5KG", "FEIJAO CARIOCA 1KG", "OLEO DE SOJA 900ML",
                           "CAFE TORRADO 500G", "BANANA PRATA", "REFRIGERANTE COLA 2L"}) {
    EXPECT_EQ(printedWith(item), 1u) << item;
  }
  EXPECT_EQ(printedWith("COMPROVANTE DE PAGAMENTO COM CARTAO"), 1u);

  // The products as the table gives them: the promotion and the discount
  // applied, each found by the index its step names.
  const std::string text = out.str();
  EXPECT_NE(text.find("scan a bar code: lecodigo 13 \"7891000200209\""), std::string::npos) << text;
  EXPECT_FALSE(com3.isOpen());
  EXPECT_NE(
      text.find("read a cheque's CMC-7 line: lecodigo 34 \"<00100123<0180000015>812345678901:\""),
      std::string::npos)
      << text;
  EXPECT_FALSE(com4.isOpen());
  EXPECT_NE(text.find("by bar code, scanned \"7891000200209\": 102 | 7891000200209 | "
                      "FEIJAO CARIOCA 1KG"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("by description, nearest \"OLEO\": 205 |"), std::string::npos) << text;
  EXPECT_NE(text.find("CAFE TORRADO 500G | 13,90/UN | tax 3 | second price 15,90"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("sold 1,00 x 7,49 - 0,75 discount = 6,74"), std::string::npos) << text;

  // The scale: polled until the load settled, and that weight sold.
  EXPECT_NE(text.find("weigh until the load settles: 0; stable at 2000 g"), std::string::npos)
      << text;
  EXPECT_NE(text.find("sold 2,00 x 5,49 = 10,98"), std::string::npos) << text;
  EXPECT_FALSE(com2.isOpen());

  // The log: one scrambled line per operation, in the day's order, read
  // back here by a reader of its own.
  EXPECT_EQ(logTypes(), (std::vector<std::string>{"01", "03", "09", "09", "09", "09", "09", "09",
                                                  "26", "14", "18", "18", "02", "15", "25", "04"}));
  EXPECT_NE(text.find("| register 001/000 | "), std::string::npos) << text;

  // The same operations in the generic and back-office layouts, each line
  // counted by its number.
  const std::vector<std::string> generic = counters("loggen", 83, 6);
  EXPECT_GE(generic.size(), 10u);
  EXPECT_EQ(generic, numbered(generic.size(), 6));
  const std::vector<std::string> backOffice = counters("logbo", 14, 4);
  EXPECT_GE(backOffice.size(), 10u);
  EXPECT_EQ(backOffice, numbered(backOffice.size(), 4));
  EXPECT_NE(text.find("close oploggen.d32's log and check its lines: "), std::string::npos);
  EXPECT_NE(text.find(" | 61=205 144=3 220=6,74 129=02 236=7,49 228=1,00 204=0,75"),
            std::string::npos)
      << text;
}

// A day that cannot go on says at which step and why, and stops there.
struct FailureCase {
  const char* name;
  sim::Options options;
  std::function<void(CheckoutFixture&)> spoil;
  const char* failure;
  const char* notReached;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class DayFailures : public CheckoutDayTest, public ::testing::WithParamInterface<FailureCase> {
 protected:
  DayFailures() : CheckoutDayTest(GetParam().options) {}
};

TEST_P(DayFailures, NameTheStepAndStop) {
  const FailureCase& c = GetParam();
  if (c.spoil) c.spoil(checkout);
  EXPECT_EQ(runDay(), 1);
  EXPECT_NE(out.str().find(c.failure), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find(c.notReached), std::string::npos) << out.str();
  EXPECT_EQ(printer.timesRun(160), 0u) << "no reading X";
}

INSTANTIATE_TEST_SUITE_P(
    Day, DayFailures,
    ::testing::Values(
        FailureCase{"NoProductTable",
                    {},
                    [](CheckoutFixture& checkout) {
                      std::filesystem::remove(checkout.path("dados/plubase.txt"));
                    },
                    "FAILED at step 4 (products: open the product table): DrvDADOS_Abre "
                    "answered -1",
                    "load ecfpos4000.d32"},
        FailureCase{"DayAlreadyOpen",
                    [] {
                      sim::Options options;
                      options.dayOpen = true;
                      return options;
                    }(),
                    nullptr, "FAILED at step 8 (printer: abrecaixa (open the day)): -4 (Erro",
                    "abre cupom"},
        FailureCase{"ProductMissing",
                    {},
                    [](CheckoutFixture& checkout) {
                      // The bar code index without the second product.
                      checkout.writeFile("dados/plu01.txt",
                                         "PLU100130000000120261217080000\r\n"
                                         "78910001001030000101\r\n");
                    },
                    "(products: find by bar code, scanned and sell it): -11",
                    "cancel the last item"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
