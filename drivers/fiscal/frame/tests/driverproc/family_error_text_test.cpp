// DrvFISCAL_TextoErro as each fiscal driver gives it: the host's buffer
// holds the size it gives plus a NUL; a driver keeps some of that size free
// only where its own rule says so; size 0 still gets the NUL; and a failure
// of no printer (a port that does not open) leaves the driver's own error
// text, not a text of its own.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "kx/fiscal/messages.h"
#include "kx/platform/errors.h"
#include "kx/platform/serial.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/module_host.h"
#include "kx/testing/virtual_clock.h"

namespace fiscal_driver_test {
namespace {

using kx::testing::param;

struct Family {
  const char* module;
  const char* section;
  // The first characters of the text after DrvFISCAL_Abre found no printer
  // answering, for a size of 10; nullptr: not pinned here.
  const char* silentAt10;
  // The text after DrvFISCAL_Abre could not open the port; nullptr: not
  // pinned here.
  const char* afterNoPort;
};

constexpr Family kFamilies[] = {
    {"ecfpos4000.d32", "ItautecPOS4000 V1.00", "Erro Itaut", ""},
    {"ecf375ep.d32", "DataregisFiscal4", "Erro Datar", ""},
    {"ecfelgin2.d32", "ecfelgin2", "Falha de", ""},  // size less 2
    {"ecftmfb.d32", "ecftmfb", "Falha de", ""},      // size less 2
    {"ecfst100.d32", "SwedaST100", "Erro Sweda", ""},
    // The Bematech drivers' texts come from the printer's last status, the
    // frame's failures still shown first (their own tests).
    {"ecfmp2550.d32", "BematechFiscal3", nullptr, nullptr},
    {"ecfmp20.d32", "BematechFiscal", nullptr, nullptr},
    {"ecfelginfs.d32", "Procomp ECF-300x", "Erro Proco", ""},
    {"ecfifs7000.d32", "SwedaIF7000v1.00", "Erro Swed", ""},  // size less 1
    // A silent printer leaves this driver no error text: nothing to cut.
    {"ecfeasyapf.d32", "Quattro V01.02", "", ""},
    // FS-345 clears its error when its opening finds no printer (its own
    // tests).
    {"ecffs345.d32", "Daruma FS-345", nullptr, ""},
    {"ecffs600.d32", "Daruma FS-600", "Erro Darum", ""},
};

class FamilyErrorText : public ::testing::TestWithParam<Family> {
 protected:
  void SetUp() override {
    com1.setModemStatus(kx::platform::kModemDsr | kx::platform::kModemCts);
    kx::testing::CheckoutSetup setup;
    setup.korvanixIni =
        std::string("[") + GetParam().section + "]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\n";
    setup.stagedFiles = {GetParam().module};
    checkout = std::make_unique<kx::testing::CheckoutFixture>(setup);
    host = std::make_unique<kx::testing::ModuleHost>(checkout->path(GetParam().module));
    ASSERT_TRUE(host->loaded()) << host->error();
    ASSERT_TRUE(host->start("ImpressoraDeCupom"));
  }
  void TearDown() override {
    if (host) host->finish();
    host.reset();
  }

  std::int32_t send(std::uint32_t message, DRVPARAM p1 = 0, DRVPARAM p2 = 0) {
    return host->send(message, p1, p2);
  }
  // The text for `size`, and what the buffer holds past it.
  struct Written {
    std::int32_t result;
    std::string text;
    std::string bytes;  // the buffer's first size + 2 bytes
  };
  Written textoErro(std::uint16_t size) {
    std::array<char, 64> buffer;
    buffer.fill('#');
    Written w;
    w.result = send(DrvFISCAL_TextoErro, param(buffer.data()), size);
    w.text = buffer.data()[0] == '#' ? "<nothing written>" : std::string(buffer.data());
    w.bytes.assign(buffer.data(), size + 2u);
    return w;
  }

  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com1{1};  // nobody answers on it
  std::unique_ptr<kx::testing::CheckoutFixture> checkout;
  std::unique_ptr<kx::testing::ModuleHost> host;
};

TEST_P(FamilyErrorText, APortThatDoesNotOpenLeavesTheDriversOwnText) {
  if (GetParam().afterNoPort == nullptr) GTEST_SKIP() << "pinned by the driver's own tests";
  com1.setOpenError(kx::platform::kErrAccessDenied);
  ASSERT_EQ(send(DrvFISCAL_Abre), DRVRET_SEMRECURSO);
  const Written w = textoErro(40);
  EXPECT_EQ(w.text, GetParam().afterNoPort);
  EXPECT_EQ(w.result, static_cast<std::int32_t>(w.text.size()));
}

TEST_P(FamilyErrorText, TheTextFillsTheSizeAndTheNulFollows) {
  if (GetParam().silentAt10 == nullptr) GTEST_SKIP() << "pinned by the driver's own tests";
  ASSERT_NE(send(DrvFISCAL_Abre), 0);
  const std::string expected = GetParam().silentAt10;

  Written w = textoErro(10);
  EXPECT_EQ(w.result, static_cast<std::int32_t>(expected.size()));
  EXPECT_EQ(w.bytes.substr(0, expected.size() + 1), expected + '\0');
  EXPECT_EQ(w.bytes.substr(11), "#") << "written past the host's size and its NUL";

  w = textoErro(0);
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(w.bytes, std::string("\0#", 2));
}

INSTANTIATE_TEST_SUITE_P(Drivers, FamilyErrorText, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& info) {
                           std::string name = info.param.module;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace fiscal_driver_test
