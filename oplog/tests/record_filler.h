// A record whose every field shows where it came from, so a line can be
// read against its layout. Neighbouring integers differ in every digit a
// narrow field keeps (a 2-wide field tells 132's "14" from 136's "25"), the
// double at o holds o + 0.25, and each text begins with a letter of its own
// (the one-byte slot at 129, read only for its first character, holds "q";
// the text at 78 is a DDMMYY date, read as one by the back-office layout).
#pragma once
#include <cstring>
#include <string>

#include "kx/oplog/record_fields.h"

namespace kx::oplog::testing {

struct TraceableInt {
  int offset;
  int value;
};
// The header's integers are set by the modules; the line builder alone
// prints them as given here.
inline constexpr TraceableInt kInts[] = {
    {4, 381924},      {8, 6152},        {12, 456},        {16, 789},        {20, 27},
    {24, 11},         {28, 94},         {32, 63},         {36, 50},         {132, 147258369},
    {136, 258369147}, {140, 369147258}, {144, 471582},    {148, 582693714}, {152, 693714825},
    {156, 714825936}, {160, 825936147}, {164, 936147258}, {168, 162738495}, {172, 273849516},
    {176, 384951627}, {180, 495162738}, {184, 516273849}, {188, 627384951}, {192, 738495162},
    {196, 849516273}, {564, 951627384}, {568, 135792468}, {572, 246813579}, {576, 357924681},
    {580, 17},        {809, 468135792},
};
inline constexpr int kDoubleOffsets[] = {204, 212, 220, 228, 236, 244, 252, 260, 268, 276,
                                         284, 292, 300, 316, 324, 372, 380, 388, 396, 404,
                                         420, 428, 444, 452, 476, 484, 492, 548, 556};
struct TraceableText {
  int offset;
  const char* text;
};
// The text at 604 shares its slot with the one at 605, written after it: it
// reads "fg605".
inline constexpr TraceableText kTexts[] = {
    {61, "a61"},   {78, "150395"}, {95, "c95"},   {112, "d112"}, {129, "q"},
    {584, "e584"}, {604, "f"},     {605, "g605"}, {644, "h644"}, {664, "i664"},
    {675, "j675"}, {773, "k773"},  {788, "m788"}, {813, "n813"},
};

// The value fillTraceable puts at integer offset `o`.
inline int traceableInt(int o) {
  for (const TraceableInt& i : kInts) {
    if (i.offset == o) return i.value;
  }
  return 0;
}

inline void fillTraceable(REGLOG& record, int type) {
  std::memset(&record, 0, sizeof record);
  setRecordInt(record, 0, type);
  for (const TraceableInt& i : kInts) setRecordInt(record, i.offset, i.value);
  for (const int o : kDoubleOffsets) setRecordDouble(record, o, o + 0.25);
  // Texts go in offset order, so a longer slot never covers the next text.
  for (const TraceableText& t : kTexts) {
    const std::string text = t.text;
    setRecordText(record, t.offset, text, text.size() + 1);
  }
}

}  // namespace kx::oplog::testing
