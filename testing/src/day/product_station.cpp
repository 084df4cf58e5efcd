/*
 * Opens the product object of the Dados module, looks products up by key and renders them as one
 * line of text. start() has to succeed before find(): it starts the module, hands over the data
 * folder, creates the object and opens it. The handle it keeps in object_ then goes into each
 * request that object() builds. A failed lookup is reported with the module's own error text,
 * fetched by a further message. The destructor undoes as much of start() as was reached.
 */
#include "kx/testing/day/product_station.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "kx/data/dados.h"

namespace kx::testing::day {

using namespace kx::data;

// start() can stop between starting the module and creating the object, so the two are checked
// apart. The object is closed, then destroyed, and only then is the module finished, since both
// messages need it running.
ProductStation::~ProductStation() {
  if (!started_) return;
  if (object_ != nullptr) {
    REQDADOS request{};
    request.Objeto = object_;
    host_.send(DrvDADOS_Fecha, param(&request));
    host_.send(DrvDADOS_DestroiObjeto, param(&request));
  }
  host_.finish();
}

std::string ProductStation::errorText() {
  // One zeroed byte more than kErrorTextSize keeps room for the terminator when the text has full
  // length.
  char text[kErrorTextSize + 1] = {};
  host_.send(DrvDADOS_ErroLiteral, 0, param(text));
  return text;
}

// Opening and both kinds of lookup share this request. A message that needs no key or record gets
// "" and nullptr, as start() does for DrvDADOS_Abre.
std::int32_t ProductStation::object(std::uint32_t message, std::int32_t index,
                                    const std::string& key, REGPLU* record) {
  REQDADOS request{};
  request.Indice = index;
  // The copy stops one byte short of the field and the request is zeroed, so a key that is too
  // long is cut but still terminated.
  std::strncpy(request.Chave, key.c_str(), sizeof request.Chave - 1);
  request.Posicao = POS_CHAVE;
  request.Registro = record;
  request.Objeto = object_;
  return host_.send(message, param(&request));
}

Outcome ProductStation::start(const std::string& dataFolder) {
  if (!host_.loaded()) return Outcome::failed(host_.error());
  if (!host_.start("Dados")) return Outcome::failed("DM_LOAD/DM_OPEN Dados refused");
  started_ = true;
  // The module copies the folder texts; ours only need to live through the call.
  folder_ = dataFolder;
  std::string second = dataFolder;
  // Both folder fields get the same path, each from a string of its own.
  DIRDADOS folders{folder_.data(), second.data(), 0, 0, nullptr};
  if (const std::int32_t answer = host_.send(DrvDADOS_Diretorios, param(&folders)); answer != 0) {
    return Outcome::failed("DrvDADOS_Diretorios answered " + std::to_string(answer));
  }
  REQDADOS request{};
  request.Tipo = 1;  // the product object
  if (const std::int32_t answer = host_.send(DrvDADOS_CriaObjeto, param(&request)); answer != 0) {
    return Outcome::failed("DrvDADOS_CriaObjeto answered " + std::to_string(answer));
  }
  // The module returns the new handle in the request. It must be kept before DrvDADOS_Abre,
  // because object() sends object_ along.
  object_ = request.Objeto;
  if (const std::int32_t answer = object(DrvDADOS_Abre, 0, "", nullptr); answer != 0) {
    return Outcome::failed("DrvDADOS_Abre answered " + std::to_string(answer) + " (" + errorText() +
                           ") on " + dataFolder + "plubase.txt");
  }
  return Outcome::passed("0 (product object open on " + dataFolder + ")");
}

Outcome ProductStation::find(ProductIndex index, const std::string& key, bool nearest,
                             REGPLU* found) {
  // Cleared first, so that nothing of an earlier product is left in the caller's record when this
  // lookup fails.
  std::memset(found, 0, sizeof *found);
  const std::int32_t answer = object(nearest ? DrvDADOS_Localiza : DrvDADOS_Le,
                                     static_cast<std::int32_t>(index), key, found);
  if (answer != 0) {
    return Outcome::failed(std::to_string(answer) + " (" + errorText() + "): no product for \"" +
                           key + "\"");
  }
  return Outcome::passed("0").detail("found: " + describeProduct(*found));
}

std::string amountText(double value) {
  const long long cents = std::llround(value * 100);
  const long long whole = (cents < 0 ? -cents : cents) / 100;
  char text[48];
  std::snprintf(text, sizeof text, "%s%lld,%02lld", cents < 0 ? "-" : "", whole,
                (cents < 0 ? -cents : cents) % 100);
  return text;
}

std::string describeProduct(const REGPLU& p) {
  // The record's texts have fixed sizes and may fill them without a terminator, so the length is
  // bounded by the field.
  const auto field = [](const char* text, std::size_t size) {
    return std::string(text, strnlen(text, size));
  };
  std::string line = field(p.CODIGO, sizeof p.CODIGO) + " | " + field(p.EAN, sizeof p.EAN) + " | " +
                     field(p.DESCR, sizeof p.DESCR) + " | " + amountText(p.PRECO);
  line += "/" + field(p.UNIDADE, sizeof p.UNIDADE) + " | tax " +
          std::string(1, static_cast<char>(p.SITTRIB));
  // A running promotion puts the regular price in the second price.
  if (p.PRECO2 != 0) line += " | second price " + amountText(p.PRECO2);
  if (p.DESCONTO != 0) line += " | discount " + amountText(p.DESCONTO) + "%";
  if (p.USAPESO != 0) line += " | weighed";
  return line;
}

}  // namespace kx::testing::day
