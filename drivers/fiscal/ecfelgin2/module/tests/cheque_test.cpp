// The Termoprinter places a cheque's fields by printer line and column,
// converted from the bank's layout in the host's record: the parameters of
// "ImprimeCheque" as they go out on the wire, one row per layout.
#include <cstring>
#include <ostream>

#include "elgin_fixture.h"

namespace elgindrv {
namespace {

class TermoprinterTest : public ElginTest {
 protected:
  std::string description() const override { return "Impressora Fiscal TERMOPRINTER TPF2001"; }
};

struct LayoutRow {
  const char* name;
  std::uint8_t layout[24];
  const char* positions;  // the parameters after the amount
};
void PrintTo(const LayoutRow& row, std::ostream* os) { *os << row.name; }

class ChequeLayouts : public TermoprinterTest, public ::testing::WithParamInterface<LayoutRow> {};

// The parameter list of the last "ImprimeCheque" request on the wire.
std::string sentParams(const kx::testing::Bytes& wire) {
  const std::string text(wire.begin(), wire.end());
  const std::string command = ";ImprimeCheque;";
  const std::size_t at = text.rfind(command);
  if (at == std::string::npos) return "(not sent)";
  const std::size_t start = at + command.size();
  return text.substr(start, text.find(';', start) - start);
}

TEST_P(ChequeLayouts, GoOutAsLinesAndColumns) {
  ASSERT_EQ(abre(), 0) << errorText();
  FISCAL_CHEQUE cheque{};
  cheque.Banco = 1;
  cheque.Valor = 123.45;
  std::strcpy(cheque.Favorecido, "JOAO");
  std::strcpy(cheque.Cidade, "SAO PAULO");
  cheque.Dia = 17;
  cheque.Mes = 12;
  cheque.Ano = 2026;
  std::memcpy(cheque.Layout, GetParam().layout, sizeof cheque.Layout);
  ASSERT_EQ(send(DrvFISCAL_ImprimeCheque, param(&cheque)), 0) << errorText();
  EXPECT_EQ(
      sentParams(com1.wire()),
      std::string("Cidade=\"SAO PAULO\" Data=#17/12/2026# Favorecido=\"JOAO\" Valor=123,45 ") +
          GetParam().positions);
}

// Layout bytes: vertical and horizontal position of the amount (0, 1), of
// the two lines in words (2-5), the payee (6, 7), the city (8, 9), then the
// horizontal positions of day, month and year (11, 13, 15); byte 19 is the
// right edge the columns are measured from. A line is the one at that
// height or, between two, the one above; below the last, the last (29).
INSTANTIATE_TEST_SUITE_P(
    Table, ChequeLayouts,
    ::testing::Values(
        LayoutRow{"HeightsOnTheLines",
                  {66, 150, 59, 20, 55, 5, 49, 10, 43, 60, 0, 90, 0, 105, 0, 150, 0, 0, 0, 168},
                  "ColunaNumerico=71 LinhaNumerico=3 ColunaExtenso1=9 LinhaExtenso1=6 "
                  "ColunaExtenso2=2 LinhaExtenso2=8 ColunaFavorecido=5 LinhaFavorecido=11 "
                  "ColunaCidade=28 LinhaCidade=14 ColunaDia=42 ColunaMes=50 ColunaAno=71"},
        LayoutRow{"HeightsBetweenLinesNarrowerCheque",
                  {65, 20, 63, 100, 58, 0, 50, 30, 41, 70, 0, 95, 0, 110, 0, 140, 0, 0, 0, 160},
                  "ColunaNumerico=13 LinhaNumerico=3 ColunaExtenso1=51 LinhaExtenso1=4 "
                  "ColunaExtenso2=4 LinhaExtenso2=6 ColunaFavorecido=18 LinhaFavorecido=10 "
                  "ColunaCidade=37 LinhaCidade=14 ColunaDia=49 ColunaMes=56 ColunaAno=70"},
        LayoutRow{"AboveTheTopBelowTheBottomWiderCheque",
                  {80, 40, 72, 32, 12, 255, 10, 100, 21, 33, 0, 34, 0, 32, 0, 53, 0, 0, 0, 200},
                  "ColunaNumerico=4 LinhaNumerico=0 ColunaExtenso1=0 LinhaExtenso1=0 "
                  "ColunaExtenso2=105 LinhaExtenso2=29 ColunaFavorecido=32 LinhaFavorecido=29 "
                  "ColunaCidade=0 LinhaCidade=24 ColunaDia=1 ColunaMes=0 ColunaAno=10"},
        // A record without a layout.
        LayoutRow{"AllZero",
                  {},
                  "ColunaNumerico=79 LinhaNumerico=29 ColunaExtenso1=79 LinhaExtenso1=29 "
                  "ColunaExtenso2=79 LinhaExtenso2=29 ColunaFavorecido=79 LinhaFavorecido=29 "
                  "ColunaCidade=79 LinhaCidade=29 ColunaDia=79 ColunaMes=79 ColunaAno=79"}),
    [](const ::testing::TestParamInfo<LayoutRow>& info) { return info.param.name; });

// The model, from the printer's description, decides how the same layout
// goes out: lines and columns for the Termoprinter, positions in tenths
// (vertical ones up from the base, byte 18) for the others.
struct ModelRow {
  const char* name;
  const char* description;
  const char* positions;
};
void PrintTo(const ModelRow& row, std::ostream* os) { *os << row.name; }

class ChequeByModel : public ElginTest, public ::testing::WithParamInterface<ModelRow> {
 protected:
  std::string description() const override { return GetParam().description; }
};

constexpr const char* kTenths =
    "HPosAno=1500 HPosDia=900 HPosMes=1050 HPosExtensoLinha1=200 VPosExtensoLinha1=110 "
    "HPosExtensoLinha2=50 VPosExtensoLinha2=150 HPosFavorecido=100 VPosFavorecido=210 "
    "HPosValor=1500 VPosValor=40 HPosCidade=600 VPosCidade=270";

TEST_P(ChequeByModel, PlacesTheFieldsItsWay) {
  ASSERT_EQ(abre(), 0) << errorText();
  FISCAL_CHEQUE cheque{};
  cheque.Valor = 10;
  std::strcpy(cheque.Favorecido, "ANA");
  std::strcpy(cheque.Cidade, "RECIFE");
  cheque.Dia = 1;
  cheque.Mes = 2;
  cheque.Ano = 2027;
  const std::uint8_t layout[24] = {66, 150, 59, 20,  55, 5,   49, 10, 43, 60,
                                   0,  90,  0,  105, 0,  150, 0,  0,  70, 168};
  std::memcpy(cheque.Layout, layout, sizeof layout);
  ASSERT_EQ(send(DrvFISCAL_ImprimeCheque, param(&cheque)), 0) << errorText();
  EXPECT_EQ(sentParams(com1.wire()),
            std::string("Cidade=\"RECIFE\" Data=#01/02/2027# Favorecido=\"ANA\" Valor=10 ") +
                GetParam().positions);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChequeByModel,
    ::testing::Values(
        ModelRow{"Termoprinter", "Impressora Fiscal TERMOPRINTER TPF2001",
                 "ColunaNumerico=71 LinhaNumerico=3 ColunaExtenso1=9 LinhaExtenso1=6 "
                 "ColunaExtenso2=2 LinhaExtenso2=8 ColunaFavorecido=5 LinhaFavorecido=11 "
                 "ColunaCidade=28 LinhaCidade=14 ColunaDia=42 ColunaMes=50 ColunaAno=71"},
        ModelRow{"TermoprinterAndElginAnyCase", "termoprinter ou Elgin",
                 "ColunaNumerico=71 LinhaNumerico=3 ColunaExtenso1=9 LinhaExtenso1=6 "
                 "ColunaExtenso2=2 LinhaExtenso2=8 ColunaFavorecido=5 LinhaFavorecido=11 "
                 "ColunaCidade=28 LinhaCidade=14 ColunaDia=42 ColunaMes=50 ColunaAno=71"},
        ModelRow{"UranoLogger", "Impressora Fiscal Urano Logger II", kTenths},
        ModelRow{"Elgin", "IMPRESSORA FISCAL ELGIN MFD", kTenths},
        ModelRow{"Dataregis", "Dataregis MFD Quick", kTenths},
        ModelRow{"NoDescription", "", kTenths}),
    [](const ::testing::TestParamInfo<ModelRow>& info) { return info.param.name; });

}  // namespace
}  // namespace elgindrv
