// oploggen's tables: {position, width, kind, REGLOG offset}.
#include "gen_layouts.h"

namespace kx::oplog::genlog {
namespace {

constexpr FieldKind N = FieldKind::kNumber;
constexpr FieldKind D = FieldKind::kAmount;
constexpr FieldKind R = FieldKind::kRight;
constexpr FieldKind Z = FieldKind::kZeroLeft;
constexpr FieldKind B = FieldKind::kBlankLeft;
constexpr FieldKind C = FieldKind::kChar;

constexpr Field kHeader[] = {{0, 2, N, 0},   {2, 6, N, 4},   {8, 3, N, 16},
                             {11, 3, N, 12}, {14, 2, N, 28}, {16, 2, N, 24},
                             {18, 2, N, 20}, {20, 2, N, 32}, {22, 2, N, 36}};
constexpr Field kCounter[] = {{83, 6, FieldKind::kCounter, 0}};

constexpr Field kType1[] = {{24, 8, R, 112}, {32, 10, D, 204}};
constexpr Field kType2[] = {{24, 8, R, 61}, {32, 8, R, 112}};
constexpr Field kType4First[] = {{24, 8, R, 112}, {32, 6, N, 156},  {38, 10, D, 220},
                                 {48, 6, N, 168}, {54, 10, D, 236}, {64, 10, D, 252}};
constexpr Field kType4Second[] = {
    {24, 14, D, 548}, {38, 14, D, 556}, {52, 6, N, 148}, {58, 6, N, 152}, {64, 10, D, 492}};
constexpr Field kType5[] = {{24, 10, D, 212}, {34, 8, R, 112}};
constexpr Field kType6[] = {{24, 10, D, 260}, {24, 10, D, 260}, {34, 10, D, 268}, {44, 10, D, 276},
                            {54, 10, D, 284}, {64, 10, D, 292}, {74, 8, R, 112}};
constexpr Field kType7[] = {{24, 16, R, 61}, {40, 1, N, 136},  {41, 1, N, 192},
                            {42, 4, N, 196}, {46, 18, B, 584}, {64, 16, R, 78}};
constexpr Field kType9[] = {{24, 4, N, 8},    {28, 13, R, 61},  {41, 7, N, 144},
                            {48, 10, D, 244}, {58, 10, D, 236}, {68, 1, N, 564},
                            {69, 1, C, 129},  {70, 8, R, 95},   {78, 2, N, 132}};
constexpr Field kType10[] = {{24, 10, D, 220}, {34, 8, R, 61}, {42, 16, R, 78}, {58, 8, R, 112},
                             {66, 2, N, 136},  {68, 8, R, 95}, {76, 8, N, 152}};
constexpr Field kType11[] = {{24, 10, D, 220}, {34, 10, D, 492}, {44, 10, D, 236},
                             {54, 10, D, 300}, {64, 8, R, 61},   {72, 8, R, 112}};
constexpr Field kType12[] = {{24, 2, N, 136}, {26, 2, N, 140}, {28, 10, D, 220},
                             {38, 16, R, 61}, {54, 3, N, 192}, {57, 6, R, 78},
                             {63, 8, R, 112}, {71, 7, R, 95},  {78, 5, N, 196}};
constexpr Field kType13[] = {{0, 2, N, 136}, {2, 16, R, 61}, {18, 16, Z, 78}, {34, 10, D, 484}};
constexpr Field kType14[] = {{24, 10, D, 220}, {34, 8, R, 112}};
constexpr Field kType18[] = {{24, 8, R, 112}, {32, 2, N, 136}, {34, 10, D, 220}, {44, 16, R, 61}};
constexpr Field kType19[] = {{24, 2, N, 136},  {26, 2, N, 140}, {28, 2, N, 564}, {30, 2, N, 568},
                             {32, 10, D, 220}, {42, 8, R, 112}, {50, 16, R, 61}, {54, 3, N, 192},
                             {69, 6, R, 78},   {75, 8, R, 95}};
constexpr Field kType20[] = {{24, 2, N, 136}, {26, 2, N, 140}, {28, 10, D, 220}, {38, 6, N, 192}};
constexpr Field kType22[] = {{24, 8, R, 112}};

// Each record's lines, typed as they are written.
constexpr GenLine kLines1[] = {{1, kType1}};
constexpr GenLine kLines2[] = {{25, kType2}};
constexpr GenLine kLines3[] = {{26, kType2}};
constexpr GenLine kLines4[] = {{11, kType4First}, {12, kType4Second}};
constexpr GenLine kLines5[] = {{24, kType5}};
constexpr GenLine kLines6[] = {{23, kType6}};
constexpr GenLine kLines7[] = {{2, kType7}};
constexpr GenLine kLines9[] = {{6, kType9}};
constexpr GenLine kLines10[] = {{10, kType10}};
constexpr GenLine kLines11[] = {{7, kType11}};
constexpr GenLine kLines12[] = {{8, kType12}};
constexpr GenLine kLines13[] = {{15, kType13}};
constexpr GenLine kLines14[] = {{9, kType14}};
constexpr GenLine kLines18[] = {{21, kType18}};
constexpr GenLine kLines19[] = {{22, kType19}};
constexpr GenLine kLines20[] = {{14, kType20}};
constexpr GenLine kLines22[] = {{98, kType22}};
constexpr GenLine kLines23[] = {{99, kType22}};
constexpr GenLine kLines33[] = {{31, kType7}};
constexpr GenLine kLines34[] = {{32, kType9}};
constexpr GenLine kLines36[] = {{34, kType12}};

constexpr GenEntry entry(std::span<const GenLine> lines) { return {lines[0].type, lines}; }

}  // namespace

std::span<const Field> headerFields() { return kHeader; }
std::span<const Field> counterFields() { return kCounter; }

GenEntry entryOf(std::int32_t given) {
  switch (given) {
    case 1:
      return entry(kLines1);
    case 2:
      return entry(kLines2);
    case 3:
      return entry(kLines3);
    case 4:
      return entry(kLines4);
    case 5:
      return entry(kLines5);
    case 6:
      return entry(kLines6);
    case 7:
      return entry(kLines7);
    case 9:
      return entry(kLines9);
    case 10:
      return entry(kLines10);
    case 11:
      return entry(kLines11);
    case 12:
      return entry(kLines12);
    case 13:
      return entry(kLines13);
    case 14:
      return entry(kLines14);
    case 17:
      return {5, {}};
    case 18:
      return entry(kLines18);
    case 19:
      return entry(kLines19);
    case 20:
      return entry(kLines20);
    case 22:
      return entry(kLines22);
    case 23:
      return entry(kLines23);
    case 33:
      return entry(kLines33);
    case 34:
      return entry(kLines34);
    case 35:
      return {33, {}};
    case 36:
      return entry(kLines36);
    case 37:
      return {35, {}};
    case 38:
      return {36, {}};
    default:
      return {};
  }
}

}  // namespace kx::oplog::genlog
