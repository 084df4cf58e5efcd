// The debug file ".\RepTec65debug.txt": written only when it exists in the
// current folder, a time text and the message on each line.
#include <filesystem>
#include <regex>

#include "kx/testing/temp_folder.h"
#include "tec65_fixture.h"

namespace kx::gertecusb::test {
namespace {

constexpr char kDebugFile[] = "RepTec65debug.txt";

// Each test runs with a temporary folder as the current one, because that is where the library
// looks for its debug file.
class DebugFileTest : public Tec65Test {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(folder.native());
  }
  void TearDown() override {
    // The base teardown runs while the temporary folder is still current, so whatever it logs
    // stays there. The old folder is restored before `folder` is destroyed, as Windows does not
    // remove a process's current folder.
    Tec65Test::TearDown();
    std::filesystem::current_path(saved_);
  }
  void createDebugFile() { folder.write(kDebugFile, ""); }
  // The messages written, each without its time text.
  std::vector<std::string> messages() const {
    // Messages are split at time texts rather than at line ends, since some, such as "Oi", carry
    // no newline. The day may be padded with a space.
    static const std::regex stamp(R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d \d{4} = )");
    const std::string text = folder.read(kDebugFile);
    std::vector<std::string> out;
    std::size_t at = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), stamp);
         it != std::sregex_iterator(); ++it) {
      // A message ends where the next time text starts. With 27-character time texts around "Oi",
      // the first pass sets `at` to 27; the second finds its match at 29, stores the 2 characters
      // from 27 and moves `at` to 56.
      if (!out.empty()) out.back() = text.substr(at, it->position() - at);
      at = it->position() + it->length();
      out.emplace_back();
    }
    // No time text follows the last message, so it takes the rest of the file.
    if (!out.empty()) out.back() = text.substr(at);
    return out;
  }
  // True when `expected` are among the messages, in that order.
  ::testing::AssertionResult wrote(const std::vector<std::string>& expected) const {
    const auto all = messages();
    // Counts the expected messages met so far. Others in between are ignored: A, X, B satisfies
    // {A, B} but not {B, A}.
    std::size_t next = 0;
    for (const auto& m : all) {
      if (next < expected.size() && m == expected[next]) ++next;
    }
    if (next == expected.size()) return ::testing::AssertionSuccess();
    // Not all were met, so `next` is a valid index and names the first one missing in order.
    auto failure = ::testing::AssertionFailure() << "missing \"" << expected[next] << "\" in:";
    for (const auto& m : all) failure << "\n  \"" << m << "\"";
    return failure;
  }

  kx::testing::TempFolder folder;

 private:
  std::filesystem::path saved_;
};

TEST_F(DebugFileTest, WithoutTheFileNothingIsWritten) {
  open();
  EXPECT_EQ(tec.DispStr("Oi"), 1);
  tec.CloseTec65();
  EXPECT_FALSE(folder.exists(kDebugFile));
}

TEST_F(DebugFileTest, EachLineCarriesTheTimeAndItsMessage) {
  open();
  // Created after the open, so the file begins with what FormFeed writes and not with the search
  // for the keyboard.
  createDebugFile();
  EXPECT_EQ(tec.FormFeed(), 1);
  const std::string text = folder.read(kDebugFile);
  // Searching backwards from position 0 can match only at the very start; the seconds are left
  // open.
  EXPECT_EQ(text.rfind("Thu Dec 17 10:00:", 0), 0u) << text;
  EXPECT_NE(text.find(" = Inicio da funcao HIDEnviaPacote\n"), std::string::npos) << text;
}

TEST_F(DebugFileTest, TheCallsWriteTheirSteps) {
  struct Case {
    const char* name;
    std::function<void()> run;
    std::vector<std::string> expected;
    bool usb = true;
  };
  const std::string hashes(71, '#');
  const std::vector<Case> cases = {
      {"DispStr on USB",
       [this] { tec.DispStr("Oi"); },
       {"Inicio da Funcao DispStr\n", "Oi", "Envia String => HIDEnviaPacote\n",
        "Inicio da funcao HIDEnviaPacote\n", "hidhandle Não é NULO\n",
        "WriteFile retornou != 0; ISTECUSB <= 85; Funcao retorna 0\n"}},
      {"a write failing twice",
       [this] {
         // Two failures use up the first write and the single retry after the new search. With
         // one, the retry would succeed and the call would not end in -1.
         bus.failWrites(2);
         tec.FormFeed();
       },
       {"Inicio da funcao HIDEnviaPacote\n", "hidhandle Não é NULO\n", "WriteFile retornou 0\n",
        "Achei VID e PID!!!!\n", "VerificaSeEhUSBHID = 85\n",
        "WriteFile retornou 0; ISTECUSB <= 0; Funcao retorna -1\n"}},
      {"SetupInitStr",
       [this] { tec.SetupInitStr("Bom dia"); },
       {"Funcao SetupInitStr\n", "Enviar a String\n", "Bom dia", "Envia String Inicial\n",
        "String foi envia - Agora é necessario enviar comando paa gravar\n",
        "fim da Funcao SetupInitStr Return 1\n"}},
      {"SetupInitStr and DispStr off USB",
       [this] {
         tec.SetupInitStr("x");
         tec.DispStr("y");
       },
       {"Funcao SetupInitStr\n", "fim da Funcao SetupInitStr Return 0 pois IsTecUsb == 0 \n",
        "Inicio da Funcao DispStr\n", "y", "IsTecUsb = 0\n"},
       false},
      {"SetupInitStr failing",
       [this] {
         // Unplugged after the open, while the library still counts the keyboard as on USB, so the
         // failure shows in the write and not in the check before it.
         bus.setPlugged(device, false);
         tec.SetupInitStr("x");
       },
       {"Funcao SetupInitStr\n", "WriteFile retornou 0; ISTECUSB <= 0; Funcao retorna -1\n",
        "fim da Funcao SetupInitStr Return 0\n"}},
      {"Tec65ProgKeyboard",
       [this] {
         // Only the blocks with ci 0 and 31 are looked for; those between them are not checked.
         const std::vector<std::uint8_t> layout(100, 7);
         tec.Tec65ProgKeyboard(100, layout.data());
       },
       {"Inicio da rotina Tec65ProgKeyboard  Layoutsize = 100\n", "Inicia a Gravação da EEPROM\n",
        "Envia os Blocos para a EEPROM\n", "Envia os Blocos para a EEPROM ci = 0\n",
        "Envia os Blocos para a EEPROM ci = 31\n", "Termina a Gravação da EEPROM\n",
        "Fim da rotina Tec65ProgKeyboard\n"}},
      {"a failing listing",
       [this] {
         // Without the unplugging the write would succeed and no listing would be made. The failed
         // listing logs zeros, and the width of four turns the vendor into "0x   0".
         bus.setPlugged(device, false);
         bus.failEnumeration(true);
         tec.FormFeed();
         bus.failEnumeration(false);
         bus.setPlugged(device, true);
       },
       {"MemberIndex = 0, ContaDebug = 0, VID = 0x   0, PID = 0x0, Length = 0\n", hashes + "\n",
        "VerificaSeEhUSBHID = 0\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous round's keyboard is taken off the bus, or a round meant to run off USB could
    // still find it.
    if (!device.empty()) bus.setPlugged(device, false);
    device.clear();
    tec.CloseTec65();
    open(c.usb);
    // Written empty once the close and open are done, so that their messages do not mix with those
    // of the case.
    createDebugFile();
    c.run();
    EXPECT_TRUE(wrote(c.expected));
  }
}

}  // namespace
}  // namespace kx::gertecusb::test
