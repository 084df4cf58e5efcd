// Line assembly: the pending line, aligned fields, the recovery from a line
// feed error, and the identification line.
#include <algorithm>
#include <cstdio>

#include "kx/ecfpos4000/command_layer.h"
#include "kx/fiscal/text.h"

namespace kx::ecfpos4000 {
namespace {

constexpr std::size_t kAlignWidth = 40;
constexpr std::size_t kAlignWidthWide = 20;  // a text holding 0x05 (wide print)
constexpr char kWideMark = 0x05;
constexpr std::size_t kLineFeedSplit = 30;
constexpr int kLineFeedError = 100;

}  // namespace

std::string alignedField(std::string_view text, std::uint32_t flags) {
  if ((flags & (IMP_CENTRALIZA | IMP_DIREITA)) == 0) return std::string(text);
  const auto marks = static_cast<std::size_t>(std::count(text.begin(), text.end(), kWideMark));
  const std::size_t width = marks != 0 ? kAlignWidthWide : kAlignWidth;
  const std::size_t length = text.size() - marks;
  const std::size_t room = length < width ? width - length : 0;
  const std::size_t left = (flags & IMP_DIREITA) != 0 ? room : room / 2;
  std::string field(left, ' ');
  field.append(text);
  field.resize(std::max(field.size(), width), ' ');
  field.resize(width);
  return field;
}

std::string lineToPrint(std::string_view pending) {
  std::string line(kLineColumns, ' ');
  std::copy_n(pending.begin(), std::min(pending.size(), kLineColumns), line.begin());
  const std::size_t last = line.find_last_not_of(' ');
  line.resize(last == std::string::npos ? 1 : last + 1);
  return fiscal::MaskTotal(line);
}

ExecResult CommandLayer::feedLines(int count) {
  pending_.clear();
  for (int i = 0; i < count; ++i) {
    const ExecResult result = run(printLineRequest(""), QueueWait::kNo);
    if (result != ExecResult::kDone) return result;
  }
  return ExecResult::kDone;
}

ExecResult CommandLayer::printLine(std::string_view text, std::uint32_t flags) {
  pending_.append(text);
  bool ended = (flags & IMP_FIMLINHA) != 0;
  if (pending_.size() >= kMaxPendingLine) {
    pending_.resize(kMaxPendingLine);
    ended = true;
  }
  if (!ended) return ExecResult::kDone;
  const std::string line = lineToPrint(pending_);
  pending_.clear();
  return run(printLineRequest(line));
}

ExecResult CommandLayer::alignLine(std::string_view text, std::uint32_t flags) {
  const std::string field = alignedField(text, flags);
  const ExecResult result = printLine(field, flags);
  if (result != ExecResult::kFailed || protocol_.lastError() != kLineFeedError) return result;
  protocol_.trace("Erro 100 na linha: [%s]", field.c_str());
  ExecResult retry;
  if (field.size() > kLineFeedSplit) {
    retry = printLine(std::string_view(field).substr(0, kLineFeedSplit), IMP_FIMLINHA);
    if (retry == ExecResult::kDone) {
      retry = printLine(std::string_view(field).substr(kLineFeedSplit), IMP_FIMLINHA);
    }
  } else {
    retry = printLine("", IMP_FIMLINHA);
    if (retry == ExecResult::kDone) retry = printLine(field, IMP_FIMLINHA);
  }
  if (retry == ExecResult::kDone) protocol_.trace("Conseguiu se recuperar do erro 100");
  return retry;
}

std::string CommandLayer::identificationLine(bool supervisor, std::string_view salesperson) const {
  if (!identity_.enabled) return {};
  char store[32];
  std::snprintf(store, sizeof store, "L:%03d ", identity_.store);
  std::string line = store;
  if (!salesperson.empty()) line += " V:" + std::string(salesperson) + " ";
  const std::string& code = supervisor ? identity_.supervisorCode : identity_.operatorCode;
  const std::string& name = supervisor ? identity_.supervisorName : identity_.operatorName;
  line += supervisor ? "Super.:" : "Oper.:";
  line += code + "-" + name.substr(0, name.find(' '));
  return line;
}

}  // namespace kx::ecfpos4000
