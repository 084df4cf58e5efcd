// The voucher and its lines, and the capabilities block.
#include "convdata_fixture.h"

namespace kx::data {
namespace {

class VoucherTest : public ConvDataTest {
 protected:
  // Builds the voucher, which must succeed even when it yields no lines, and then reads it to the
  // end: parameter 0 asks for the first line, 1 for each next one, and any answer but 0 ends the
  // reading.
  std::vector<std::string> build(REGCOMPROVANTE request) {
    Guarded block("REGCOMPROVANTE", sizeof request, 0);
    std::memcpy(block.data(), &request, sizeof request);
    EXPECT_EQ(host->send(DrvCONVENIO_MontaComprovante, reinterpret_cast<DRVPARAM>(block.data())),
              0);
    block.check();
    std::vector<std::string> lines;
    // The 128 bytes hold a line of 127 characters and its NUL.
    Guarded text("LeLinha text", 128, 0);
    for (DRVPARAM next = 0;; next = 1) {
      if (host->send(DrvCONVENIO_LeLinha, next, reinterpret_cast<DRVPARAM>(text.data())) != 0) {
        break;
      }
      text.check();
      lines.push_back(static_cast<const char*>(text.data()));
      // A reader that never reports the end would otherwise loop forever.
      if (lines.size() > 100) break;
    }
    return lines;
  }

