// The VidaLink client: each request goes through the checkout's exchange
// folders (pdv-NN\envio and pdv-NN\resposta under VLDirIO), which an outside
// VidaLink process serves.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "arq_protocolo.h"
#include "pbm_client.h"
#include "settings.h"

namespace kx::data {

class VidaLinkClient final : public PbmClient {
 public:
  // Null when the exchange folders cannot be named within their 127
  // characters.
  static std::unique_ptr<VidaLinkClient> make(const PbmHost& host, const ConvSettings& settings,
                                              std::int32_t checkoutNumber);

  std::int32_t activate() override;
  std::int32_t authorize(REQPBM& request) override;
  std::int32_t close(REQPBM* out) override;
  void drop() override;

 protected:
  double priceOf(const PbmItem& item) const override { return item.values[1]; }
  double amountOf(const PbmItem& item) const override {
    return item.values[3] + item.values[4] + item.values[5];
  }
  bool addsAmount(double amount) const override { return amount > 0.001; }
  const char* copyName() const override { return "CONVVL.TMP"; }
  void writeErrorLine(const char* line) override;

 private:
  VidaLinkClient(const PbmHost& host, const ConvSettings& settings);
  bool exchange(int function, const std::string& text, std::uint32_t timeOut);

  ARQ_PROTOCOLO protocol_;
  std::uint32_t timeOut_;
  std::vector<std::string> lines_;
  std::int32_t valueA_ = 0;
  std::int32_t valueB_ = 0;
  std::string authorization_;
  std::string closingAuthorization_;
};

}  // namespace kx::data
