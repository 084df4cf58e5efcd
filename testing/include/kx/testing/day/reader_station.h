// A reader of the checkout day: a reader driver module opened as the
// front-end opens it (the bar-code scanner as class "LeitoraDeBarras", the
// cheque reader as "CMC7"), enabled, and asked for a code until one has been
// read; the products station looks a bar code up.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "kx/testing/day/steps.h"
#include "kx/testing/module_host.h"

namespace kx::testing::day {

class ReaderStation {
 public:
  ReaderStation(const std::string& modulePath, std::string classKey)
      : host_(modulePath), classKey_(std::move(classKey)) {}
  // Disables and closes the reader when still open, then DM_CLOSE, DM_FREE.
  ~ReaderStation();
  ReaderStation(const ReaderStation&) = delete;
  ReaderStation& operator=(const ReaderStation&) = delete;

  // DM_LOAD, DM_OPEN, DrvLEITORA_Abre and DrvLEITORA_Habilita.
  Outcome start();
  // DrvLEITORA_LeCodigo every `pollMs` until a code comes, at most `polls`
  // times. Passes with the code in `code`.
  Outcome read(std::string* code, int polls = 100, std::uint32_t pollMs = 100);
  // DrvLEITORA_Habilita off, DrvLEITORA_Fecha.
  Outcome stop();

 private:
  ModuleHost host_;
  std::string classKey_;
  bool started_ = false;
  bool open_ = false;
};

}  // namespace kx::testing::day
