// convdata.d32: payroll-deduction agreements (companies, employees, operator
// messages), the voucher the employee signs, and the pharmacy-benefit sales
// of the e-Pharma service.
#include <algorithm>
#include <cstring>
#include <memory>

#include "config_dialogs.h"
#include "convdata_frame.h"
#include "convdata_records.h"
#include "epharma_client.h"
#include "kx/kxaux/time.h"
#include "kx/module_entry.h"
#include "kx/platform/clock.h"
#include "kx/storeaccess/trace.h"
#include "line_buffer.h"
#include "settings.h"
#include "vidalink_client.h"
#include "voucher.h"

namespace kx::data {
namespace {

using kx::module::pointerParam;

void traceTables(const char* tag, const char* text) { kx::module::writeTraceLine(tag, text); }

// Routes each message in a fixed order: first to the frame, then to the agreement cases, last to
// the benefit services behind the busy_ guard. Voucher, selection and clients are kept here
// between messages, so a sale can spread over many calls.
class ConvData final : public kx::module::Module {
 public:
  ConvData() : Module("convdata") {
    env_.traceTag = tag();
    env_.trace = traceTables;
    StoreSetTrace(tag(), kx::module::writeTraceLine);
    // The folder is looked up at each call and not captured now, so a client sees the one in force
    // at that time.
    pbmHost_.firstDataFolder = [this] { return std::string(frame_.folders().first); };
    pbmHost_.pause = [this](std::uint32_t ms) { pause(ms); };
  }

 protected:
  std::int32_t onLoad(std::uint32_t) override {
    settings_.load();
    return 1;
  }
  std::int32_t onFree(std::uint32_t) override {
    frame_.destroyAll();
    // The module may stay loaded after its last free (the store layer pins
    // code whose locations a front-end context still holds): the next load
    // starts with no selection and clients made from its own settings.
    epharma_.reset();
    vidalink_.reset();
    selection_ = 0;
    checkoutNumber_ = 0;
    voucher_.clear();
    return 1;
  }
  std::int32_t onConfigure(std::uint32_t, DRVPARAM parent) override {
    return static_cast<std::int32_t>(runConfigDialog(settings_, kx::module::ownerWindow(parent)));
  }
  std::int32_t onInstall(std::uint32_t) override {
    settings_.save();
    return 1;
  }
  std::optional<std::int32_t> onMessage(const kx::module::Message& m) override {
    // A value means the frame has dealt with the message; an empty result passes it on to the
    // cases below.
    if (auto result = frame_.serve(m.message, m.p1, m.p2)) return result;
    switch (m.message) {
      case DrvCONVENIO_Capacidades:
        capabilities(pointerParam<REGCAPACIDADES>(m.p1));
        return 0;
      case DrvCONVENIO_ConsultaFuncionario:
        return frame_.lookUpEmployee(pointerParam<REQDADOS>(m.p1), pointerParam<char>(m.p2));
      case DrvCONVENIO_Reservado134:
      case DrvCONVENIO_Reservado137:
        return 0;
      case DrvCONVENIO_MontaComprovante:
        // A null block builds nothing and leaves the last voucher in the buffer.
        if (auto* request = pointerParam<REGCOMPROVANTE>(m.p1)) buildVoucher(*request, voucher_);
        return 0;
      case DrvCONVENIO_LeLinha:
        // Zero in p1 starts again at the first line; any other value goes on with the next, until
        // -11 reports the end. The buffer in p2 needs kLineRoom bytes.
        if (m.p1 == 0) voucher_.rewind();
        return voucher_.next(pointerParam<char>(m.p2), PbmClient::kLineRoom) ? 0 : -11;
      case DrvCONVENIO_NumeroPDV:
        if (auto* block = pointerParam<REGNUMEROPDV>(m.p1)) checkoutNumber_ = block->NumeroPDV;
        return 0;
      default:
        break;
    }
    if (m.message >= DrvCONVENIO_PBMAtiva && m.message <= DrvCONVENIO_PBMFuncao1020) {
      // The waits of an exchange call the host, which may call back in: a
      // second exchange inside the first would mix their files.
      if (busy_) return m.message == DrvCONVENIO_PBMAtiva ? 0 : -1;
      busy_ = true;
      // pbm returns from many places; calling it here keeps the clearing of busy_ in one spot that
      // all of them reach.
      const std::int32_t result = pbm(m);
      busy_ = false;
      return result;
    }
    return std::nullopt;
  }

 private:
  // Sleeps in slices of at most 500 ms and gives the host a turn before each: 1200 becomes 500,
  // 500 and 200. Zero returns at once.
  void pause(std::uint32_t milliseconds) {
    while (milliseconds > 0) {
      // When the idle call reports false, the module yields by itself instead.
      if (!callIdle()) {
        std::uint32_t noDeadline = 0;
        KXAUX_Yield(&noDeadline, 0);
      }
      const std::uint32_t slice = std::min<std::uint32_t>(milliseconds, 500);
      kx::platform::sleepMs(slice);
      milliseconds -= slice;
    }
  }

