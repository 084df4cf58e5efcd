// Putting a copied file in place of a target on the store server. The
// command set has no replace: where the server will not rename over a file,
// the old target steps aside first and comes back when the new one cannot
// take its place. A connection lost between those steps is settled by the
// location's next connect, before anyone can use the files again.
#include <cstdio>
#include <cstring>

#include "server_location.h"

namespace {

// Whether the connection survived the last command (a refusal keeps it).
bool Linked(CKXRF_BASE* location) { return location->Vtbl->IsConnected(location, 1) != 0; }

}  // namespace

std::int32_t ReplaceServerFile(CKXRF_BASE* to, const char* temp, const char* target) {
  // Where the server renames over a file, or there was no old target, one
  // step does it.
  if (to->Vtbl->Rename(to, temp, target)) return 1;
  if (!Linked(to)) {
    ServerNoteUnsettled(to, target, "", temp);
    return 0;
  }
  char aside[300];
  if (to->Vtbl->Exists(to, target) != 1 ||
      std::snprintf(aside, sizeof aside, "%s.$$~", target) >= static_cast<int>(sizeof aside)) {
    // Refused for another reason than an old target.
    if (!to->Vtbl->Delete(to, temp) && !Linked(to)) ServerNoteUnsettled(to, target, "", temp);
    return 0;
  }
  // The target exists, so a file under the aside name is a leftover.
  to->Vtbl->Delete(to, aside);
  ServerNoteUnsettled(to, target, aside, temp);
  if (!to->Vtbl->Rename(to, target, aside)) {
    if (Linked(to)) {
      to->Vtbl->Delete(to, temp);
      ServerForgetUnsettled(to, target);
    }
    return 0;
  }
  if (to->Vtbl->Rename(to, temp, target)) {
    to->Vtbl->Delete(to, aside);
    if (Linked(to)) ServerForgetUnsettled(to, target);
    return 1;
  }
  if (Linked(to) && to->Vtbl->Rename(to, aside, target)) {
    to->Vtbl->Delete(to, temp);
    if (Linked(to)) ServerForgetUnsettled(to, target);
  }
  return 0;
}

namespace kx::store {

void ServerLocation::NoteUnsettled(const char* target, const char* aside, const char* temp) {
  ForgetUnsettled(target);
  unsettled_.push_back(Unsettled{target, aside, temp});
}

void ServerLocation::ForgetUnsettled(const char* target) {
  for (auto it = unsettled_.begin(); it != unsettled_.end(); ++it) {
    if (it->target == target) {
      unsettled_.erase(it);
      return;
    }
  }
}

// The old target goes back where the new one did not arrive; what is left
// of the copy goes. A copy whose target and old file are both gone keeps its
// whole temporary file as the target rather than lose both.
void ServerLocation::SettleCopies() {
  while (!unsettled_.empty() && socket_.IsConnected()) {
    const Unsettled& u = unsettled_.front();
    const char* target = u.target.c_str();
    const bool moved = !u.aside.empty();
    std::int32_t there = moved ? PathCommand(RFCMD_EXISTS, target) : 1;
    if (there == 0 && socket_.IsConnected()) {
      there = TwoPathCommand(RFCMD_RENAME, u.aside.c_str(), target);
      if (there == 0 && socket_.IsConnected())
        there = TwoPathCommand(RFCMD_RENAME, u.temp.c_str(), target);
    }
    if (there == 1) {
      if (moved) PathCommand(RFCMD_DELETE, u.aside.c_str());
      PathCommand(RFCMD_DELETE, u.temp.c_str());
    }
    if (!socket_.IsConnected()) return;
    unsettled_.erase(unsettled_.begin());
  }
}

}  // namespace kx::store

void ServerNoteUnsettled(CKXRF_BASE* location, const char* target, const char* aside,
                         const char* temp) {
  if (location->Vtbl != &kx::store::kServerTable) return;
  static_cast<kx::store::ServerLocation*>(location)->NoteUnsettled(target, aside, temp);
}

void ServerForgetUnsettled(CKXRF_BASE* location, const char* target) {
  if (location->Vtbl != &kx::store::kServerTable) return;
  static_cast<kx::store::ServerLocation*>(location)->ForgetUnsettled(target);
}
