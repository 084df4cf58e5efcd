// The line layouts of oplogstd, one table per record type:
// {position, width, kind, REGLOG offset}.
#include "std_line_format.h"

namespace kx::oplog::stdlog {
namespace {

constexpr FieldKind N = FieldKind::kNumber;
constexpr FieldKind D = FieldKind::kAmount;
constexpr FieldKind R = FieldKind::kRight;
constexpr FieldKind L = FieldKind::kLeft;
constexpr FieldKind X = FieldKind::kDigit;
constexpr FieldKind H = FieldKind::kHex;

constexpr Field kHeader[] = {{0, 2, N, 0},   {2, 6, N, 4},   {8, 4, N, 8},   {12, 3, N, 12},
                             {15, 3, N, 16}, {18, 2, N, 20}, {20, 2, N, 24}, {22, 2, N, 28},
                             {24, 2, N, 32}, {26, 2, N, 36}};

constexpr Field kType1[] = {{28, 6, R, 112},  {34, 10, D, 204}, {44, 14, D, 548}, {58, 10, L, 644},
                            {68, 20, L, 584}, {88, 20, L, 605}, {108, 1, N, 136}};
constexpr Field kType2[] = {{28, 6, R, 61}, {34, 6, R, 112}, {40, 10, D, 204}};
constexpr Field kType3[] = {{28, 6, R, 61}, {34, 6, R, 112}};
constexpr Field kType4[] = {
    {28, 6, R, 112},   {34, 6, N, 148},   {40, 6, N, 152},   {46, 14, D, 548},  {60, 14, D, 556},
    {74, 2, N, 564},   {76, 2, N, 568},   {78, 2, N, 572},   {80, 10, D, 220},  {90, 10, D, 236},
    {100, 10, D, 228}, {110, 10, D, 252}, {120, 4, N, 184},  {124, 10, D, 444}, {134, 10, D, 452},
    {144, 10, D, 428}, {154, 10, D, 372}, {164, 10, D, 380}, {174, 10, D, 388}, {184, 10, D, 396},
    {194, 10, D, 404}, {204, 20, L, 584}, {224, 4, N, 192}};
constexpr Field kType5[] = {{28, 6, R, 112}, {34, 10, D, 212}};
constexpr Field kType6[] = {{28, 6, R, 112},  {34, 10, D, 260}, {44, 10, D, 268},
                            {54, 10, D, 276}, {64, 10, D, 284}, {74, 10, D, 292}};
constexpr Field kType7[] = {{28, 16, R, 61}, {44, 1, N, 132}, {45, 1, N, 568},
                            {46, 16, R, 78}, {62, 3, N, 192}, {65, 4, N, 196},
                            {69, 8, R, 95},  {77, 9, R, 664}, {86, 2, R, 675}};
constexpr Field kType8[] = {{28, 2, N, 192},  {30, 6, N, 809}, {36, 16, R, 61},
                            {52, 16, R, 788}, {68, 8, L, 813}, {76, 14, R, 773}};
constexpr Field kType9[] = {
    {28, 16, R, 61},   {44, 6, N, 144},  {50, 10, D, 220},  {60, 2, X, 129},  {62, 2, N, 132},
    {64, 6, R, 95},    {70, 10, D, 236}, {80, 10, D, 228},  {90, 1, N, 564},  {91, 10, D, 204},
    {101, 4, N, 572},  {105, 8, N, 184}, {113, 10, D, 316}, {123, 1, H, 580}, {124, 10, R, 644},
    {134, 10, D, 420}, {144, 4, D, 484}};
constexpr Field kType10[] = {
    {28, 2, N, 136}, {30, 16, R, 61}, {46, 10, D, 220}, {56, 16, R, 78}, {72, 6, R, 112}};
constexpr Field kType11[] = {{28, 6, R, 112},  {34, 6, N, 168},  {40, 10, D, 220}, {50, 10, D, 244},
                             {60, 10, D, 236}, {70, 10, D, 228}, {80, 10, D, 484}, {90, 10, D, 492},
                             {100, 4, N, 572}, {104, 10, D, 212}};
constexpr Field kType12[] = {{28, 2, N, 136},  {30, 2, N, 140}, {32, 36, R, 61}, {68, 10, D, 220},
                             {78, 4, N, 192},  {82, 5, N, 196}, {87, 7, R, 95},  {94, 6, R, 78},
                             {100, 8, R, 112}, {108, 4, N, 168}};
constexpr Field kType13[] = {{28, 16, R, 61},  {44, 16, R, 78},  {60, 2, N, 564},
                             {62, 2, N, 568},  {64, 2, N, 572},  {66, 10, D, 220},
                             {76, 10, D, 324}, {86, 10, D, 484}, {96, 10, D, 492}};
constexpr Field kType14[] = {{28, 6, R, 112}, {34, 10, D, 220}};
constexpr Field kType15[] = {{28, 6, R, 112}, {34, 16, L, 61}};
constexpr Field kType18[] = {{28, 2, N, 136}, {30, 10, D, 220}, {40, 16, R, 61}, {56, 6, R, 112}};
constexpr Field kType19[] = {{28, 2, N, 136},  {30, 2, N, 140}, {32, 2, N, 564}, {34, 2, N, 568},
                             {36, 12, D, 220}, {48, 8, R, 112}, {56, 16, R, 61}, {72, 3, N, 192},
                             {75, 6, R, 78},   {81, 8, R, 95}};
constexpr Field kType25[] = {{28, 10, D, 220}, {38, 6, N, 192}, {44, 6, R, 112}};
constexpr Field kType26[] = {{28, 16, R, 61}, {44, 6, N, 144}, {50, 10, D, 220}, {60, 2, X, 129},
                             {62, 2, N, 132}, {64, 6, R, 95},  {70, 1, N, 564}};
constexpr Field kType28[] = {{28, 2, N, 176}, {30, 6, N, 172},  {36, 3, N, 148}, {39, 5, N, 192},
                             {44, 9, N, 160}, {53, 9, N, 164},  {62, 6, N, 168}, {68, 2, N, 180},
                             {70, 6, R, 112}, {76, 12, D, 220}, {88, 12, D, 260}};
constexpr Field kType29[] = {{28, 2, N, 176}, {30, 6, N, 172}};
constexpr Field kType31[] = {{28, 10, D, 220}, {38, 1, N, 168},  {39, 1, N, 180}, {40, 6, R, 112},
                             {46, 1, L, 61},   {47, 10, N, 192}, {57, 6, R, 78},  {63, 80, L, 644}};

// A line ends after its last field.
constexpr Layout layout(std::span<const Field> fields) {
  std::size_t end = 0;
  for (const Field& f : fields) {
    if (f.position + f.width > end) end = f.position + f.width;
  }
  return {end, fields};
}

}  // namespace

std::span<const Field> headerFields() { return kHeader; }

Layout layoutOf(std::int32_t type) {
  switch (type) {
    case 1:
      return layout(kType1);
    case 2:
      return layout(kType2);
    case 3:
      return layout(kType3);
    case 4:
      return layout(kType4);
    case 5:
      return layout(kType5);
    case 6:
      return layout(kType6);
    case 7:
    case 33:
      return layout(kType7);
    case 8:
      return layout(kType8);
    case 9:
    case 34:
      return layout(kType9);
    case 10:
      return layout(kType10);
    case 11:
    case 35:
      return layout(kType11);
    case 12:
    case 32:
    case 36:
      return layout(kType12);
    case 13:
      return layout(kType13);
    case 14:
    case 17:
      return layout(kType14);
    case 15:
    case 16:
      return layout(kType15);
    case 18:
      return layout(kType18);
    case 19:
      return layout(kType19);
    case 25:
    case 37:
      return layout(kType25);
    case 26:
    case 38:
      return layout(kType26);
    case 28:
      return layout(kType28);
    case 29:
      return layout(kType29);
    case 31:
      return layout(kType31);
    default:
      return {0, {}};
  }
}

}  // namespace kx::oplog::stdlog
