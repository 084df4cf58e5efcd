// The e-Pharma client: each request is handed to the outside e-Pharma
// program as the file EPArquivoTX, which it takes, and its answer comes
// back as EPArquivoRX.
#pragma once
#include <string>
#include <vector>

#include "exchange_files.h"
#include "kx/platform/process.h"
#include "pbm_client.h"
#include "settings.h"

namespace kx::data {

// The e-Pharma program is started once per process.
struct EPharmaProgram {
  bool started = false;
  kx::platform::Process process;
};

class EPharmaClient final : public PbmClient {
 public:
  EPharmaClient(const PbmHost& host, const ConvSettings& settings, EPharmaProgram& program);

  std::int32_t activate() override;
  std::int32_t authorize(REQPBM& request) override;
  std::int32_t close(REQPBM* out) override;
  void drop() override;
  std::int32_t function1020();

 protected:
  double priceOf(const PbmItem& item) const override { return item.values[2]; }
  double amountOf(const PbmItem& item) const override { return item.values[2] - item.values[1]; }
  bool addsAmount(double) const override { return true; }
  const char* copyName() const override { return "CONVEP.TMP"; }
  void writeErrorLine(const char* line) override;

 private:
  // One request and its answer: true when an answer came and was OK.
  bool exchange(int function, const std::string& text, std::uint32_t timeOut);
  bool send(const std::string& request);
  bool waitForAnswer(std::uint32_t timeOut);
  // False when the bytes are not the answer to the last request.
  bool takeAnswer(const std::string& bytes);

  std::string tx_;
  std::string rx_;
  std::string command_;
  std::uint32_t timeOut_;
  std::string localRequest_;  // "ep.tmp" in the system's temporary folder
  EPharmaProgram& program_;
  AnswerWatch watch_;
  std::vector<std::string> lines_;  // the last answer
  std::string card_;
  std::int32_t valueA_ = 0;
  std::int32_t valueB_ = 0;
  std::int32_t number_ = 0;
  std::string authorization_;
};

}  // namespace kx::data