  void capabilities(REGCAPACIDADES* out) {
    if (out == nullptr) return;
    std::memset(out, 0, sizeof *out);
    // With both services on the result is 0x400483, with VidaLink alone 0x400083, with e-Pharma
    // alone 0x483. The bits 0x400 and 0x400000 equal the PBM_ constants, and 0x80 is set for
    // either service.
    out->Flags = settings_.usaVidaLink ? 0x400083u : 3u;
    if (settings_.usaEPharma) out->Flags |= 0x480u;
    out->Selecao = selection_;
  }

  std::int32_t select(std::uint32_t wanted) {
    // Cleared first, so a refused choice also drops the former one. When both services are wanted
    // and enabled, e-Pharma wins.
    selection_ = 0;
    if (settings_.usaEPharma && (wanted & PBM_EPHARMA) != 0) {
      selection_ = PBM_EPHARMA;
    } else if (settings_.usaVidaLink && (wanted & PBM_VIDALINK) != 0) {
      selection_ = PBM_VIDALINK;
    }
    return selection_ != 0 ? 0 : -1;
  }

  // Makes a client at its first use and keeps it until onFree, so its items and coupon last from
  // one message to the next.
  PbmClient* client(std::uint32_t service) {
    if (service == PBM_EPHARMA) {
      if (!epharma_) epharma_ = std::make_unique<EPharmaClient>(pbmHost_, settings_, program_);
      return epharma_.get();
    }
    // If make yields no client the pointer stays null: the caller answers -1, and the next message
    // tries again.
    if (!vidalink_) vidalink_ = VidaLinkClient::make(pbmHost_, settings_, checkoutNumber_);
    return vidalink_.get();
  }

  std::int32_t pbm(const kx::module::Message& m) {
    switch (m.message) {
      case DrvCONVENIO_PBMSeleciona:
        return select(static_cast<std::uint32_t>(m.p1));
      case DrvCONVENIO_PBMFuncao1020: {
        if (!settings_.usaEPharma) return 0;
        // The cast holds because client returns epharma_ for this service and nothing else.
        auto* ep = static_cast<EPharmaClient*>(client(PBM_EPHARMA));
        return ep != nullptr ? ep->function1020() : -1;
      }
      default:
        break;
    }
    // Without a selection VidaLink is assumed, and the choice is stored, so capabilities reports
    // it from then on.
    if (selection_ == 0) selection_ = PBM_VIDALINK;
    const bool on = selection_ == PBM_EPHARMA ? settings_.usaEPharma : settings_.usaVidaLink;
    // A service switched off answers 0 to all the messages below, not an error; for PBMAtiva this
    // reads as not active.
    if (!on) return 0;
    PbmClient* service = client(selection_);
    if (service == nullptr) return -1;
    auto* request = pointerParam<REQPBM>(m.p1);
    switch (m.message) {
      case DrvCONVENIO_PBMAtiva:
        return service->activate();
      case DrvCONVENIO_PBMReservado14C:
        return 0;
      case DrvCONVENIO_PBMReservado150:
        return -1;
      case DrvCONVENIO_PBMAutoriza:
        return request != nullptr ? service->authorize(*request) : -1;
      case DrvCONVENIO_PBMConsultaItem:
        return request != nullptr ? service->queryItem(*request) : -1;
      case DrvCONVENIO_PBMIncluiItem:
        return request != nullptr ? service->includeItem(*request) : -1;
      case DrvCONVENIO_PBMRetiraItem:
        return request != nullptr ? service->removeItem(*request) : -1;
      case DrvCONVENIO_PBMFinaliza:
        // A non-zero p1 abandons the sale; zero closes it, with the block for the authorization
        // number in p2.
        if (m.p1 != 0) {
          service->drop();
          return 0;
        }
        return service->close(pointerParam<REQPBM>(m.p2));
      case DrvCONVENIO_PBMLeCupom:
        return service->readCoupon(static_cast<std::uint32_t>(m.p1), pointerParam<REQPBM>(m.p2));
      case DrvCONVENIO_PBMErroLiteral:
        service->errorText(pointerParam<char>(m.p1));
        return 0;
      case DrvCONVENIO_PBMNumItens:
        if (auto* out = pointerParam<std::int32_t>(m.p1)) {
          *out = service->soldQuantity();
          return 0;
        }
        return -1;
      case DrvCONVENIO_PBMTotal:
        if (auto* out = pointerParam<double>(m.p1)) {
          *out = service->total();
          return 0;
        }
        return -1;
      default:
        return -1;
    }
  }

  TableEnv env_;
  ConvSettings settings_;
  // Must stay after env_, to which it keeps a reference.
  ConvFrame frame_{env_};
  LineBuffer voucher_;
  std::int32_t checkoutNumber_ = 0;
  std::uint32_t selection_ = 0;
  bool busy_ = false;
  PbmHost pbmHost_;
  // Kept outside the client and not reset in onFree: a client made after a reload still knows that
  // the program was started and does not launch it again. Declared before the clients, as are
  // pbmHost_ and settings_, so it is destroyed after them.
  EPharmaProgram program_;
  std::unique_ptr<EPharmaClient> epharma_;
  std::unique_ptr<VidaLinkClient> vidalink_;
};

}  // namespace
}  // namespace kx::data

KX_MODULE_ENTRY(kx::data::ConvData)
