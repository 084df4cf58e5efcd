#include "kx/platform/dialog_memory.h"

#include <algorithm>

#include "case_blind.h"
#include "copy_terminated.h"

namespace kx::platform {
namespace {

bool takesItems(ControlKind kind) {
  return kind == ControlKind::kComboBox || kind == ControlKind::kListBox;
}

bool isButtonKind(ControlKind kind) {
  return kind == ControlKind::kButton || kind == ControlKind::kDefaultButton ||
         kind == ControlKind::kCheckBox || kind == ControlKind::kRadioButton;
}

}  // namespace

MemoryDialog::MemoryDialog(const DialogTemplate& dialogTemplate, DialogHandler& handler,
                           MemoryDialogHost& host)
    : template_(dialogTemplate),
      handler_(handler),
      host_(host),
      title_(dialogTemplate.title != nullptr ? dialogTemplate.title : "") {
  controls_.reserve(dialogTemplate.controlCount);
  for (std::size_t i = 0; i < dialogTemplate.controlCount; ++i) {
    const DialogControl& t = dialogTemplate.controls[i];
    MemoryControl c;
    c.id = t.id;
    c.kind = t.kind;
    c.style = t.style;
    if (t.text != nullptr && !takesItems(t.kind)) c.text = t.text;
    c.enabled = (t.style & kCtlDisabled) == 0;
    c.visible = (t.style & kCtlHidden) == 0;
    if (focus_ == 0 && c.enabled && c.visible && (t.style & kCtlTabStop) != 0) focus_ = t.id;
    controls_.push_back(std::move(c));
  }
}

MemoryControl* MemoryDialog::find(std::int32_t id) {
  return const_cast<MemoryControl*>(control(id));
}

const MemoryControl* MemoryDialog::control(std::int32_t id) const {
  for (const MemoryControl& c : controls_) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

void MemoryDialog::drainPosted() {
  while (!posted_.empty() && !ended_) {
    const std::int32_t id = posted_.front();
    posted_.pop_front();
    ++depth_;
    handler_.onCommand(*this, id, kNotifyClicked);
    --depth_;
  }
}

void MemoryDialog::init() {
  ++depth_;
  handler_.onInit(*this);
  --depth_;
  if (depth_ == 0) drainPosted();
}

void MemoryDialog::command(std::int32_t id, std::int32_t notification) {
  if (ended_) return;
  ++depth_;
  handler_.onCommand(*this, id, notification);
  --depth_;
  if (depth_ == 0) drainPosted();
}

std::string MemoryDialog::usable(const MemoryControl* c, std::int32_t id) const {
  if (c == nullptr) return "no control " + std::to_string(id);
  if (!c->visible) return "control " + std::to_string(id) + " is hidden";
  if (!c->enabled) return "control " + std::to_string(id) + " is disabled";
  if (ended_) return "the dialog has ended";
  return {};
}

std::string MemoryDialog::click(std::int32_t id) {
  MemoryControl* c = find(id);
  if (std::string why = usable(c, id); !why.empty()) return why;
  if (!isButtonKind(c->kind)) return "control " + std::to_string(id) + " is not a button";
  if (c->kind == ControlKind::kCheckBox) c->checked = !c->checked;
  if (c->kind == ControlKind::kRadioButton) {
    // The group runs from the last control that starts one to the next.
    const auto self = static_cast<std::size_t>(c - controls_.data());
    std::size_t first = self;
    while (first > 0 && (controls_[first].style & kCtlGroup) == 0) --first;
    std::size_t last = self + 1;
    while (last < controls_.size() && (controls_[last].style & kCtlGroup) == 0) ++last;
    for (std::size_t i = first; i < last; ++i) {
      if (controls_[i].kind == ControlKind::kRadioButton) controls_[i].checked = (i == self);
    }
  }
  focus_ = id;
  command(id, kNotifyClicked);
  return {};
}

std::string MemoryDialog::type(std::int32_t id, const std::string& text) {
  MemoryControl* c = find(id);
  if (std::string why = usable(c, id); !why.empty()) return why;
  if (c->kind != ControlKind::kEdit) return "control " + std::to_string(id) + " is not an edit";
  if ((c->style & kCtlReadOnly) != 0) return "edit " + std::to_string(id) + " is read-only";
  std::string typed;
  for (char ch : text) {
    if ((c->style & kCtlNumber) != 0 && (ch < '0' || ch > '9')) continue;
    if (c->limit != 0 && typed.size() >= c->limit) break;
    typed.push_back(ch);
  }
  c->text = typed;
  focus_ = id;
  command(id, kNotifyChange);
  return {};
}

std::string MemoryDialog::choose(std::int32_t id, std::int32_t index) {
  MemoryControl* c = find(id);
  if (std::string why = usable(c, id); !why.empty()) return why;
  if (!takesItems(c->kind)) return "control " + std::to_string(id) + " has no items";
  if (index < 0 || index >= static_cast<std::int32_t>(c->items.size())) {
    return "control " + std::to_string(id) + " has no item " + std::to_string(index);
  }
  c->selection = index;
  focus_ = id;
  command(id, kNotifySelChange);
  return {};
}

std::string MemoryDialog::chooseText(std::int32_t id, const std::string& text) {
  const std::int32_t index = findItem(id, text.c_str());
  if (index < 0) return "control " + std::to_string(id) + " has no item \"" + text + "\"";
  return choose(id, index);
}

std::uint32_t MemoryDialog::getText(std::int32_t id, char* buffer, std::uint32_t size) {
  const MemoryControl* c = find(id);
  if (c == nullptr) return copyTerminated({}, buffer, size);
  if (c->kind == ControlKind::kComboBox) {
    const bool has = c->selection >= 0 && c->selection < static_cast<std::int32_t>(c->items.size());
    return copyTerminated(has ? c->items[static_cast<std::size_t>(c->selection)] : std::string(),
                          buffer, size);
  }
  return copyTerminated(c->text, buffer, size);
}

void MemoryDialogHost::textShown(MemoryDialog&, std::int32_t, const std::string&) {}

void MemoryDialog::setText(std::int32_t id, const char* text) {
  if (MemoryControl* c = find(id)) {
    c->text = text != nullptr ? text : "";
    host_.textShown(*this, id, c->text);
  }
}

void MemoryDialog::setTitle(const char* text) { title_ = text != nullptr ? text : ""; }

bool MemoryDialog::isChecked(std::int32_t id) {
  const MemoryControl* c = find(id);
  return c != nullptr && c->checked;
}

void MemoryDialog::setChecked(std::int32_t id, bool checked) {
  if (MemoryControl* c = find(id)) c->checked = checked;
}

std::int32_t MemoryDialog::addItem(std::int32_t id, const char* text) {
  MemoryControl* c = find(id);
  if (c == nullptr || !takesItems(c->kind)) return -1;
  std::string item = text != nullptr ? text : "";
  auto at = c->items.end();
  if ((c->style & kCtlSort) != 0) {
    at = std::find_if(c->items.begin(), c->items.end(),
                      [&](const std::string& other) { return compareCaseBlind(item, other) < 0; });
  }
  const auto index = static_cast<std::int32_t>(at - c->items.begin());
  c->items.insert(at, std::move(item));
  if (c->selection >= index) ++c->selection;
  return index;
}

void MemoryDialog::clearItems(std::int32_t id) {
  if (MemoryControl* c = find(id)) {
    c->items.clear();
    c->selection = -1;
  }
}

std::int32_t MemoryDialog::itemCount(std::int32_t id) {
  const MemoryControl* c = find(id);
  return c != nullptr && takesItems(c->kind) ? static_cast<std::int32_t>(c->items.size()) : -1;
}

std::uint32_t MemoryDialog::itemText(std::int32_t id, std::int32_t index, char* buffer,
                                     std::uint32_t size) {
  const MemoryControl* c = find(id);
  if (c == nullptr || index < 0 || index >= static_cast<std::int32_t>(c->items.size())) {
    return copyTerminated({}, buffer, size);
  }
  return copyTerminated(c->items[static_cast<std::size_t>(index)], buffer, size);
}

std::int32_t MemoryDialog::selection(std::int32_t id) {
  const MemoryControl* c = find(id);
  return c != nullptr ? c->selection : -1;
}

void MemoryDialog::select(std::int32_t id, std::int32_t index) {
  MemoryControl* c = find(id);
  if (c == nullptr) return;
  const bool valid = index >= 0 && index < static_cast<std::int32_t>(c->items.size());
  c->selection = valid ? index : -1;
}

void MemoryDialog::setTabStops(std::int32_t id, const std::int32_t* stops, std::int32_t count) {
  MemoryControl* c = find(id);
  if (c == nullptr) return;
  c->tabStops.assign(stops, stops + std::max(count, 0));
}

void MemoryDialog::limitText(std::int32_t id, std::uint32_t characters) {
  if (MemoryControl* c = find(id)) c->limit = characters;
}

void MemoryDialog::enable(std::int32_t id, bool enabled) {
  if (MemoryControl* c = find(id)) c->enabled = enabled;
}

bool MemoryDialog::isEnabled(std::int32_t id) {
  const MemoryControl* c = find(id);
  return c != nullptr && c->enabled;
}

void MemoryDialog::show(std::int32_t id, bool visible) {
  if (MemoryControl* c = find(id)) c->visible = visible;
}

bool MemoryDialog::isVisible(std::int32_t id) {
  const MemoryControl* c = find(id);
  return c != nullptr && c->visible;
}

void MemoryDialog::setFocus(std::int32_t id) {
  if (find(id) != nullptr) focus_ = id;
}

void MemoryDialog::setBusy(bool busy) { busy_ = busy; }

void MemoryDialog::postCommand(std::int32_t id) { posted_.push_back(id); }

void MemoryDialog::end(std::intptr_t result) {
  if (ended_) return;
  ended_ = true;
  result_ = result;
  posted_.clear();
}

std::int32_t MemoryDialog::messageBox(const char* text, const char* caption, std::uint32_t flags) {
  return host_.messageBox(*this, text, caption, flags);
}

std::intptr_t MemoryDialog::runChild(const DialogTemplate& child, DialogHandler& handler) {
  return host_.runChild(*this, child, handler);
}

std::int32_t headlessMessageBoxAnswer(std::uint32_t flags) {
  switch (flags & 0x0F) {
    case kMbOkCancel:
      return kIdCancel;
    case kMbYesNo:
      return kIdNo;
    default:
      return kIdOk;
  }
}

}  // namespace kx::platform
