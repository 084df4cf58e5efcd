// The frame's share of the fiscal message set: error texts, driver
// information, options and events, printed texts and amounts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "fixture.h"
#include "kx/fiscal/events.h"
#include "kx/testing/fiscal_records.h"

namespace fiscal_driver_test {
namespace {

using FrameMessages = DriverTest;

TEST_F(FrameMessages, NoErrorGivesAnEmptyText) {
  char buffer[8] = "xxxxxxx";
  EXPECT_EQ(send(DrvFISCAL_TextoErro, param(buffer), 7), 0);
  EXPECT_STREQ(buffer, "");
}

TEST_F(FrameMessages, ErrorTextsComeFromTheStringTable) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {ft::kKnownPrinterError, "Tampa Aberta"},  // the driver's own table
      {DRVRET_TIMEOUT, "Time Out"},              // the frame's
      {DRVRET_BLOQUEADO, "Dispositivo Bloqueado Para a Operação "},
      {55, "???"},  // a printer error without a text
  };
  for (const auto& [code, text] : cases) {
    send(ft::kSetError, code);
    EXPECT_EQ(errorText(), text) << code;
  }
  send(ft::kSetError, 3, param("Erro do protocolo"));
  EXPECT_EQ(errorText(), "Erro do protocolo");
}

TEST_F(FrameMessages, TheErrorTextFillsTheHostsSizeAndItsNulFollows) {
  send(ft::kSetError, ft::kKnownPrinterError);
  std::array<char, 16> buffer;
  buffer.fill('#');
  // The host's buffer holds the size it gives plus the NUL.
  EXPECT_EQ(send(DrvFISCAL_TextoErro, param(buffer.data()), 5), 5);
  EXPECT_EQ(std::string(buffer.data(), 7), std::string("Tampa\0#", 7));
  // Only the low 16 bits are the size.
  buffer.fill('#');
  EXPECT_EQ(send(DrvFISCAL_TextoErro, param(buffer.data()), 0x70000 | 3), 3);
  EXPECT_EQ(std::string(buffer.data(), 5), std::string("Tam\0#", 5));
  buffer.fill('#');
  EXPECT_EQ(send(DrvFISCAL_TextoErro, param(buffer.data()), 1), 1);
  EXPECT_EQ(std::string(buffer.data(), 3), std::string("T\0#", 3));
  // Size 0: the NUL alone.
  buffer.fill('#');
  EXPECT_EQ(send(DrvFISCAL_TextoErro, param(buffer.data()), 0), 0);
  EXPECT_EQ(std::string(buffer.data(), 2), std::string("\0#", 2));
  // A size beyond the text: the whole text.
  buffer.fill('#');
  EXPECT_EQ(send(DrvFISCAL_TextoErro, param(buffer.data()), 12), 12);
  EXPECT_EQ(std::string(buffer.data(), 14), std::string("Tampa Aberta\0#", 14));
}

TEST_F(FrameMessages, ANullTextBufferIsAClearErrorNotACrash) {
  send(ft::kSetError, ft::kKnownPrinterError);
  EXPECT_EQ(send(DrvFISCAL_TextoErro, 0, 80), DRVRET_PARAMETRO);
}

// The record as the host has it: Tamanho bytes, then guard bytes that
// belong to something else of the host.
struct HostInfo {
  explicit HostInfo(std::uint16_t size) : bytes(size + 64u, 0xAB) {
    std::memcpy(bytes.data(), &size, sizeof size);
    tamanho = size;
  }
  std::vector<std::uint8_t> bytes;
  std::uint16_t tamanho;
  bool guardIntact() const {
    // The host's own size field, and what the driver may write, come first.
    const std::size_t written =
        std::max<std::size_t>(std::min<std::size_t>(tamanho, sizeof(FISCAL_INFODRIVER)), 2);
    for (std::size_t i = written; i < bytes.size(); ++i) {
      if (bytes[i] != 0xAB) return false;
    }
    return true;
  }
  FISCAL_INFODRIVER record() const {
    FISCAL_INFODRIVER info{};
    std::memcpy(&info, bytes.data(), std::min(bytes.size(), sizeof info));
    return info;
  }
};

