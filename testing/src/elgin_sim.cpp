/*
 * Simulates a fiscal printer at the far end of a serial link, including the ways its line and
 * replies can fail. Bytes from the wire are gathered into frames between braces, checked by
 * length, split into sequence, name and parameters, and run against the coupon, day and register
 * state. The reply is kept before it is sent, because a request with the same sequence number is
 * answered from that copy without running again. Injected faults can swallow a request, replace
 * its result or spoil the delivery of its reply. Timing comes from VirtualClock, so one must be
 * current whenever a dead period is set or checked.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "kx/testing/elgin_simulator.h"
#include "kx/testing/virtual_clock.h"

namespace kx::testing::elgin {
namespace {

constexpr std::uint32_t kReplyMs = 2;
// Bytes past this size are dropped while the frame goes on, so memory stays bounded until the
// closing brace.
constexpr std::size_t kFrameMax = 8192;

std::uint32_t now() { return VirtualClock::current()->now(); }

using Params = std::map<std::string, std::string>;

// name=value pairs; blanks inside quotes belong to the value.
Params splitParams(const std::string& list) {
  // The list A=1 B="x y" gives A as 1 and B as "x y" with its quotes still on; unquote() removes
  // them later. Pieces without an equals sign are skipped, and for a repeated name the last value
  // wins.
  Params params;
  std::string current;
  bool quoted = false;
  const auto finish = [&] {
    const std::size_t eq = current.find('=');
    if (eq != std::string::npos) params[current.substr(0, eq)] = current.substr(eq + 1);
    current.clear();
  };
  for (std::size_t i = 0; i < list.size(); ++i) {
    const char c = list[i];
    // A quote after a backslash belongs to the value and does not open or close it.
    if (c == '"' && (i == 0 || list[i - 1] != '\\')) quoted = !quoted;
    if (c == ' ' && !quoted) {
      finish();
      continue;
    }
    current += c;
  }
  finish();
  return params;
}

// Removes one outer pair of quotes and leaves escapes inside the value as they are.
std::string unquote(const std::string& value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    return value.substr(1, value.size() - 2);
  return value;
}

// Reads a decimal comma, so "12,50" is 12.5. Amounts must come without thousands separators, and
// text that is not a number gives 0.
double moneyOf(const std::string& value) {
  std::string text;
  for (char c : value) text += c == ',' ? '.' : c;
  return std::strtod(text.c_str(), nullptr);
}

// Thousands with '.', decimals with ',', as the printer writes amounts.
std::string moneyText(double value) {
  // Works in whole cents and puts the sign back last. For -1234.5 there are -123450 cents and the
  // digits are "1234"; a dot goes in where three digits remain, giving "-1.234,50". An amount such
  // as -0.05 keeps its sign although its whole part is 0.
  const auto cents = static_cast<long long>(std::llround(value * 100));
  const long long whole = (cents < 0 ? -cents : cents) / 100;
  std::string digits = std::to_string(whole);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) grouped += '.';
    grouped += digits[i];
  }
  char tail[8];
  std::snprintf(tail, sizeof tail, ",%02lld", (cents < 0 ? -cents : cents) % 100);
  return (cents < 0 ? "-" : "") + grouped + tail;
}

struct Result {
  std::int32_t code = 0;
  std::string params;
};

struct Item {
  std::string description;
  double total = 0;
  bool cancelled = false;
};

}  // namespace

// Holds all printer state, so the public class only forwards to it. An open coupon, a non-fiscal
// document and the paying stage are separate flags; the opening commands refuse while a document
// is up, which keeps coupon and nonFiscal from being set together.
struct Simulator::Impl {
  Impl(SerialLink& l, Options o) : link(l), options(std::move(o)) {
    // Only payment methods 0 to 9 are taken over, the same range DefineMeioPagamento accepts.
    for (int i = 0; i < 10; ++i) {
      auto it = options.methods.find(i);
      if (it != options.methods.end()) methods[i] = it->second;
    }
    dayOpen = options.dayOpen;
    integers["COO"] = 100;
    integers["CRZ"] = 10;
    // The callback captures this object's address, so it must be removed from the link before the
    // object goes away.
    link.onWire([this](std::uint8_t b) { onByte(b); });
  }

  SerialLink& link;
  Options options;
  std::string frame;
  bool inFrame = false;
  std::vector<Request> requests;
  std::vector<std::string> journal;
  std::vector<Fault> faults;
  std::map<std::string, unsigned> newCount;
  std::map<std::string, std::int64_t> integers;
  std::map<std::string, double> moneys;
  std::map<int, PaymentMethod> methods;
  std::optional<std::uint32_t> lastSequence;
  std::string lastReply;
  std::uint32_t deadUntil = 0;
  bool dead = false;
  bool paperOut = false;
  bool dayOpen = false;
  bool coupon = false;
  bool nonFiscal = false;
  bool paying = false;
  double paid = 0;
  std::vector<Item> items;

  // Cancelled items stay in the list but do not count. Surcharges and discounts on the subtotal
  // are list entries too, so they are included.
  double couponTotal() const {
    double t = 0;
    for (const Item& i : items)
      if (!i.cancelled) t += i.total;
    return t;
  }

  // Worked out from the current flags on each read, so no command has to keep a stored value in
  // step.
  std::int64_t indicators() const {
    std::int64_t bits = 0;
    if (dayOpen) bits |= 0x40;
    if (coupon || nonFiscal) bits |= 0x400;
    if (options.reductionDue) bits |= 0x80;
    return bits;
  }

  void onByte(std::uint8_t b) {
    // The signed difference keeps the test right when the 32-bit clock wraps: with deadUntil at 5
    // and now at 0xFFFFFFFE it is -7, so the printer is still dead.
    if (dead && static_cast<std::int32_t>(now() - deadUntil) < 0) return;
    dead = false;
    // An opening brace starts afresh even in the middle of a frame, so a cut-off request cannot
    // spoil the next one. Bytes outside a frame are ignored.
    if (b == '{') {
      frame.clear();
      inFrame = true;
      return;
    }
    if (!inFrame) return;
    if (b != '}') {
      if (frame.size() < kFrameMax) frame += static_cast<char>(b);
      return;
    }
    inFrame = false;
    onFrame(frame);
  }

  // Picks the first injected fault that fits the command and whose occurrence has been reached; an
  // empty command fits any name and uses the overall count. With occurrence 2 and times 2 the
  // second and third matching requests are hit, after which the fault is removed.
  std::optional<Fault> takeFault(const std::string& name, bool isNew) {
    if (!isNew) return std::nullopt;
    for (auto it = faults.begin(); it != faults.end(); ++it) {
      if (!it->command.empty() && it->command != name) continue;
      const unsigned n = newCount[it->command.empty() ? std::string() : name];
      if (n < it->occurrence) continue;
      Fault f = *it;
      if (--it->times == 0) faults.erase(it);
      return f;
    }
    return std::nullopt;
  }

  void onFrame(const std::string& body) {
    const std::size_t last = body.rfind(';');
    if (last == std::string::npos) return;
    // The number after the last semicolon must equal the length up to and including that
    // semicolon. In "7;LeData;;10" the part before the number has 10 characters, so it passes. A
    // mismatch gets no reply, as if nothing had arrived.
    if (std::to_string(last + 1) != body.substr(last + 1)) return;  // broken: dropped
    const std::size_t first = body.find(';');
    const std::size_t second = body.find(';', first + 1);
    if (second == std::string::npos || second > last) return;
    Request r;
    r.sequence =
        static_cast<std::uint32_t>(std::strtoul(body.substr(0, first).c_str(), nullptr, 10));
    r.name = body.substr(first + 1, second - first - 1);
    // Parameters may be left out together with their semicolon; the second semicolon is then also
    // the last one.
    r.params = second < last ? body.substr(second + 1, last - second - 1) : std::string();
    r.repeat = lastSequence && *lastSequence == r.sequence;
    requests.push_back(r);
    // A driver that missed a reply asks again with the same number. Resending the stored reply
    // keeps, for example, an item from being sold twice.
    if (r.repeat) {
      send(lastReply, kReplyMs);
      return;
    }
    // Counts by name and, under the empty string, over all names. Repeats have already returned,
    // so faults are placed by new requests only.
    ++newCount[r.name];
    ++newCount[std::string()];
    std::optional<Fault> fault = takeFault(r.name, true);
    // The command is dropped before lastSequence changes, so a retry under the same number after
    // the silence is run as a new request.
    if (fault && fault->kind == FaultKind::kLineDead) {
      dead = true;
      deadUntil = now() + fault->durationMs;
      return;
    }
    // Power loss also discards the open document and its items, while the open day, the counters
    // and the payment methods survive.
    if (fault && fault->kind == FaultKind::kPowerLost) {
      dead = true;
      deadUntil = now() + fault->durationMs;
      if (coupon) journal.push_back("cancelado por queda de energia");
      coupon = nonFiscal = paying = false;
      items.clear();
      return;
    }
    Result result;
    // The command is not run, so the error leaves the coupon and the counters as they were.
    if (fault && fault->kind == FaultKind::kPrinterError) {
      result.code = fault->code;
    } else {
      result = run(r.name, splitParams(r.params));
    }
    lastSequence = r.sequence;
    std::string params = result.params;
    if (result.code != 0) {
      if (!params.empty()) params += ' ';
      params += "Circunstancia=\"" + circumstance(result.code) + "\"";
    }
    if (fault && fault->kind == FaultKind::kSemicolonValue) {
      params += std::string(params.empty() ? "" : " ") + "Extra=\"a;b \\\"c\\\" d;\"";
    }
    if (fault && fault->kind == FaultKind::kOversize) {
      params +=
          std::string(params.empty() ? "" : " ") + "Enchimento=\"" + std::string(4200, 'x') + "\"";
    }
    // Stored before any delivery fault is applied, so a repeat after a lost, cut or altered reply
    // gets it whole. The semicolon and oversize additions are already part of it.
    lastReply = reply(std::to_string(r.sequence), result.code, params);
    if (!fault) {
      // A reduction keeps the printer busy before it answers.
      const bool reduction = r.name == "EmiteReducaoZ" && result.code == 0;
      send(lastReply, reduction ? options.reductionMs : kReplyMs);
      return;
    }
    switch (fault->kind) {
      case FaultKind::kReplyLost:
        return;
      case FaultKind::kWrongSequence:
        // Sends a reply under a foreign number first, then the right one 5 ms later. Sequence 7
        // becomes 207 % 255 + 1 = 208; the result lies in 1 to 255 and differs from any request
        // number in that range.
        send(reply(std::to_string((r.sequence + 200) % 255 + 1), 0, ""), kReplyMs);
        send(lastReply, kReplyMs + 5);
        return;
      case FaultKind::kBadLength: {
        std::string bad = lastReply;
        // Adds a digit before the closing brace, so a stated length of 10 reads as 109.
        bad.insert(bad.size() - 1, "9");
        send(bad, kReplyMs);
        return;
      }
      case FaultKind::kGap:
        send(lastReply.substr(0, lastReply.size() / 2), kReplyMs);
        send(lastReply.substr(lastReply.size() / 2), kReplyMs + fault->durationMs);
        return;
      case FaultKind::kJunk:
        // The junk ends in a stray closing brace, so a reader must wait for an opening brace
        // before it trusts the end of a frame.
        send(std::string("\x01\x02junk}") + lastReply, kReplyMs);
        return;
      case FaultKind::kSlow:
        send(lastReply, fault->durationMs);
        return;
      // Reached by faults whose effect is already in the result or the reply text.
      default:
        send(lastReply, kReplyMs);
        return;
    }
  }

  static std::string reply(const std::string& sequence, std::int32_t code,
                           const std::string& params) {
    // The length follows the rule onFrame() checks: sequence 7, code 0 and no parameters give the
    // body "7;0;;", five characters, and so "{7;0;;5}".
    const std::string body = sequence + ";" + std::to_string(code) + ";" + params + ";";
    return "{" + body + std::to_string(body.size()) + "}";
  }

  void send(const std::string& text, std::uint32_t delay) { link.send(bytesOf(text), delay); }

  static std::string circumstance(std::int32_t code) {
    switch (code) {
      case 7003:
        return "Impressora está sem papel para imprimir.";
      case 7004:
        return "Faltou papel durante a impressão do comando.";
      case 8000:
        return "Comando fora de seqüência.";
      case 8005:
        return "Alíquota não carregada.";
      case 8014:
        return "Meio de Pagamento não definido.";
      case 11001:
        return "Erro de sintaxe na lista de parâmetros.";
      case 11006:
        return "Não existe o comando no protocolo.";
      case 15009:
        return "Falta reducao Z.";
      default:
        return "Erro " + std::to_string(code);
    }
  }

  Result readRegister(const std::string& kind, const Params& p) {
    const auto param = [&p](const char* name) {
      auto it = p.find(name);
      return it == p.end() ? std::string() : unquote(it->second);
    };
    if (kind == "LeInteiro") {
      const std::string name = param("NomeInteiro");
      std::int64_t value = 0;
      // The computed names are tested before the integers map, so a value stored under one of them
      // with setInteger() does not show here. An unknown name is a syntax error, whereas
      // LeIndicador answers 0.
      if (name == "Indicadores")
        value = indicators();
      else if (name == "EstadoGeralECF")
        value = paperOut ? 0x8000 : 0;
      else if (name == "EstadoFiscal")
        value = coupon ? 0x02 : nonFiscal ? 0x20 : 0;
      else if (auto it = integers.find(name); it != integers.end())
        value = it->second;
      else
        return {11001, {}};
      return {0, "ValorInteiro=" + std::to_string(value)};
    }
    if (kind == "LeIndicador") {
      auto it = integers.find(param("NomeIndicador"));
      return {0, "ValorNumericoIndicador=" + std::to_string(it == integers.end() ? 0 : it->second)};
    }
    if (kind == "LeMoeda") {
      const std::string name = param("NomeDadoMonetario");
      // Reading an amount that was never set adds it to moneys with the value 0.
      const double value = name == "TotalDocLiquido" ? couponTotal() : moneys[name];
      return {0, "ValorMoeda=" + moneyText(value)};
    }
    if (kind == "LeTexto") {
      const std::string name = param("NomeTexto");
      std::string value = name == "Modelo"           ? options.model
                          : name == "NumeroSerieECF" ? "EL0123456789"
                                                     : "";
      return {0, "ValorTexto=\"" + value + "\""};
    }
    // Date and time are fixed and do not follow the virtual clock.
    if (kind == "LeData") return {0, "ValorData=#17/12/2026#"};
    return {0, "ValorHora=#10:20:30#"};
  }

  Result run(const std::string& name, const Params& p) {
    const auto param = [&p](const char* n) {
      auto it = p.find(n);
      return it == p.end() ? std::string() : unquote(it->second);
    };
    static const std::set<std::string> kRegisterReads = {"LeInteiro", "LeIndicador", "LeMoeda",
                                                         "LeTexto",   "LeData",      "LeHora"};
    // Register, payment method and rate reads come before the paper check, so a driver can still
    // query a printer that is out of paper.
    if (kRegisterReads.count(name) != 0) return readRegister(name, p);
    if (name == "LeMeioPagamento") {
      const int i = std::atoi(param("CodMeioPagamentoProgram").c_str());
      auto it = methods.find(i);
      if (it == methods.end()) return {8014, {}};
      return {0, "NomeMeioPagamento=\"" + it->second.name +
                     "\" PermiteVinculado=" + (it->second.linked ? "Y" : "N")};
    }
    if (name == "DefineMeioPagamento") {
      const int i = std::atoi(param("CodMeioPagamentoProgram").c_str());
      if (i < 0 || i > 9) return {11001, {}};
      methods[i] = {param("NomeMeioPagamento"), param("PermiteVinculado") == "Y"};
      journal.push_back("meio " + std::to_string(i) + " " + methods[i].name);
      return {};
    }
    if (name == "LeAliquota") {
      const int i = std::atoi(param("CodAliquotaProgramavel").c_str());
      if (i < 0 || i >= static_cast<int>(options.rates.size())) return {8005, {}};
      const bool iss = i < static_cast<int>(options.serviceRates.size()) && options.serviceRates[i];
      char text[64];
      // Rates are kept in hundredths of a percent: 1750 is written as "17,50".
      std::snprintf(text, sizeof text, "PercentualAliquota=%u,%02u AliquotaICMS=%c",
                    options.rates[i] / 100, options.rates[i] % 100, iss ? 'N' : 'Y');
      return {0, text};
    }
    if (paperOut && (name.rfind("Emite", 0) == 0 || name == "ImprimeTexto" || name == "VendeItem"))
      return {7003, {}};
    if (name == "ImprimeTexto") {
      journal.push_back("texto " + param("TextoLivre"));
      return {};
    }
    if (name == "AbreCupomFiscal") {
      if (coupon || nonFiscal) return {8000, {}};
      // Stays refused until EmiteReducaoZ clears the flag.
      if (options.reductionDue) return {15009, {}};
      dayOpen = true;
      coupon = true;
      paying = false;
      paid = 0;
      items.clear();
      ++integers["COO"];
      journal.push_back("cupom aberto");
      return {};
    }
    if (name == "VendeItem" || name == "VendaDeItem") {
      if (!coupon || paying) return {8000, {}};
      const double price = moneyOf(param("PrecoUnitario"));
      const double quantity = p.count("Quantidade") != 0 ? moneyOf(param("Quantidade")) : 1.0;
      // The line total is rounded to whole cents at once: 2,50 times 1,333 is 3.3325 and is kept
      // as 3.33.
      items.push_back({param("NomeProduto"), std::round(price * quantity * 100) / 100});
      journal.push_back("item " + std::to_string(items.size()) + " " + param("NomeProduto"));
      return {0, "NumItem=" + std::to_string(items.size())};
    }
    if (name == "CancelaItemFiscal") {
      // Without a number the last item goes.
      const std::size_t n = p.count("NumItem") != 0
                                ? std::strtoul(param("NumItem").c_str(), nullptr, 10)
                                : items.size();
      if (!coupon || paying || n == 0 || n > items.size() || items[n - 1].cancelled)
        return {8000, {}};
      // The item is marked rather than removed, so the numbers of later items stay valid. Numbers
      // start at 1, and a second cancellation of the same item is refused.
      items[n - 1].cancelled = true;
      journal.push_back("item cancelado " + std::to_string(n));
      return {};
    }
    if (name == "AcresceItemFiscal" || name == "AcresceSubtotal") {
      if (!coupon) return {8000, {}};
      if (param("Cancelar") == "Y") {
        journal.push_back("acrescimo desfeito");
        return {};
      }
      const double value = moneyOf(param("ValorAcrescimo"));
      // The value carries its own sign, so a discount arrives as a negative amount. On an item it
      // changes the last one's total; on the subtotal it becomes an entry of its own and so takes
      // an item number.
      if (name == "AcresceItemFiscal" && !items.empty()) items.back().total += value;
      if (name == "AcresceSubtotal") items.push_back({"acrescimo", value});
      journal.push_back(std::string(value <= 0 ? "desconto " : "acrescimo ") + name);
      return {};
    }
    if (name == "PagaCupom") {
      if (!coupon) return {8000, {}};
      paying = true;
      const int method = std::atoi(param("CodMeioPagamento").c_str());
      if (methods.count(method) == 0) return {8014, {}};
      paid += moneyOf(param("Valor"));
      journal.push_back("pagamento " + std::to_string(method) + " " + param("Valor"));
      return {};
    }
    if (name == "EncerraDocumento") {
      if (coupon) {
        // Half a cent of slack absorbs rounding in sums of doubles. With 10.00 due, 9.99 paid is
        // still refused, since 9.995 is below 10.
        if (paid + 0.005 < couponTotal()) return {8000, {}};
        // The items are left in place, so TotalDocLiquido can still be read after closing, until
        // the list is next cleared.
        moneys["GT"] += couponTotal();
        coupon = paying = false;
        journal.push_back("cupom encerrado");
        return {};
      }
      if (nonFiscal) {
        nonFiscal = false;
        journal.push_back("documento encerrado");
        return {};
      }
      return {8000, {}};
    }
    if (name == "CancelaCupom") {
      coupon = paying = nonFiscal = false;
      items.clear();
      journal.push_back("cupom cancelado");
      return {};
    }
    if (name == "EmiteLeituraX") {
      if (coupon || nonFiscal) return {8000, {}};
      ++integers["COO"];
      dayOpen = true;  // the day's first reading opens it
      journal.push_back("leitura X");
      return {};
    }
    // Closes the day and lifts the block on new coupons. It needs all documents closed, and
    // advances both counters.
    if (name == "EmiteReducaoZ") {
      if (coupon || nonFiscal) return {8000, {}};
      ++integers["COO"];
      ++integers["CRZ"];
      dayOpen = false;
      options.reductionDue = false;
      journal.push_back("reducao Z");
      return {};
    }
    if (name == "AbreGerencial" || name == "AbreCreditoDebito") {
      if (coupon || nonFiscal) return {8000, {}};
      nonFiscal = true;
      ++integers["COO"];
      journal.push_back(name);
      return {};
    }
    // These commands change no state; they are journaled so that a test can see they arrived.
    static const std::set<std::string> kPlain = {
        "AvancaPapel",          "CortaPapel",         "AbreGaveta",
        "IdentificaConsumidor", "ImprimeCheque",      "ExpulsaDocumento",
        "DefineAliquota",       "AcertaHorarioVerao", "EmiteLeituraMF"};
    if (kPlain.count(name) != 0) {
      journal.push_back(name);
      return {};
    }
    return {11006, {}};
  }
};

Simulator::Simulator(SerialLink& link, Options options)
    : impl_(std::make_unique<Impl>(link, std::move(options))) {}
// Detaches the callback before impl_ is destroyed, so later bytes cannot reach a dead object. The
// link must outlive the simulator.
Simulator::~Simulator() { impl_->link.onWire(nullptr); }

void Simulator::inject(const Fault& fault) { impl_->faults.push_back(fault); }
void Simulator::clearFaults() { impl_->faults.clear(); }
void Simulator::setPaperOut(bool out) { impl_->paperOut = out; }
const std::vector<Request>& Simulator::requests() const { return impl_->requests; }
// Leaves out repeats but lists commands that a fault kept from running, since requests are
// recorded before faults apply.
std::vector<std::string> Simulator::commandsRun() const {
  std::vector<std::string> names;
  for (const Request& r : impl_->requests)
    if (!r.repeat) names.push_back(r.name);
  return names;
}
const std::vector<std::string>& Simulator::journal() const { return impl_->journal; }
// Looks the name up without adding it, so asking from a test does not change the state.
std::int64_t Simulator::integer(const std::string& name) const {
  auto it = impl_->integers.find(name);
  return it == impl_->integers.end() ? 0 : it->second;
}
void Simulator::setInteger(const std::string& name, std::int64_t value) {
  impl_->integers[name] = value;
}
double Simulator::money(const std::string& name) const {
  auto it = impl_->moneys.find(name);
  return it == impl_->moneys.end() ? 0 : it->second;
}
bool Simulator::couponOpen() const { return impl_->coupon; }

}  // namespace kx::testing::elgin
