// laser.d32 through DriverProc against the simulated bar-code scanner.
#include "kx/testing/reader_devices.h"
#include "reader_fixture.h"

namespace peripherals_test {
namespace {

using kx::testing::BarcodeScanner;

std::string laserIni(int soNumero, int charCr = 13) {
  return "[LeitoraLaser]\r\nPortaDeComunicacao=COM2:9600,N,8,1\r\nSoNumero=" +
         std::to_string(soNumero) + "\r\nCharCR=" + std::to_string(charCr) + "\r\n";
}

class LaserTest : public ReaderTest {
 protected:
  // The end byte goes to the scanner and into the ini as CharCR, so both sides agree on where a
  // code ends.
  void startScanner(int soNumero, int charCr = 13) {
    scanner = std::make_unique<BarcodeScanner>(com2, static_cast<std::uint8_t>(charCr));
    start("laser", laserIni(soNumero, charCr), "LeitoraDeBarras");
    ASSERT_EQ(send(DrvLEITORA_Abre), 0);
    send(DrvLEITORA_Habilita, 1);
  }

  kx::testing::FakeSerialPort com2{2};
  std::unique_ptr<BarcodeScanner> scanner;
};

TEST_F(LaserTest, CodesAreFilteredByTheNumbersOnlySetting) {
  struct Case {
    int soNumero;
    kx::testing::Bytes sent;
    std::string queued;  // empty: nothing
  };
  // With SoNumero at 1 whatever is not a digit is left out, so "78A9" becomes "789" and "ABC"
  // leaves nothing to queue. Other values keep letters and high bytes, but NULs go in either mode.
  // The literal is split after E9 because the 8 would be read as part of the hex escape.
  const Case cases[] = {
      {1, kx::testing::bytesOf("78A9\r"), "789"},
      {0, kx::testing::bytesOf("78A9\r"), "78A9"},
      {2, kx::testing::bytesOf("78A9\r"), "78A9"},  // only 1 keeps digits alone
      {1, {'7', 0, '8', '\r'}, "78"},               // NULs are ignored
      {0, {'7', 0, '8', '\r'}, "78"},
      {0,
       {'7', 0xE9, '8', '\r'},
       "7\xE9"
       "8"},                                   // kept as sent
      {1, {'7', 0xE9, '8', '\r'}, "78"},       // not a digit: left out
      {1, kx::testing::bytesOf("ABC\r"), ""},  // nothing left
      {1, kx::testing::bytesOf("\r"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queued + " (SoNumero=" + std::to_string(c.soNumero) + ")");
    // SoNumero comes from the ini, so each case needs a driver of its own.
    if (host) {
      host->finish();
      host.reset();
    }
    startScanner(c.soNumero);
    scanner->sendRaw(c.sent);
    const Code got = take(100, 50);
    if (c.queued.empty()) {
      EXPECT_EQ(got.result, LEITORA_SEMDADOS);
    } else {
      EXPECT_EQ(got.text, c.queued);
    }
  }
}

TEST_F(LaserTest, CodeInterruptedForMoreThan50MsIsCompletedByTheNextPoll) {
  startScanner(1);
  // The pause of 120 ms comes after the first 6 characters. The first poll must keep "789123"
  // while it answers that there is no data, and the next one adds the other 7 to make 13.
  scanner->scanWithGap("7891234567895", 6, 120);
  EXPECT_EQ(take(100, 20).result, LEITORA_SEMDADOS);  // half of it arrived
  const Code c = take(100, 200);
  EXPECT_EQ(c.text, "7891234567895");
  EXPECT_EQ(c.result, 13);
}

TEST_F(LaserTest, OtherEndByteAndLongCodesKeepSixtyFourCharacters) {
  startScanner(0, 10);
  // The code is cut, not refused: 16 of the 80 characters are lost and the end byte, here 10,
  // still completes it.
  scanner->scan(std::string(80, 'X'));
  const Code c = take(100, 200);
  EXPECT_EQ(c.result, 64);
  EXPECT_EQ(c.text, std::string(64, 'X'));
}

TEST_F(LaserTest, EnableAndLimpaDropTheCodeBeingReceived) {
  startScanner(1);
  // Without a CR these digits are only the start of a code. If Limpa left them in place, the next
  // scan would give "123456".
  scanner->sendRaw(kx::testing::bytesOf("123"));
  EXPECT_EQ(take(100, 20).result, LEITORA_SEMDADOS);
  EXPECT_EQ(send(DrvLEITORA_Limpa), 0);
  scanner->scan("456");
  EXPECT_EQ(take(100, 20).text, "456");
}

TEST_F(LaserTest, EndlessStreamEndsThePollAndKeepsItsCode) {
  startScanner(1);
  com2.sendEndless(kx::testing::bytesOf("12"));
  clock.advance(5);
  const std::uint32_t before = clock.now();
  EXPECT_EQ(take().result, LEITORA_SEMDADOS);
  EXPECT_LT(clock.now() - before, 700u);  // 512 bytes at 9600 baud at most
  com2.stopSending();
  // What was received so far is the start of the code the CR ends.
  scanner->sendRaw({'\r'});
  const Code c = take(100, 20);
  // The stream brought far more than 64 characters, but the code being received stops growing
  // there.
  EXPECT_EQ(c.result, 64);
  EXPECT_EQ(c.text.substr(0, 4), "1212");
}

TEST_F(LaserTest, ReadMessageAndQueryAnswerAsFixed) {
  startScanner(1);
  scanner->scan("123");
  clock.advance(20);
  char buffer[16] = {};
  // Le answers no data even with a code waiting, and leaves that code for the take below.
  EXPECT_EQ(send(DrvLEITORA_Le, 16, param(buffer)), LEITORA_SEMDADOS);
  // Starts at 9 so that the 0 checked below must have been written by the driver.
  std::int32_t consulta = 9;
  EXPECT_EQ(send(DrvLEITORA_Consulta, param(&consulta)), 0);
  EXPECT_EQ(consulta, 0);
  EXPECT_EQ(take().text, "123");
  send(DrvLEITORA_Habilita, 0);
  scanner->scan("456");
  EXPECT_EQ(take(100, 20).result, LEITORA_SEMDADOS);  // disabled
}

TEST_F(LaserTest, RemoveErasesTheSection) {
  // A second section shows that removal erases the driver's own one and leaves the rest of the
  // ini.
  start("laser", laserIni(false) + "[Outra]\r\nX=1\r\n", "LeitoraDeBarras");
  EXPECT_EQ(host->remove(), 1);
  const std::string ini = checkout->readFile("korvanix.ini");
  EXPECT_EQ(ini.find("LeitoraLaser"), std::string::npos) << ini;
  EXPECT_NE(ini.find("[Outra]"), std::string::npos);
}

}  // namespace
}  // namespace peripherals_test
