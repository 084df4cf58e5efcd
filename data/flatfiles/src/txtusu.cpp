#include "txtusu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kx/data/fields.h"
#include "kx/kxaux/dates.h"

namespace kx::data {
namespace {

using userforms::Form;

struct TagForm {
  const char* tag;
  Form form;
};
constexpr TagForm kForms[] = {{"USUJ", Form::kUsuj}, {"USUB", Form::kUsub}, {"USUF", Form::kUsuf}};

// A group of 8 characters read as a hexadecimal number; false when it
// holds no digits.
bool hexGroup(const char* line, int position, std::int32_t* value) {
  char text[9];
  textField(text, line, position, 8);
  char* end = nullptr;
  const unsigned long parsed = std::strtoul(text, &end, 16);
  if (end == text) return false;
  *value = static_cast<std::int32_t>(static_cast<std::uint32_t>(parsed));
  return true;
}

}  // namespace

TXTUSU::TXTUSU(TableEnv& env) : REGFIXO(env, {"USUJ", "cusub.txt", userforms::kLineLength}) {}

bool TXTUSU::Abre(const char* folder, const char* secondFolder, int mode) {
  for (const TagForm& candidate : kForms) {
    setTag(candidate.tag);
    form_ = candidate.form;
    if (REGFIXO::Abre(folder, secondFolder, mode)) return true;
    if (env().lastError != kTableBadFormat) return false;
  }
  return false;
}

bool TXTUSU::checkCopy(const std::string& path, const char* folder) {
  for (const TagForm& candidate : kForms) {
    setTag(candidate.tag);
    if (REGFIXO::checkCopy(path, folder)) return true;
    if (env().lastError != kTableBadFormat) return false;
  }
  return false;
}

bool TXTUSU::clearRecord(char* clear) const { return userforms::decode(form_, record(), clear); }

// Only a current, valid record in the USUJ form can confirm a password: a
// failed lookup must not check against the user read before it.
int TXTUSU::ConfereValor(const char* text) {
  if (form_ != Form::kUsuj) return 0;
  char clear[userforms::kLineLength + 1];
  if (!hasCurrent() || text == nullptr || !clearRecord(clear)) return -1;
  const long long stored =
      userforms::hexField(clear + userforms::kPasswordAt, userforms::kPasswordLength);
  if (stored <= 0) return -1;
  char code[9];
  codeField(code, clear, 0, 8);
  return userforms::passwordHash(code, text) == static_cast<std::uint32_t>(stored) ? 1 : -1;
}

void TXTUSU::Exporta(void* output) {
  if (output == nullptr) return;
  REGUSU user;
  std::memcpy(&user, output, sizeof user);
  char clear[userforms::kLineLength + 1];
  const bool valid = clearRecord(clear);
  codeField(user.Codigo, clear, 0, 8);
  if (valid) {
    textField(user.Nome, clear, 12, 40);
    textField(user.Senha, clear, userforms::kPasswordAt, 8);
    char moment[15];
    std::memcpy(moment, clear + 85, 14);
    moment[14] = '\0';
    REGTEMPO when{};
    if (KXAUX_AsciiParaTempo(&when, moment) == 0) when.date = REGDATA{};
    user.DataHora = when;
    textField(user.Texto, clear, 99, 16);
  } else {
    // The caller's record may still hold the user read before: leave nothing
    // of it in the fields this record cannot give.
    std::memset(user.Nome, 0, sizeof user.Nome);
    std::memset(user.Senha, 0, sizeof user.Senha);
    user.DataHora = REGTEMPO{};
    std::memset(user.Texto, 0, sizeof user.Texto);
  }
  user.Tipo = clear[60] - '0';
  for (int i = 0; i < 3; ++i) {
    std::int32_t value = 0;
    if (hexGroup(clear, 61 + 8 * i, &value)) user.Atributos[i] = value;
  }
  std::memcpy(output, &user, sizeof user);
}

}  // namespace kx::data
