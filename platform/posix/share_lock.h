// Windows share modes between handles and processes, kept in the kernel as
// open-file-description (OFD) locks on bytes far beyond any file's data.
//
// Each handle holds a shared lock on the byte of every fact it stands for:
// "has read access", "has write access", "denies read", "denies write",
// "denies delete" (opened without delete sharing). A new open tests the bytes
// that would conflict with it (F_OFD_GETLK) and takes its own, while holding
// the file's gate: an exclusive flock, so two opens never interleave their
// check and acquisition. flock is used for the gate because an exclusive OFD
// lock needs a handle open for writing, and a reader must pass the gate too.
// The locks vanish with the last descriptor of the open, even when a process
// dies, exactly as handles do.
#pragma once
#include <cstdint>

namespace kx::platform::posix {

class ShareGate {
 public:
  explicit ShareGate(int fd);
  ~ShareGate();
  ShareGate(const ShareGate&) = delete;
  ShareGate& operator=(const ShareGate&) = delete;

 private:
  int fd_;
  bool held_;
};

// With the gate held: false (kErrSharingViolation set) when another handle's
// access or sharing conflicts with `access`/`share`; else records this
// handle's facts on `fd`. An open without read or write access neither checks
// nor records anything, as on Windows.
bool claimShare(int fd, std::uint32_t access, std::uint32_t share);

// With the gate held: true when another handle is open without delete sharing.
bool deleteDenied(int fd);

}  // namespace kx::platform::posix
