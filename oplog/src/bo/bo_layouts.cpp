// oplogbo's tables: {position, width, kind, REGLOG offset}.
#include "bo_layouts.h"

namespace kx::oplog::bolog {
namespace {

constexpr FieldKind N = FieldKind::kNumber;
constexpr FieldKind D = FieldKind::kAmount;
constexpr FieldKind R = FieldKind::kRight;
constexpr FieldKind L = FieldKind::kLeft;
constexpr FieldKind C = FieldKind::kChar;
constexpr FieldKind Y8 = FieldKind::kDateText;
constexpr FieldKind Y4 = FieldKind::kYear;

constexpr Field kHeader[] = {{0, 2, N, 0},
                             {2, 4, Y4, 28},
                             {6, 2, N, 24},
                             {8, 2, N, 20},
                             {10, 2, N, 32},
                             {12, 2, N, 36},
                             {14, 4, FieldKind::kCounter, 0},
                             {18, 3, N, 16},
                             {21, 2, N, 12}};

constexpr Field kType1[] = {{23, 6, N, 4},    {29, 2, N, 32},   {31, 2, N, 36},   {33, 8, R, 112},
                            {41, 10, D, 204}, {51, 10, L, 644}, {61, 20, L, 584}, {81, 15, L, 605}};
constexpr Field kType2[] = {{23, 8, R, 61}, {31, 8, R, 112}, {39, 10, D, 204}};
constexpr Field kType3[] = {{23, 8, R, 61},   {31, 8, R, 112},  {39, 10, D, 260}, {49, 10, D, 268},
                            {59, 10, D, 276}, {69, 10, D, 284}, {79, 10, D, 292}};
constexpr Field kType4First[] = {{23, 6, N, 4},    {29, 8, R, 112}, {37, 6, N, 156},
                                 {43, 10, D, 220}, {53, 6, N, 168}, {59, 10, D, 236},
                                 {69, 4, N, 184},  {73, 20, L, 584}};
constexpr Field kType4Second[] = {{23, 10, D, 444}, {33, 10, D, 428}, {43, 10, D, 372},
                                  {53, 10, D, 380}, {63, 10, D, 388}, {73, 10, D, 396},
                                  {83, 10, D, 404}};
// Its first field reads the sum the record is given for this line.
constexpr Field kType4Third[] = {{23, 10, D, 252}, {33, 14, D, 548}, {47, 14, D, 556},
                                 {61, 10, D, 484}, {71, 10, D, 452}, {81, 6, N, 148},
                                 {87, 6, N, 152}};
constexpr Field kType5[] = {{23, 10, D, 212}, {33, 8, R, 112}};
constexpr Field kType6[] = {{23, 10, D, 260}, {33, 10, D, 268}, {43, 10, D, 276},
                            {53, 10, D, 284}, {63, 10, D, 292}, {73, 8, R, 112}};
constexpr Field kType7[] = {{23, 6, N, 4},    {29, 3, N, 192},  {32, 8, R, 95},  {40, 4, N, 196},
                            {44, 16, R, 584}, {60, 35, L, 604}, {95, 1, N, 132}, {96, 1, N, 188}};
constexpr Field kType9[] = {{23, 7, N, 192},  {30, 6, N, 144}, {36, 10, D, 220}, {46, 10, D, 236},
                            {56, 1, C, 129},  {57, 2, N, 132}, {59, 8, R, 95},   {67, 10, D, 476},
                            {77, 10, D, 204}, {87, 12, N, 184}};
constexpr Field kType9Barcode[] = {
    {23, 13, R, 61}, {36, 6, N, 144}, {42, 10, D, 220}, {52, 10, D, 236}, {62, 1, C, 129},
    {63, 2, N, 132}, {65, 8, R, 95},  {73, 10, D, 476}, {83, 10, D, 204}, {93, 12, N, 184}};
constexpr Field kType11[] = {{23, 10, D, 220}, {33, 10, D, 492}, {43, 10, D, 236}, {53, 8, R, 61},
                             {61, 9, R, 584},  {70, 7, N, 184},  {77, 7, N, 160}};
constexpr Field kType12[] = {{23, 2, N, 136}, {25, 2, N, 140}, {27, 10, D, 220}, {37, 16, R, 61},
                             {53, 3, N, 192}, {56, 8, Y8, 78}, {64, 8, R, 112},  {72, 8, R, 95},
                             {80, 5, N, 196}, {85, 4, N, 168}};
constexpr Field kType14[] = {{23, 6, N, 4}, {29, 10, D, 220}, {39, 8, R, 112}};
constexpr Field kType18[] = {{23, 8, R, 112}, {31, 2, N, 136}, {33, 10, D, 220}, {43, 16, R, 61}};
constexpr Field kType19[] = {{23, 2, N, 136},  {25, 2, N, 140}, {27, 2, N, 564}, {29, 2, N, 568},
                             {31, 10, D, 220}, {41, 8, R, 112}, {49, 16, R, 61}, {65, 3, N, 192},
                             {68, 8, Y8, 78},  {76, 8, R, 95},  {80, 5, N, 196}, {85, 4, N, 168}};
constexpr Field kType20[] = {
    {23, 2, N, 136}, {25, 2, N, 140}, {27, 10, D, 220}, {37, 6, N, 192}, {43, 10, D, 484}};
constexpr Field kType25[] = {{23, 10, D, 220}, {33, 6, N, 192}, {39, 8, R, 112}};
constexpr Field kType26[] = {{23, 7, N, 192}, {30, 6, N, 144}, {36, 10, D, 220}, {46, 10, D, 236},
                             {56, 1, C, 129}, {57, 2, N, 132}, {59, 8, R, 95},   {67, 10, D, 476}};
constexpr Field kType26Barcode[] = {{23, 13, R, 61},  {36, 6, N, 144}, {42, 10, D, 220},
                                    {52, 10, D, 236}, {62, 1, C, 129}, {63, 2, N, 132},
                                    {65, 8, R, 95},   {73, 10, D, 476}};
constexpr Field kType39[] = {{23, 16, R, 61}, {39, 10, D, 220}, {49, 8, R, 112}};
constexpr Field kType40[] = {{23, 8, R, 112}};

// Each record's lines, typed as they are written.
constexpr BoLine kLines1[] = {{1, kType1}};
constexpr BoLine kLines2[] = {{2, kType2}};
constexpr BoLine kLines3[] = {{3, kType3}};
constexpr BoLine kLines4[] = {{11, kType4First}, {12, kType4Second}, {13, kType4Third}};
constexpr BoLine kLines5[] = {{24, kType5}};
constexpr BoLine kLines6[] = {{23, kType6}};
constexpr BoLine kLines7[] = {{5, kType7}};
constexpr BoLine kLines9[] = {{6, kType9}};
constexpr BoLine kLines9Barcode[] = {{16, kType9Barcode}};
constexpr BoLine kLines11[] = {{7, kType11}};
constexpr BoLine kLines12[] = {{8, kType12}};
constexpr BoLine kLines14[] = {{9, kType14}};
constexpr BoLine kLines18[] = {{21, kType18}};
constexpr BoLine kLines19[] = {{22, kType19}};
constexpr BoLine kLines20[] = {{14, kType20}};
constexpr BoLine kLines25[] = {{25, kType25}};
constexpr BoLine kLines26[] = {{26, kType26}};
constexpr BoLine kLines26Barcode[] = {{27, kType26Barcode}};
constexpr BoLine kLines33[] = {{28, kType7}};
constexpr BoLine kLines34[] = {{29, kType9}};
constexpr BoLine kLines34Barcode[] = {{30, kType9Barcode}};
constexpr BoLine kLines35[] = {{31, kType11}};
constexpr BoLine kLines36[] = {{32, kType12}};
constexpr BoLine kLines37[] = {{33, kType25}};
constexpr BoLine kLines38[] = {{34, kType26}};
constexpr BoLine kLines38Barcode[] = {{35, kType26Barcode}};
constexpr BoLine kLines39[] = {{36, kType39}};
constexpr BoLine kLines40[] = {{37, kType40}};

}  // namespace

std::span<const Field> headerFields() { return kHeader; }

std::span<const BoLine> linesOf(std::int32_t given, bool barcodes) {
  switch (given) {
    case 1:
      return kLines1;
    case 2:
      return kLines2;
    case 3:
      return kLines3;
    case 4:
      return kLines4;
    case 5:
      return kLines5;
    case 6:
      return kLines6;
    case 7:
      return kLines7;
    case 9:
      return barcodes ? std::span<const BoLine>(kLines9Barcode) : kLines9;
    case 11:
      return kLines11;
    case 12:
      return kLines12;
    case 14:
      return kLines14;
    case 18:
      return kLines18;
    case 19:
      return kLines19;
    case 20:
      return kLines20;
    case 25:
      return kLines25;
    case 26:
      return barcodes ? std::span<const BoLine>(kLines26Barcode) : kLines26;
    case 33:
      return kLines33;
    case 34:
      return barcodes ? std::span<const BoLine>(kLines34Barcode) : kLines34;
    case 35:
      return kLines35;
    case 36:
      return kLines36;
    case 37:
      return kLines37;
    case 38:
      return barcodes ? std::span<const BoLine>(kLines38Barcode) : kLines38;
    case 39:
      return kLines39;
    case 40:
      return kLines40;
    default:
      return {};
  }
}

}  // namespace kx::oplog::bolog