  // The values show the formatting: 1234.5 prints as 1.234,50 and coupon 42 as 000042. The text
  // members are only pointers, so a test that replaces them must keep its strings alive through
  // build().
  static REGCOMPROVANTE voucher(int copies) {
    REGCOMPROVANTE v{};
    v.Tipo = 1;
    v.Valor = 1234.5;
    v.Vias = copies;
    v.Convenio = "77";
    v.Empresa = "DOZE LTDA";
    v.Matricula = "345";
    v.Funcionario = "EDU SILVA";
    v.Cupom = 42;
    return v;
  }
};

TEST_F(VoucherTest, OneCopyReadsLineByLine) {
  const std::vector<std::string> expected = {"CONVENIO: 77 - DOZE LTDA",
                                             "  Recebi os produtos constantes no",
                                             "  Cupom Nr.000042 no Valor de R$ 1.234,50",
                                             "  e autorizo desconto em folha de pagto.",
                                             "  Matricula: 345",
                                             "",
                                             "",
                                             "  _______________________________________",
                                             "  EDU SILVA",
                                             "",
                                             "",
                                             "  _______________________________________",
                                             "     ASSINATURA E CARIMBO DO GERENTE"};
  EXPECT_EQ(build(voucher(1)), expected);
}

// 0x134 and 0x137 answer 0 whatever they get and leave the voucher being
// read where it was.
TEST_F(VoucherTest, TheTwoReservedMessagesAnswerZeroAndTouchNothing) {
  ASSERT_EQ(build(voucher(1)).size(), 13u);
  Guarded text("LeLinha text", 128, 0);
  // build() has read to the end, and parameter 0 goes back to the first line.
  ASSERT_EQ(host->send(DrvCONVENIO_LeLinha, 0, reinterpret_cast<DRVPARAM>(text.data())), 0);
  for (std::uint32_t message : {0x134u, 0x137u}) {
    EXPECT_EQ(host->send(message), 0) << message;
    EXPECT_EQ(host->send(message, 1, reinterpret_cast<DRVPARAM>(text.data())), 0) << message;
  }
  text.check();
  // The buffer went along with both messages, so the old line still in it shows that they wrote
  // nothing. The second line coming next shows that the reading position did not move.
  EXPECT_STREQ(static_cast<const char*>(text.data()), "CONVENIO: 77 - DOZE LTDA");
  ASSERT_EQ(host->send(DrvCONVENIO_LeLinha, 1, reinterpret_cast<DRVPARAM>(text.data())), 0);
  EXPECT_STREQ(static_cast<const char*>(text.data()), "  Recebi os produtos constantes no");
}

TEST_F(VoucherTest, CopiesAreTwoAtMostAndNoneGivesNoLines) {
  // Asking for five gives the same 30 lines as asking for two. With two copies each takes 15
  // lines, against 13 for a single one.
  EXPECT_EQ(build(voucher(5)).size(), 2u * 15u);
  EXPECT_EQ(build(voucher(2)).size(), 2u * 15u);
  EXPECT_TRUE(build(voucher(0)).empty());
  REGCOMPROVANTE other = voucher(1);
  other.Tipo = 2;
  EXPECT_TRUE(build(other).empty());
  Guarded text("LeLinha text", 128, 0);
  // The empty voucher replaced the earlier ones, so even the first line is refused and no old text
  // can be read.
  EXPECT_EQ(host->send(DrvCONVENIO_LeLinha, 0, reinterpret_cast<DRVPARAM>(text.data())), -11);
}

// The front-end's texts have no bound: each line is cut to the voucher's
// 127 characters, and a missing text prints as nothing.
TEST_F(VoucherTest, LongAndMissingTextsAreCutOrEmpty) {
  const std::string longName(600, 'N');
  REGCOMPROVANTE v = voucher(1);
  v.Empresa = longName.c_str();
  v.Funcionario = longName.c_str();
  v.Matricula = nullptr;
  v.Convenio = nullptr;
  const std::vector<std::string> lines = build(v);
  ASSERT_EQ(lines.size(), 13u);
  // The fixed part takes 13 characters, which leaves room for 114 of the 600; the signature line
  // below has 2 blanks and keeps 125.
  EXPECT_EQ(lines[0], ("CONVENIO:  - " + longName).substr(0, 127));
  EXPECT_EQ(lines[4], "  Matricula: ");
  EXPECT_EQ(lines[8], ("  " + longName).substr(0, 127));
}

TEST_F(VoucherTest, CapabilitiesFollowTheSettings) {
  struct Case {
    const char* settings;
    std::uint32_t flags;
  };
  // With both services off 3 remains. Either service adds 0x80, e-Pharma also adds 0x400 and
  // VidaLink 0x400000, so both together give 0x400483.
  const Case cases[] = {{"UsaEPharma=1\r\nUsaVidaLink=1\r\n", 0x400483u},
                        {"UsaEPharma=0\r\nUsaVidaLink=1\r\n", 0x400083u},
                        {"UsaEPharma=1\r\nUsaVidaLink=0\r\n", 0x483u},
                        {"UsaEPharma=0\r\nUsaVidaLink=0\r\n", 3u}};
  for (const Case& c : cases) {
    settings(c.settings);
    // The 0x55 filling shows that the module itself writes the zeros expected in Selecao and
    // Reservado.
    Guarded block("REGCAPACIDADES", sizeof(REGCAPACIDADES), 0x55);
    EXPECT_EQ(host->send(DrvCONVENIO_Capacidades, reinterpret_cast<DRVPARAM>(block.data())), 0);
    block.check();
    const auto caps = block.as<REGCAPACIDADES>();
    EXPECT_EQ(std::uint32_t{caps.Flags}, c.flags) << c.settings;
    EXPECT_EQ(std::uint32_t{caps.Selecao}, 0u);
    EXPECT_EQ(caps.Reservado[20], 0);
  }
  // Both asked with both on: e-Pharma.
  settings("UsaEPharma=1\r\nUsaVidaLink=1\r\n");
  EXPECT_EQ(host->send(DrvCONVENIO_PBMSeleciona, PBM_EPHARMA | PBM_VIDALINK), 0);
  Guarded block("REGCAPACIDADES", sizeof(REGCAPACIDADES), 0);
  host->send(DrvCONVENIO_Capacidades, reinterpret_cast<DRVPARAM>(block.data()));
  EXPECT_EQ(std::uint32_t{block.as<REGCAPACIDADES>().Selecao}, PBM_EPHARMA);
  settings("UsaEPharma=0\r\nUsaVidaLink=0\r\n");
  // With neither service on there is nothing to fall back to, so the selection fails.
  EXPECT_EQ(host->send(DrvCONVENIO_PBMSeleciona, PBM_EPHARMA | PBM_VIDALINK), -1);
}

}  // namespace
}  // namespace kx::data