TEST_F(FrameMessages, InfoDriverFillsTheWholeRecordWithItsRunTimeBits) {
  checkout->writeFile("korvanix.ini", "[FiscalTeste]\r\nGaveta=1\r\n");
  reload();
  HostInfo host(sizeof(FISCAL_INFODRIVER));
  ASSERT_EQ(send(DrvFISCAL_InfoDriver, param(host.bytes.data())), 1);
  const FISCAL_INFODRIVER info = host.record();
  // Packed fields are read by value.
  const std::uint16_t tamanho = info.Tamanho;
  const std::uint32_t capacidades = info.Capacidades;
  const std::uint16_t numbers[] = {info.Parametro1, info.Parametro2, info.Parametro3};
  EXPECT_EQ(tamanho, sizeof(FISCAL_INFODRIVER));
  EXPECT_STREQ(info.Modelo, ft::kModel);
  EXPECT_EQ(capacidades, 0x1u | 0x2u | 0x100u | CAP_EVENTOS | CAP_GAVETA);
  EXPECT_EQ(numbers[0], 999);
  EXPECT_EQ(numbers[1], 3);
  EXPECT_EQ(numbers[2], 7);
  EXPECT_TRUE(host.guardIntact());
}

// A host with an older, shorter record must not have the bytes after it
// overwritten by the run-time bits (Capacidades sits at 23, Cheque at 27).
TEST_F(FrameMessages, InfoDriverNeverWritesPastTheHostsSize) {
  checkout->writeFile("korvanix.ini", "[FiscalTeste]\r\nGaveta=1\r\n");
  reload();
  for (std::uint16_t size : {0, 1, 2, 10, 23, 24, 27, 28, 34, 35, 100}) {
    HostInfo host(size);
    ASSERT_EQ(send(DrvFISCAL_InfoDriver, param(host.bytes.data())), 1) << size;
    EXPECT_TRUE(host.guardIntact()) << "Tamanho " << size;
    if (size >= 10) {
      EXPECT_EQ(std::memcmp(host.bytes.data() + 2, ft::kModel, 8), 0) << size;
    }
  }
  EXPECT_EQ(send(DrvFISCAL_InfoDriver, 0), 0);
}

TEST_F(FrameMessages, OptionsAnswerTheirIdAndUnknownOnesZero) {
  std::int32_t off = 0;
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_IDENTIFICACAO, param(&off)), OPCAO_IDENTIFICACAO);
  EXPECT_EQ(query(ft::kIdentification), 0);
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_IDENTIFICACAO, 0), OPCAO_IDENTIFICACAO)
      << "without a value the option is still answered";
  EXPECT_EQ(query(ft::kIdentification), 0) << "and the flag is kept";
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, 9, param(&off)), 0);
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_NOMEPAGAMENTO, 0), 0) << "not offered by this driver";
  ASSERT_EQ(abre(), 0);
  EXPECT_EQ(query(ft::kIdentification), 1) << "every opening restores the default";
}

std::vector<FISCAL_EVENTO> events;
void KX_STDCALL keepEvent(const FISCAL_EVENTO* event) { events.push_back(*event); }

TEST_F(FrameMessages, InstallingTheEventCallbackSendsTheIdentificationAtOnce) {
  events.clear();
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_EVENTOS, param(reinterpret_cast<void*>(keepEvent))),
            OPCAO_EVENTOS);
  ASSERT_EQ(events.size(), 1u);
  const std::int32_t first = events[0].Tipo;  // packed: by value
  EXPECT_EQ(first, 2);
  EXPECT_EQ(std::string(events[0].Identificacao.Dispositivo), "ECF-IF");
  EXPECT_EQ(send(ft::kEvent, 8), 0);
  ASSERT_EQ(events.size(), 2u);
  const std::int32_t second = events[1].Tipo;
  EXPECT_EQ(second, 8);
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_EVENTOS, 0), OPCAO_EVENTOS);
  EXPECT_EQ(send(ft::kEvent, 8), 1) << "removed: nothing to deliver to";
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(FrameMessages, EveryOpeningRemovesTheEventCallback) {
  events.clear();
  send(DrvFISCAL_DefineOpcao, OPCAO_EVENTOS, param(reinterpret_cast<void*>(keepEvent)));
  ASSERT_EQ(query(ft::kEventsInstalled), 1);
  ASSERT_EQ(abre(), 0);
  EXPECT_EQ(query(ft::kEventsInstalled), 0);
}

TEST_F(FrameMessages, TextsArePrintedMaskedWithTheirFlags) {
  ASSERT_EQ(abre(), 0);
  com1.clearWire();
  EXPECT_EQ(send(DrvFISCAL_ImprimeTexto, param("Subtotal"), IMP_FIMLINHA), 0);
  EXPECT_EQ(send(DrvFISCAL_ImprimeTexto, param("Linha"), IMP_FIMLINHA | IMP_TRACO), 0);
  EXPECT_EQ(wire(com1), "SubT@TAL\nLinha\n-----\n");
}

