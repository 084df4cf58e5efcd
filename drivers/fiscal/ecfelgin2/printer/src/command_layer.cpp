/*
 * Turns register reads, payment method setup and free text into named commands sent through
 * protocol_. A read goes through exec, which refills the parameter list and leaves the answer in
 * the protocol's reply, so the value must be taken before the next command replaces it. Text
 * passes through two buffers: AppendLine gathers characters in pending_, finishLine makes them one
 * line of block_, and FlushText sends the block. FlushText must follow the last line, because a
 * block that is not full is not sent by itself.
 */
#include "kx/ecfelgin2/command_layer.h"

#include <algorithm>

#include "kx/fiscal/messages.h"

namespace kx::ecfelgin2 {
namespace {

constexpr std::int32_t kMethodNotDefined = 8014;
constexpr std::size_t kLineWidth = 48;

bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds ASCII letters only; an accented byte must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool CommandLayer::exec(std::string_view command, std::string_view nameParam, std::string_view name,
                        std::uint32_t timeoutMs) {
  // The protocol sends whatever the list holds, so pairs left from the command before must go
  // first.
  protocol_.params().clear();
  protocol_.params().AddTextParam(nameParam, name);
  return protocol_.ExecCommand(command, timeoutMs);
}

std::optional<std::int64_t> CommandLayer::readInteger(std::string_view name) {
  // An empty result means the command failed; a reply without the value still reads as 0.
  if (!exec("LeInteiro", "NomeInteiro", name, kReadTimeoutMs)) return std::nullopt;
  return protocol_.reply().GetIntParam("ValorInteiro");
}

std::optional<bool> CommandLayer::readFlag(std::string_view name) {
  if (!exec("LeIndicador", "NomeIndicador", name, kReadTimeoutMs)) return std::nullopt;
  return protocol_.reply().GetIntParam("ValorNumericoIndicador") == 1;
}

std::optional<double> CommandLayer::readMoney(std::string_view name) {
  if (!exec("LeMoeda", "NomeDadoMonetario", name, kReadTimeoutMs)) return std::nullopt;
  return protocol_.reply().GetMoneyParam("ValorMoeda");
}

std::optional<std::string> CommandLayer::readText(std::string_view name, std::size_t max) {
  if (!exec("LeTexto", "NomeTexto", name, kReadTimeoutMs)) return std::nullopt;
  return protocol_.reply().GetTextParam("ValorTexto", max);
}

bool CommandLayer::readDate(std::string_view name, REGDATA* date) {
  if (!exec("LeData", "NomeData", name, kReadTimeoutMs)) return false;
  protocol_.reply().GetDateParam("ValorData", date);
  return true;
}

bool CommandLayer::readTime(std::string_view name, REGHORA* time) {
  if (!exec("LeHora", "NomeHora", name, kReadTimeoutMs)) return false;
  protocol_.reply().GetTimeParam("ValorHora", time);
  return true;
}

std::int32_t CommandLayer::ReadState() {
  const std::optional<std::int64_t> bits = readInteger("Indicadores");
  if (!bits) return DRVRET_NAOPRONTO;
  const auto b = static_cast<std::uint32_t>(*bits);
  // The order decides when several bits are set: with both the document and the day bit on, the
  // state is a sale in progress, not merely an open day.
  if ((b & kIndIntervention) != 0) return TERMINAL_INTERVENCAO;
  if ((b & kIndDocumentOpen) != 0) return TERMINAL_VENDAEMANDAMENTO;
  if ((b & kIndDayOpen) != 0) return TERMINAL_ABERTO;
  return TERMINAL_FECHADO;
}

bool CommandLayer::ReadPaymentMethods(bool defineCash) {
  cashMethod_ = kNoCashMethod;
  std::int32_t freeMethod = -1;
  bool cleared = false;
  for (std::int32_t i = 0; i < 10; ++i) {
    protocol_.params().clear();
    protocol_.params().AddIntParam("CodMeioPagamentoProgram", i);
    if (!protocol_.ExecCommand("LeMeioPagamento", kMethodTimeoutMs)) {
      // This code marks an unused slot and the scan goes on; another error ends it, leaving the
      // table partly read.
      if (protocol_.lastError() != kMethodNotDefined) return false;
      if (freeMethod < 0) freeMethod = i;
      continue;
    }
    // The old flags stay until a first method answers, so a failure before that does not wipe
    // them.
    if (!cleared) {
      linked_.fill(false);
      cleared = true;
    }
    const bool linked = protocol_.reply().GetFlagParam("PermiteVinculado");
    linked_[static_cast<std::size_t>(i)] = linked;
    // A method named Dinheiro that does not permit linking is not taken as cash.
    if (linked && sameText(protocol_.reply().GetTextParam("NomeMeioPagamento", 39), "Dinheiro"))
      cashMethod_ = i;
  }
  // With slots 0 and 2 defined and neither of them cash, slot 1 is the first free one and becomes
  // Dinheiro. The table is then read again with defineCash false, so the recursion ends after one
  // more pass.
  if (defineCash && cashMethod_ == kNoCashMethod && freeMethod >= 0) {
    protocol_.params().clear();
    protocol_.params().AddIntParam("CodMeioPagamentoProgram", freeMethod);
    protocol_.params().AddTextParam("NomeMeioPagamento", "Dinheiro");
    protocol_.params().AddFlagParam("PermiteVinculado", true);
    if (!protocol_.ExecCommand("DefineMeioPagamento", kMethodTimeoutMs)) return false;
    return ReadPaymentMethods(false);
  }
  // An undefined method is an answer here, not an error to show.
  protocol_.clearLastError();
  return true;
}

bool CommandLayer::finishLine() {
  // Starting from blanks gives an empty pending line one character to keep when the trailing
  // blanks are dropped.
  std::string line(kLineWidth, ' ');
  line.replace(0, std::min(pending_.size(), kLineWidth), pending_.substr(0, kLineWidth));
  while (line.size() > 1 && line.back() == ' ') line.pop_back();
  line = kx::fiscal::FoldAccents(kx::fiscal::MaskTotal(line, kx::fiscal::Backslash::kSlash));
  // Added after the masking, which writes a backslash as '/' and would spoil this two-character
  // line end.
  line += "\\n";
  pending_.clear();
  // The full block goes out before the new line is stored: nine lines of 50 characters make 450,
  // and a tenth starts the next block. If that send fails, the new line is dropped too.
  if (block_.size() + line.size() > kBlockMax && !FlushText()) return false;
  block_ += line;
  return true;
}

bool CommandLayer::AppendLine(std::uint32_t flags, const char* text) {
  if (text != nullptr) {
    const std::string_view t(text);
    // This cannot wrap below zero, because a pending line that reaches kPendingMax is finished and
    // emptied in the same call. With 60 characters waiting and 60 more coming, 39 are taken and
    // the other 21 are lost.
    const std::size_t room = kPendingMax - pending_.size();
    pending_.append(t.substr(0, room));
    if (pending_.size() >= kPendingMax) flags |= IMP_FIMLINHA;
  }
  if ((flags & IMP_FIMLINHA) == 0) return true;
  return finishLine();
}

bool CommandLayer::FeedLines(std::int32_t count) {
  bool ok = true;
  for (std::int32_t i = 0; i < count; ++i) ok = AppendLine(IMP_FIMLINHA, nullptr);
  return ok;
}

bool CommandLayer::FlushText() {
  if (block_.empty()) return true;
  protocol_.params().clear();
  protocol_.params().AddTextParam("TextoLivre", block_);
  // The list already holds its own copy. Emptying the block before the send means a failed text is
  // not printed again by the next flush.
  block_.clear();
  return protocol_.ExecCommand("ImprimeTexto", kReadTimeoutMs);
}

std::int32_t CommandLayer::printLine(const char* text, std::uint32_t flags) {
  return AppendLine(flags, text) ? 0 : DRVRET_ERRO;
}

}  // namespace kx::ecfelgin2
