/*
 * Turns the numeric answers of a fiscal driver into pass or fail outcomes that a person can read.
 * A lane calls start first, then passes its messages through send, which takes 0 as success and
 * otherwise asks the driver for its error text. State queries go to the host directly, because
 * there a nonzero answer is a value and not an error. Register reads and the drawer query build on
 * send.
 */
#include "kx/testing/day/fiscal_station.h"

#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"

namespace kx::testing::day {

Outcome FiscalStation::start() {
  if (!host_.loaded()) return Outcome::failed(host_.error());
  if (!host_.start("ImpressoraDeCupom")) {
    return Outcome::failed("DM_LOAD/DM_OPEN ImpressoraDeCupom refused");
  }
  started_ = true;
  return Outcome::passed("loaded and open");
}

std::string FiscalStation::errorText() {
  char text[512] = {};
  // Goes to the host and not through send, which calls errorText on failure and could then recurse
  // without end. The size passed is 511, which keeps the last zero byte of the buffer out of the
  // driver's range.
  host_.send(DrvFISCAL_TextoErro, param(text), sizeof text - 1);
  return text;
}

Outcome FiscalStation::send(std::uint32_t message, DRVPARAM p1, DRVPARAM p2) {
  const std::int32_t answer = host_.send(message, p1, p2);
  if (answer == 0) return Outcome::passed("0");
  std::string why = std::to_string(answer);
  const std::string text = errorText();
  // An answer of 7 with the text "no paper" becomes "7 (no paper)"; without a text it stays "7".
  if (!text.empty()) why += " (" + text + ")";
  return Outcome::failed(why);
}

Outcome FiscalStation::state(std::int32_t expected) {
  const std::int32_t answer = host_.send(DrvFISCAL_Estado);
  std::string text = std::to_string(answer) + " (" + terminalStateName(answer) + ")";
  if (answer == expected) return Outcome::passed(text);
  return Outcome::failed(text + ", expected " + terminalStateName(expected));
}

bool FiscalStation::readRegister(std::int32_t type, double* value, Outcome* why) {
  // The record carries the caller's pointer, so the driver writes the number straight into *value.
  // When the call fails, *value should not be used.
  FISCAL_REGISTRADOR reg{type, value, nullptr};
  *why = send(DrvFISCAL_LeRegistrador, param(&reg));
  return why->ok;
}

Outcome FiscalStation::drawerOpen() {
  const Outcome r = send(DrvFISCAL_Gaveta, 0);
  // send counts the answer 1 as a failure, so the result is judged by its text and not by its ok
  // flag. The driver's error text may follow the number, as in "1 (...)", hence the look at the
  // start alone.
  return r.answer.rfind("1", 0) == 0 ? Outcome::passed("1")
                                     : Outcome::failed(r.answer + ", expected 1 (open)");
}

std::string terminalStateName(std::int32_t state) {
  static const char* const names[] = {
      "TERMINAL_ABERTO",   "TERMINAL_ERROHARDWARE",     "TERMINAL_ERROCOMUNICACAO",
      "TERMINAL_FECHADO",  "TERMINAL_VENDAEMANDAMENTO", "TERMINAL_INTERVENCAO",
      "TERMINAL_SEMPAPEL", "TERMINAL_FORADELINHA",      "TERMINAL_NAOINICIALIZADA"};
  // The state is an index into the table, so the order of the names must not change. Valid states
  // are 0 to 8; -1 or 9 gives "unknown state" and never reads outside the array.
  if (state >= 0 && state < static_cast<std::int32_t>(std::size(names))) return names[state];
  return "unknown state";
}

}  // namespace kx::testing::day
