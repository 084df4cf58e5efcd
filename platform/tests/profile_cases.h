// Cases of GetPrivateProfileStringA and WritePrivateProfileStringA: the file
// before, one call, what it returns and leaves in the buffer, and the file
// afterwards. Plain data, so the same table runs against the text engine, the
// POSIX backend and Windows' own functions.
//
// Where Wine and Windows are known to part, the case follows Windows and says
// so; where only Wine's behaviour is known, the case follows Wine.
#pragma once
#include <cstdint>
#include <string_view>

namespace kx::platform::test {

using namespace std::string_view_literals;

enum class ProfileCall { kRead, kWrite };

struct ProfileCase {
  const char* name = nullptr;
  bool noFile = false;        // the file does not exist before the call
  std::string_view before{};  // its bytes when it does
  ProfileCall call = ProfileCall::kRead;
  const char* section = nullptr;
  const char* key = nullptr;
  const char* text = nullptr;  // the default (reads) or the value (writes)
  std::uint32_t size = 0;      // buffer size (reads)
  bool nullBuffer = false;     // reads pass a null buffer
  std::uint32_t result = 0;    // reads: characters copied; writes: 0 or nonzero
  std::string_view buffer{};   // reads: the bytes expected at the start of the buffer
  bool unchanged = false;      // writes: the file is left exactly as it was (or absent)
  std::string_view after{};    // writes: the file's bytes afterwards otherwise
  // Where wine's own functions (which the Windows build of the tests runs
  // against) answer otherwise: how. Those cases are not checked there.
  const char* wine = nullptr;
};

inline constexpr std::string_view kWineFile =
    "[section1]\r\n"
    "name1=val1\r\n"
    "name2=\"val2\"\r\n"
    "name3\r\n"
    "name4=a\r\n"
    "[section2]\r\n"sv;

inline constexpr std::string_view kThreeSections = "[section1]\r\n[section2]\r\n[section3]\r\n"sv;

constexpr ProfileCall R = ProfileCall::kRead;
constexpr ProfileCall W = ProfileCall::kWrite;

// clang-format off
inline constexpr ProfileCase kProfileCases[] = {
    // --- Reading one value -------------------------------------------------------------
    {.name = "plain value", .before = "[s]\r\nk=v\r\n", .call = R, .section = "s", .key = "k", .text = "d",
     .size = 64, .result = 1, .buffer = "v\0"sv},
    {.name = "sections and keys are case-blind", .before = "[Sec]\r\nKey=v\r\n", .call = R,
     .section = "sEC", .key = "kEY", .text = "d", .size = 64, .result = 1, .buffer = "v\0"sv},
    {.name = "accented letters are case-blind", .before = "[Configuração]\r\nAÇÃO=1\r\n", .call = R,
     .section = "CONFIGURAÇÃO", .key = "ação", .text = "d", .size = 64, .result = 1, .buffer = "1\0"sv,
     .wine = "wine folds only ASCII letters in names"},
    {.name = "names and value in the file are trimmed",
     .before = "  [ s ]  \r\n\t key \t=\t v v \t\r\n", .call = R, .section = "s", .key = "key",
     .text = "d", .size = 64, .result = 3, .buffer = "v v\0"sv},
    {.name = "the caller's names are trimmed", .before = "[s]\r\nkey=v\r\n", .call = R,
     .section = " s\t", .key = "\tkey ", .text = "d", .size = 64, .result = 1, .buffer = "v\0"sv},
    {.name = "double quotes are removed", .before = "[s]\r\nk=\"quoted\"\r\n", .call = R, .section = "s",
     .key = "k", .text = "d", .size = 64, .result = 6, .buffer = "quoted\0"sv},
    {.name = "single quotes are removed", .before = "[s]\r\nk='x y'\r\n", .call = R, .section = "s",
     .key = "k", .text = "d", .size = 64, .result = 3, .buffer = "x y\0"sv},
    {.name = "quotes inside blanks are removed", .before = "[s]\r\nk=  \"a b\"  \r\n", .call = R,
     .section = "s", .key = "k", .text = "d", .size = 64, .result = 3, .buffer = "a b\0"sv},
    {.name = "only one pair of quotes goes", .before = "[s]\r\nk=\"\"x\"\"\r\n", .call = R, .section = "s",
     .key = "k", .text = "d", .size = 64, .result = 3, .buffer = "\"x\"\0"sv},
    {.name = "quotes that do not match stay", .before = "[s]\r\nk=\"x'\r\n", .call = R, .section = "s",
     .key = "k", .text = "d", .size = 64, .result = 3, .buffer = "\"x'\0"sv},
    {.name = "a lone quote stays", .before = "[s]\r\nk=\"\r\n", .call = R, .section = "s", .key = "k",
     .text = "d", .size = 64, .result = 1, .buffer = "\"\0"sv},
    {.name = "empty quotes give an empty value", .before = "[s]\r\nk=\"\"\r\n", .call = R, .section = "s",
     .key = "k", .text = "d", .size = 64, .result = 0, .buffer = "\0"sv},
    {.name = "quotes inside the value stay", .before = "[s]\r\nk=a\"b\"\r\n", .call = R, .section = "s",
     .key = "k", .text = "d", .size = 64, .result = 4, .buffer = "a\"b\"\0"sv},
    {.name = "an empty value is not the default", .before = "[s]\r\nk=\r\n", .call = R, .section = "s",
     .key = "k", .text = "d", .size = 64, .result = 0, .buffer = "\0"sv},
    {.name = "a value may hold '='", .before = "[s]\r\nk=a=b\r\n", .call = R, .section = "s", .key = "k",
     .text = "d", .size = 64, .result = 3, .buffer = "a=b\0"sv},
    {.name = "a value ends at a NUL byte", .before = "[s]\r\nk=ab\0cd\r\n"sv, .call = R, .section = "s",
     .key = "k", .text = "d", .size = 64, .result = 2, .buffer = "ab\0"sv},

    // --- The default ---------------------------------------------------------------------
    {.name = "missing key gives the default", .before = "[s]\r\nk=v\r\n", .call = R, .section = "s",
     .key = "other", .text = "default", .size = 64, .result = 7, .buffer = "default\0"sv},
    {.name = "missing section gives the default", .before = "[s]\r\nk=v\r\n", .call = R,
     .section = "t", .key = "k", .text = "default", .size = 64, .result = 7, .buffer = "default\0"sv},
    {.name = "missing file gives the default", .noFile = true, .call = R, .section = "s", .key = "k",
     .text = "default", .size = 64, .result = 7, .buffer = "default\0"sv},
    {.name = "empty file gives the default", .before = "", .call = R, .section = "s", .key = "k",
     .text = "default", .size = 64, .result = 7, .buffer = "default\0"sv},
    {.name = "the default's trailing blanks go", .before = "[s]\r\n", .call = R, .section = "s",
     .key = "k", .text = "one two  ", .size = 64, .result = 7, .buffer = "one two\0"sv},
    {.name = "the default's leading blanks and trailing tab stay", .before = "[s]\r\n", .call = R,
     .section = "s", .key = "k", .text = "  d\t", .size = 64, .result = 4, .buffer = "  d\t\0"sv},
    {.name = "a null default is empty", .before = "[s]\r\n", .call = R, .section = "s", .key = "k",
     .text = nullptr, .size = 64, .result = 0, .buffer = "\0"sv},
    {.name = "the default loses its quotes too", .before = "[s]\r\n", .call = R, .section = "s",
     .key = "k", .text = "\"d\"", .size = 64, .result = 1, .buffer = "d\0"sv},
    {.name = "a line without '=' is no value", .before = kWineFile, .call = R, .section = "section1",
     .key = "name3", .text = "default", .size = 64, .result = 7, .buffer = "default\0"sv},
    // Wine would find ";k" as a key; here a line that starts with ';' is a comment.
    {.name = "a comment is not a key", .before = "[s]\r\n;k=v\r\n", .call = R, .section = "s",
     .key = ";k", .text = "d", .size = 64, .result = 1, .buffer = "d\0"sv,
     .wine = "wine finds \";k\" as a key (it leaves comments out of key lists only)"},
    {.name = "an empty key name finds '=value'", .before = "[s]\r\n=val_no_key\r\n", .call = R,
     .section = "s", .key = "", .text = "d", .size = 64, .result = 10, .buffer = "val_no_key\0"sv},
    {.name = "an empty key name with no such line", .before = kWineFile, .call = R,
     .section = "section1", .key = "", .text = "default", .size = 64, .result = 7,
     .buffer = "default\0"sv},
    {.name = "keys before the first section belong to none",
     .before = "\r\nkey=val_no_section\r\n[]\r\nkey=val_e_section\r\n[s]\r\n", .call = R,
     .section = "", .key = "key", .text = "d", .size = 64, .result = 13, .buffer = "val_e_section\0"sv,
     .wine = "wine gives keys above the first header to the section """},
    {.name = "an empty section name with no '[]'", .before = kWineFile, .call = R, .section = "",
     .key = "name1", .text = "default", .size = 64, .result = 7, .buffer = "default\0"sv},

    // --- Duplicates, odd lines and line breaks ---------------------------------------------
    {.name = "the first of two sections is read", .before = "[s]\r\na=1\r\n[S]\r\na=2\r\nb=3\r\n", .call = R,
     .section = "s", .key = "a", .text = "d", .size = 64, .result = 1, .buffer = "1\0"sv},
    {.name = "a later section of the same name is not read",
     .before = "[s]\r\na=1\r\n[S]\r\na=2\r\nb=3\r\n", .call = R, .section = "s", .key = "b", .text = "d",
     .size = 64, .result = 1, .buffer = "d\0"sv},
    {.name = "the first of two keys is read", .before = "[s]\r\nk=1\r\nK=2\r\n", .call = R, .section = "s",
     .key = "k", .text = "d", .size = 64, .result = 1, .buffer = "1\0"sv},
    {.name = "LF line breaks", .before = "[a]\nk=1\n[b]\nk=2\n", .call = R, .section = "b", .key = "k",
     .text = "d", .size = 64, .result = 1, .buffer = "2\0"sv},
    {.name = "CR line breaks", .before = "[a]\rk=1\r[b]\rk=2\r", .call = R, .section = "b", .key = "k",
     .text = "d", .size = 64, .result = 1, .buffer = "2\0"sv},
    {.name = "mixed line breaks", .before = "[a]\r\nk=1\n\r[b]\n\nk=2", .call = R, .section = "b",
     .key = "k", .text = "d", .size = 64, .result = 1, .buffer = "2\0"sv},
    {.name = "no final line break", .before = "[s]\r\nk=v", .call = R, .section = "s", .key = "k",
     .text = "d", .size = 64, .result = 1, .buffer = "v\0"sv},
    {.name = "a DOS end-of-file mark is a blank", .before = "[s]\r\nk=v\x1a", .call = R, .section = "s",
     .key = "k", .text = "d", .size = 64, .result = 1, .buffer = "v\0"sv},
    {.name = "text after ']' is ignored", .before = "[s] old name\r\nk=v\r\n", .call = R, .section = "s",
     .key = "k", .text = "d", .size = 64, .result = 1, .buffer = "v\0"sv},
    {.name = "a section name ends at the last ']'", .before = "[a]b]\r\nk=v\r\n", .call = R,
     .section = "a]b", .key = "k", .text = "d", .size = 64, .result = 1, .buffer = "v\0"sv},
    {.name = "'[' without ']' starts no section", .before = "[s]\r\n[t\r\nk=v\r\n", .call = R,
     .section = "s", .key = "k", .text = "d", .size = 64, .result = 1, .buffer = "v\0"sv},
    {.name = "binary junk around the section", .before = "\x01\x02\xff\0\0junk\r\n[s]\r\nk=v\r\n\0\0\x7f"sv,
     .call = R, .section = "s", .key = "k", .text = "d", .size = 64, .result = 1, .buffer = "v\0"sv},

    // --- Short buffers ---------------------------------------------------------------------
    {.name = "buffer of exactly the value", .before = kWineFile, .call = R, .section = "section1",
     .key = "name1", .text = "default", .size = 4, .result = 3, .buffer = "val\0"sv},
    {.name = "buffer with room for the NUL", .before = kWineFile, .call = R, .section = "section1",
     .key = "name1", .text = "default", .size = 5, .result = 4, .buffer = "val1\0"sv},
    {.name = "buffer of one byte", .before = kWineFile, .call = R, .section = "section1", .key = "name4",
     .text = "default", .size = 1, .result = 0, .buffer = "\0"sv},
    {.name = "buffer of no bytes is left alone", .before = kWineFile, .call = R, .section = "section1",
     .key = "name1", .text = "default", .size = 0, .result = 0, .buffer = ""sv},
    {.name = "null buffer", .before = kWineFile, .call = R, .section = "section1", .key = "name1",
     .text = "default", .size = 64, .nullBuffer = true, .result = 0},
    {.name = "the default is cut too", .before = kWineFile, .call = R, .section = "section1",
     .key = "nothing", .text = "default", .size = 4, .result = 3, .buffer = "def\0"sv},
    {.name = "quotes go before the value is cut", .before = kWineFile, .call = R, .section = "section1",
     .key = "name2", .text = "default", .size = 3, .result = 2, .buffer = "va\0"sv},

    // --- Lists of sections -------------------------------------------------------------------
    {.name = "sections, room to spare", .before = kThreeSections, .call = R, .section = nullptr,
     .key = nullptr, .text = "d", .size = 29, .result = 27, .buffer = "section1\0section2\0section3\0\0"sv},
    {.name = "sections, exact fit counts as short", .before = kThreeSections, .call = R,
     .section = nullptr, .key = nullptr, .text = "d", .size = 28, .result = 26,
     .buffer = "section1\0section2\0section3\0\0"sv,
     .wine = "wine leaves the last byte of a short list unwritten"},
    {.name = "sections, last name cut", .before = kThreeSections, .call = R, .section = nullptr,
     .key = nullptr, .text = "d", .size = 27, .result = 25, .buffer = "section1\0section2\0section\0\0"sv,
     .wine = "wine leaves the last byte of a short list unwritten"},
    {.name = "sections, cut in the second name", .before = kWineFile, .call = R, .section = nullptr,
     .key = "name1", .text = "default", .size = 16, .result = 14, .buffer = "section1\0secti\0\0"sv,
     .wine = "wine leaves the last byte of a short list unwritten"},
    {.name = "sections, buffer of two", .before = kThreeSections, .call = R, .section = nullptr,
     .key = nullptr, .text = "d", .size = 2, .result = 0, .buffer = "\0\0"sv,
     .wine = "wine leaves the last byte of a short list unwritten"},
    {.name = "sections, buffer of one", .before = kThreeSections, .call = R, .section = nullptr,
     .key = nullptr, .text = "d", .size = 1, .result = 0, .buffer = "\0"sv},
    {.name = "sections, a key does not matter", .before = kWineFile, .call = R, .section = nullptr,
     .key = "name1", .text = "default", .size = 64, .result = 18, .buffer = "section1\0section2\0\0"sv},
    {.name = "sections are listed trimmed and with duplicates",
     .before = "[ one ]\r\nk=v\r\n[two]\r\n[ONE]\r\n", .call = R, .section = nullptr, .key = nullptr,
     .text = "d", .size = 64, .result = 12, .buffer = "one\0two\0ONE\0\0"sv},
    {.name = "sections of a missing file", .noFile = true, .call = R, .section = nullptr, .key = nullptr,
     .text = "d", .size = 64, .result = 0, .buffer = "\0"sv},

    // --- Lists of keys ----------------------------------------------------------------------
    {.name = "keys skip lines without '='", .before = kWineFile, .call = R, .section = "section1",
     .key = nullptr, .text = "default", .size = 64, .result = 18, .buffer = "name1\0name2\0name4\0\0"sv},
    {.name = "keys, last name cut", .before = kWineFile, .call = R, .section = "section1", .key = nullptr,
     .text = "default", .size = 16, .result = 14, .buffer = "name1\0name2\0na\0\0"sv,
     .wine = "wine leaves the last byte of a short list unwritten"},
    {.name = "keys, exact fit counts as short", .before = kWineFile, .call = R, .section = "section1",
     .key = nullptr, .text = "default", .size = 19, .result = 17, .buffer = "name1\0name2\0name4\0\0"sv,
     .wine = "wine leaves the last byte of a short list unwritten"},
    {.name = "keys skip comments and blank lines",
     .before = "[s]\r\n; note=1\r\n\r\na = 1\r\n  \r\nB=2\r\n", .call = R, .section = "S", .key = nullptr,
     .text = "d", .size = 64, .result = 4, .buffer = "a\0B\0\0"sv},
    {.name = "keys list duplicates", .before = "[s]\r\na=1\r\nA=2\r\n", .call = R, .section = "s",
     .key = nullptr, .text = "d", .size = 64, .result = 4, .buffer = "a\0A\0\0"sv},
    {.name = "keys of a missing section give the default", .before = kWineFile, .call = R,
     .section = "nothing", .key = nullptr, .text = "default", .size = 64, .result = 7,
     .buffer = "default\0"sv},
    {.name = "keys of an empty section give the default", .before = kWineFile, .call = R,
     .section = "section2", .key = nullptr, .text = "default", .size = 64, .result = 7,
     .buffer = "default\0"sv},
    {.name = "keys of a missing file with no default", .noFile = true, .call = R, .section = "s",
     .key = nullptr, .text = nullptr, .size = 64, .result = 0, .buffer = "\0"sv},

    // --- Writing a value ----------------------------------------------------------------------
    {.name = "a new file", .noFile = true, .call = W, .section = "App", .key = "key", .text = "string",
     .result = 1, .after = "[App]\r\nkey=string\r\n"},
    {.name = "a new key goes after the section's keys",
     .before = "[App1]\r\nkey1=string1\r\n[App2]\r\nkey4=string4\r\n", .call = W, .section = "App1",
     .key = "key2", .text = "string2", .result = 1,
     .after = "[App1]\r\nkey1=string1\r\nkey2=string2\r\n[App2]\r\nkey4=string4\r\n"},
    // Windows adds no blank line before a new section.
    {.name = "a new section goes at the end", .before = "[App1]\r\nkey1=string1\r\n", .call = W,
     .section = "App3", .key = "key5", .text = "string5", .result = 1,
     .after = "[App1]\r\nkey1=string1\r\n[App3]\r\nkey5=string5\r\n"},
    {.name = "a new section after a last line without a break",
     .before = "Data \0 before \0 first \0 section"sv, .call = W, .section = "section1", .key = "key1",
     .text = "string1", .result = 1,
     .after = "Data \0 before \0 first \0 section\r\n[section1]\r\nkey1=string1\r\n"sv,
     .wine = "wine drops what follows a NUL byte on a line"},
    {.name = "a new key after a last line without a break", .before = "[s]\r\na=1", .call = W,
     .section = "s", .key = "b", .text = "2", .result = 1, .after = "[s]\r\na=1\r\nb=2\r\n"},
    {.name = "a new key under a header that ends the file", .before = "[s]", .call = W, .section = "s",
     .key = "k", .text = "v", .result = 1, .after = "[s]\r\nk=v\r\n"},
    {.name = "a new key goes before the blank lines that close a section",
     .before = "[s]\r\na=1\r\n; note\r\n\r\n[t]\r\n", .call = W, .section = "s", .key = "b", .text = "2",
     .result = 1, .after = "[s]\r\na=1\r\n; note\r\nb=2\r\n\r\n[t]\r\n",
     .wine = "wine rewrites the file without its blank lines"},
    {.name = "a new key in an empty section", .before = "[s]\r\n[t]\r\n", .call = W, .section = "s",
     .key = "k", .text = "v", .result = 1, .after = "[s]\r\nk=v\r\n[t]\r\n"},
    {.name = "a changed value keeps every other byte",
     .before = "; top\n\n[s]\n  a = 1  \n; c\nb=2\n\n[t]\nx=y\n", .call = W, .section = "s",
     .key = "A", .text = "9", .result = 1, .after = "; top\n\n[s]\na=9\r\n; c\nb=2\n\n[t]\nx=y\n",
     .wine = "wine rewrites the file: CRLF everywhere, blank lines dropped"},
    {.name = "the same value leaves the file alone", .before = "[s]\n k = v \n", .call = W,
     .section = "s", .key = "k", .text = "v", .result = 1, .unchanged = true},
    {.name = "a changed value keeps the file's name", .before = "[Sec]\r\nKey=1\r\n", .call = W,
     .section = "SEC", .key = "KEY", .text = "2", .result = 1, .after = "[Sec]\r\nKey=2\r\n"},
    {.name = "accented names match on write", .before = "[Seção]\r\nVALOR=1\r\n", .call = W,
     .section = "SEÇÃO", .key = "valor", .text = "2", .result = 1, .after = "[Seção]\r\nVALOR=2\r\n",
     .wine = "wine folds only ASCII letters in names"},
    {.name = "leading blanks of a value go, trailing ones stay", .before = "[s]\r\n", .call = W,
     .section = "s", .key = "k", .text = " \tv  ", .result = 1, .after = "[s]\r\nk=v  \r\n"},
    {.name = "an empty value", .noFile = true, .call = W, .section = "App", .key = "key", .text = "",
     .result = 1, .after = "[App]\r\nkey=\r\n"},
    {.name = "names are written trimmed", .noFile = true, .call = W, .section = " s ", .key = "\tk ",
     .text = "v", .result = 1, .after = "[s]\r\nk=v\r\n",
     .wine = "wine writes the trailing blanks of the names it is given"},
    {.name = "a write goes to the first of two sections", .before = "[s]\r\na=1\r\n[s]\r\nb=2\r\n",
     .call = W, .section = "s", .key = "b", .text = "3", .result = 1,
     .after = "[s]\r\na=1\r\nb=3\r\n[s]\r\nb=2\r\n"},
    {.name = "a write goes to the first of two keys", .before = "[s]\r\na=1\r\na=2\r\n", .call = W,
     .section = "s", .key = "a", .text = "3", .result = 1, .after = "[s]\r\na=3\r\na=2\r\n"},
    {.name = "a line without '=' takes the value", .before = "[s]\r\nname3\r\n", .call = W,
     .section = "s", .key = "name3", .text = "x", .result = 1, .after = "[s]\r\nname3=x\r\n"},
    {.name = "binary junk is kept", .before = "\xff\0\x01junk\r\n[s]\r\nk=1\r\n\0tail"sv, .call = W,
     .section = "s", .key = "k", .text = "2", .result = 1,
     .after = "\xff\0\x01junk\r\n[s]\r\nk=2\r\n\0tail"sv,
     .wine = "wine drops what follows a NUL byte on a line"},
    {.name = "LF file: new lines end in CRLF, old ones keep LF", .before = "[s]\na=1\n", .call = W,
     .section = "s", .key = "b", .text = "2", .result = 1, .after = "[s]\na=1\nb=2\r\n",
     .wine = "wine rewrites the file with CRLF line breaks"},
    {.name = "CR file: new lines end in CRLF", .before = "[s]\ra=1\r", .call = W, .section = "s",
     .key = "b", .text = "2", .result = 1, .after = "[s]\ra=1\rb=2\r\n",
     .wine = "wine rewrites the file with CRLF line breaks"},

    // --- Erasing --------------------------------------------------------------------------------
    {.name = "a null value erases the key",
     .before = "[App1]\r\nkey1=string1\r\nkey2=string2\r\nkey3=string3\r\n", .call = W,
     .section = "App1", .key = "KEY2", .text = nullptr, .result = 1,
     .after = "[App1]\r\nkey1=string1\r\nkey3=string3\r\n"},
    {.name = "erasing the last key leaves the section", .before = "[App3]\r\nkey5=string5\r\n", .call = W,
     .section = "App3", .key = "key5", .text = nullptr, .result = 1, .after = "[App3]\r\n"},
    {.name = "erasing a key on the last line without a break", .before = "[s]\r\na=1", .call = W,
     .section = "s", .key = "a", .text = nullptr, .result = 1, .after = "[s]\r\n"},
    {.name = "erasing a missing key", .before = "[s]\r\na=1\r\n", .call = W, .section = "s", .key = "b",
     .text = nullptr, .result = 1, .unchanged = true},
    {.name = "erasing a key of a missing file creates nothing", .noFile = true, .call = W,
     .section = "App", .key = "key", .text = nullptr, .result = 1, .unchanged = true},
    {.name = "a null key erases the section with its comments",
     .before = "[a]\r\nx=1\r\n; c\r\n\r\n[b]\r\ny=2\r\n", .call = W, .section = "A", .key = nullptr,
     .text = nullptr, .result = 1, .after = "[b]\r\ny=2\r\n"},
    {.name = "erasing the last section", .before = "[a]\r\nx=1\r\n\r\n[b]\r\ny=2", .call = W,
     .section = "b", .key = nullptr, .text = nullptr, .result = 1, .after = "[a]\r\nx=1\r\n\r\n",
     .wine = "wine rewrites the file without its blank lines"},
    {.name = "a null key erases the section whatever the value",
     .before = "[App1]\r\nkey1=string1\r\n[App2]\r\nkey4=string4\r\n", .call = W, .section = "App1",
     .key = nullptr, .text = "string1", .result = 1, .after = "[App2]\r\nkey4=string4\r\n"},
    {.name = "erasing the first of two sections", .before = "[s]\r\na=1\r\n[s]\r\nb=2\r\n", .call = W,
     .section = "s", .key = nullptr, .text = nullptr, .result = 1, .after = "[s]\r\nb=2\r\n"},
    {.name = "erasing a missing section", .before = "[a]\r\n", .call = W, .section = "b", .key = nullptr,
     .text = nullptr, .result = 1, .unchanged = true},
    {.name = "erasing a section of a missing file creates nothing", .noFile = true, .call = W,
     .section = "App", .key = nullptr, .text = "string", .result = 1, .unchanged = true},

    // --- Calls without a section ----------------------------------------------------------------
    {.name = "a null section fails", .before = "[s]\r\nk=v\r\n", .call = W, .section = nullptr,
     .key = "k", .text = "x", .result = 0, .unchanged = true},
    {.name = "a null section fails and creates nothing", .noFile = true, .call = W, .section = nullptr,
     .key = "key", .text = "string", .result = 0, .unchanged = true},
    {.name = "all null flushes", .before = "[s]\r\nk=v\r\n", .call = W, .section = nullptr,
     .key = nullptr, .text = nullptr, .result = 1, .unchanged = true},
    {.name = "all null flushes with no file", .noFile = true, .call = W, .section = nullptr,
     .key = nullptr, .text = nullptr, .result = 1, .unchanged = true},
};
// clang-format on

}  // namespace kx::platform::test