// The text under a dash line used to be left open, so the dashes went on
// the text's own line. The text now always ends its line; the dash line
// keeps the caller's flags, so it ends only when the caller ended the text.
TEST_F(FrameMessages, ADashedTextIsEndedAndTheDashesFollowOnTheirOwnLine) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {IMP_TRACO, "ABC\n---XYZ\n"},
      {IMP_TRACO | IMP_FIMLINHA, "ABC\n---\nXYZ\n"},
  };
  ASSERT_EQ(abre(), 0);
  for (const auto& [flags, printed] : cases) {
    com1.clearWire();
    EXPECT_EQ(send(DrvFISCAL_ImprimeTexto, param("ABC"), flags), 0);
    EXPECT_EQ(send(DrvFISCAL_ImprimeTexto, param("XYZ"), IMP_FIMLINHA), 0);
    EXPECT_EQ(wire(com1), printed) << flags;
  }
}

TEST_F(FrameMessages, TheHostsTextIsNotChangedByTheMasking) {
  ASSERT_EQ(abre(), 0);
  char text[] = "TOTAL";
  EXPECT_EQ(send(DrvFISCAL_ImprimeTexto, param(text), IMP_FIMLINHA), 0);
  EXPECT_STREQ(text, "TOTAL");
}

TEST_F(FrameMessages, AmountsAreFormattedAndRightAlignedInThirteen) {
  FISCAL_DADOSPDV dados{};
  std::memcpy(dados.Moeda, "R$", 3);
  dados.Decimais = 2;
  dados.Loja = 1;
  ASSERT_EQ(abre(&dados), 0);
  com1.clearWire();
  const double amount = 1234.5;
  EXPECT_EQ(send(DrvFISCAL_ImprimeValor, param(&amount), IMP_FIMLINHA), 0);
  EXPECT_EQ(wire(com1), "     1.234,50\n");
  EXPECT_EQ(send(DrvFISCAL_ImprimeValor, 0, IMP_FIMLINHA), DRVRET_ERRO);
  EXPECT_EQ(send(DrvFISCAL_ImprimeTexto, 0, IMP_FIMLINHA), DRVRET_ERRO);
}

TEST_F(FrameMessages, APrinterThatRefusesTheLineAnswersFailure) {
  EXPECT_EQ(send(DrvFISCAL_ImprimeTexto, param("x"), IMP_FIMLINHA), DRVRET_ERRO)
      << "the port is closed";
}

TEST_F(FrameMessages, NothingIsPrintedWhileReceiptsAreOff) {
  checkout->writeFile("korvanix.ini", "[FiscalTeste]\r\nTipoVinculado=0\r\n");
  reload();
  ASSERT_EQ(abre(), 0);
  com1.clearWire();
  const double amount = 1;
  EXPECT_EQ(send(DrvFISCAL_ImprimeTexto, param("x"), IMP_FIMLINHA), 0);
  EXPECT_EQ(send(DrvFISCAL_ImprimeValor, param(&amount), IMP_FIMLINHA), 0);
  EXPECT_EQ(wire(com1), "");
}

}  // namespace
}  // namespace fiscal_driver_test

namespace fiscal_driver_test {
namespace {

using kx::testing::HostSale;

using HostRecords = DriverTest;

TEST_F(HostRecords, ANegativePaymentCountIsAClearError) {
  ASSERT_EQ(abre(), 0);
  HostSale sale(-3);
  EXPECT_EQ(send(DrvFISCAL_FechaCupom, param(sale.record())), DRVRET_PARAMETRO);
  EXPECT_EQ(send(DrvFISCAL_FechaCupom, 0), DRVRET_PARAMETRO);
  EXPECT_EQ(errorText(), "Parâmetro Inválido");
}

TEST_F(HostRecords, MessageLinesAndPaymentNamesAreReadWithinTheRecord) {
  ASSERT_EQ(abre(), 0);
  HostSale sale(1);
  for (int i = 0; i < FISCAL_VENDA_MENSAGENS; ++i) sale.header().Mensagem[i] = "msg";
  std::memset(sale.payment(0).Nome, 'N', sizeof sale.payment(0).Nome);  // no NUL
  std::memset(sale.payment(0).Complemento, 'C', sizeof sale.payment(0).Complemento);
  com1.clearWire();
  EXPECT_EQ(send(DrvFISCAL_FechaCupom, param(sale.record())), 0);
  EXPECT_EQ(wire(com1), "msg\nmsg\nmsg\nmsg\nmsg\nmsg\nmsg\n" + std::string(21, 'N') + "\n");
}

}  // namespace
}  // namespace fiscal_driver_test
