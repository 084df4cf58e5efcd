// Signed readings, decimal commas and units, frame by frame, in every scale
// family: the frames as the scales put them on the wire.
#include <vector>

#include "scale_fixture.h"

namespace peripherals_test {
namespace {

using kx::testing::Bytes;

std::string fz(int model) {
  return "[FilizolaCaixa]\r\nPortaDeComunicacao=COM1:2400,N,8,1\r\nModelo=" +
         std::to_string(model) + "\r\n";
}
std::string udc(bool udc30000) {
  return std::string("[UranoCaixa]\r\nPortaDeComunicacao=COM1:4800,N,7,2\r\nVersao30000=") +
         (udc30000 ? "1" : "0") + "\r\n";
}
std::string toledo(const std::string& extra) {
  return "[ToledoCaixa]\r\nPortaDeComunicacao=COM1:4800,E,7,2\r\n" + extra;
}

Bytes wire(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::vector<Bytes> times(int n, const std::string& text) {
  return std::vector<Bytes>(static_cast<std::size_t>(n), wire(text));
}
std::vector<Bytes> then(std::vector<Bytes> first, const std::string& text) {
  first.push_back(wire(text));
  return first;
}

class ScaleNumbersTest : public ScaleTest {
 protected:
  kx::testing::FakeSerialPort com1{1};
};

TEST_F(ScaleNumbersTest, SignsCommasAndUnitsInEveryFamily) {
  struct Case {
    const char* name;
    const char* module;
    std::string ini;
    std::vector<Bytes> frames;  // one DrvBALANCA_LePeso after each
    std::int32_t status;        // the last answer
    double weight;              // and the weight it stored
  };
  const Case cases[] = {
      // Filizola BP-15: STX and five characters, grams.
      {"bp15 signed", "scalefz", fz(1), times(1, "\x02-0150\x03"), PESO_INSTAVEL, -150},
      {"bp15 signed stable", "scalefz", fz(1), times(11, "\x02-0150\x03"), PESO_ESTAVEL, -150},
      {"bp15 unit", "scalefz", fz(1),
       times(1,
             "\x02"
             "150g \x03"),
       PESO_INSTAVEL, 150},
      {"bp15 comma", "scalefz", fz(1),
       times(1,
             "\x02"
             "1,500\x03"),
       PESO_INSTAVEL, 1.5},
      // MF-30: STX, a blank and the weight; kilograms when it has decimals.
      {"mf30 signed", "scalefz", fz(2), times(1, "\x02 -0.150\x03"), PESO_INSTAVEL, -150},
      {"mf30 comma", "scalefz", fz(2), times(1, "\x02 1,500\x03"), PESO_INSTAVEL, 1500},
      {"mf30 signed comma", "scalefz", fz(2), times(1, "\x02 -0,150\x03"), PESO_INSTAVEL, -150},
      {"mf30 unit", "scalefz", fz(2), times(1, "\x02 1.500kg\x03"), PESO_INSTAVEL, 1500},
      {"mf30 comma stable", "scalefz", fz(2), times(11, "\x02 2,250\x03"), PESO_ESTAVEL, 2250},
      // CS line: the text cut after six characters, a unit after them.
      {"cs signed", "scalefz", fz(3), times(1, "\x02 -0,15 kg  \x03"), PESO_INSTAVEL, -150},
      {"cs comma", "scalefz", fz(3), times(1, "\x02 1,500 kg  \x03"), PESO_INSTAVEL, 1500},
      {"cs unit", "scalefz", fz(3), times(1, "\x02 2.2kg\x03"), PESO_INSTAVEL, 2200},
      // Urano: '*', a blank and the number in characters 2 to 7.
      {"udc signed", "scaleudc", udc(false), times(1, "* -1500\n"), PESO_INSTAVEL, -1500},
      {"udc signed stable", "scaleudc", udc(false), times(11, "* -1500\n"), PESO_ESTAVEL, -1500},
      {"udc comma", "scaleudc", udc(false), times(1, "* 1,500\n"), PESO_INSTAVEL, 1.5},
      {"udc unit", "scaleudc", udc(false), times(1, "* 1500g\n"), PESO_INSTAVEL, 1500},
      {"udc short unit", "scaleudc", udc(false), times(1, "* 12 kg\n"), PESO_INSTAVEL, 12},
      {"udc30000 signed comma", "scaleudc", udc(true), times(1, "xPESO: -1,234\n"), PESO_INSTAVEL,
       -1.234},
      {"udc30000 unit", "scaleudc", udc(true), times(1, "xPESO: 1.5kg \n"), PESO_INSTAVEL, 1.5},
      // Toledo, sending unasked: SO, the weight, "kg", CR; commas left out.
      {"9094 comma", "scale9094", toledo(""), times(5, "\x0E  1,500kg\r"), PESO_ESTAVEL, 1500},
      {"9094 signed", "scale9094", toledo(""), times(5, "\x0E-01,500kg\r"), PESO_ESTAVEL, -1500},
      // Toledo STX: kilograms with decimals; a reading not above 0 is zero
      // weight, whatever the status was.
      {"stx comma", "scale9094", toledo("UsaSTX=1\r\n"),
       times(3,
             "\x02"
             "1,500\x03"),
       PESO_ESTAVEL, 1500},
      {"stx unit", "scale9094", toledo("UsaSTX=1\r\n"),
       times(3,
             "\x02"
             "1.5kg\x03"),
       PESO_ESTAVEL, 1500},
      {"stx signed after stable", "scale9094", toledo("UsaSTX=1\r\n"),
       then(times(3,
                  "\x02"
                  "01500\x03"),
            "\x02-0150\x03"),
       PESO_ZERO, 1500},
      {"stx signed after unstable", "scale9094", toledo("UsaSTX=1\r\n"),
       then(times(2,
                  "\x02"
                  "01500\x03"),
            "\x02-0,150\x03"),
       PESO_ZERO, 0},
      {"stx signed unit", "scale9094", toledo("UsaSTX=1\r\n"),
       then(times(2,
                  "\x02"
                  "01500\x03"),
            "\x02-1500g\x03"),
       PESO_ZERO, 0},
      // Toledo digits: every digit of the line, in order.
      {"digits signed", "scale9094", toledo("IgnoraProtocolo=1\r\n"), times(5, "P -001500 kg\r"),
       PESO_ESTAVEL, 1500},
      {"digits comma", "scale9094", toledo("IgnoraProtocolo=1\r\n"), times(5, "P 01,500 kg\r"),
       PESO_ESTAVEL, 1500},
      {"digits long zero", "scale9094", toledo("IgnoraProtocolo=1\r\n"),
       then(times(2, "P 01500\r"), "P 000000000000 kg\r"), PESO_ZERO, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.module, c.ini, "BalancaDeCaixa");
    ASSERT_EQ(send(DrvBALANCA_Abre), 0);
    send(DrvBALANCA_Habilita, 1);
    Answer last{};
    for (const Bytes& frame : c.frames) {
      com1.send(frame);
      last = poll(100);
    }
    EXPECT_EQ(last.status, c.status);
    EXPECT_EQ(last.weight, c.weight);
    send(DrvBALANCA_Fecha);
    host->finish();
    host.reset();
  }
}

}  // namespace
}  // namespace peripherals_test
