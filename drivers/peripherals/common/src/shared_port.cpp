#include "kx/peripherals/shared_port.h"

#include "kx/kxaux/comm.h"

namespace kx::peripherals {

bool SharedPort::join() {
  if (nesting_ == 0 || !isOpen()) return false;
  ++nesting_;
  return true;
}

bool SharedPort::openFresh(const std::string& commString, std::uint32_t inQueue,
                           std::uint32_t outQueue, module::Module& module) {
  close();
  // The library would refuse the text too; checking it here names the
  // setting in the trace instead of leaving a bare failure.
  DCB parsed{};
  if (KXAUX_BuildCommDCB(commString.c_str(), &parsed) == 0) {
    module.tracef("PortaDeComunicacao invalida: [%.79s]", commString.c_str());
    return false;
  }
  const std::int32_t port = KXAUX_OpenComm(-1, commString.c_str(), nullptr, inQueue, outQueue);
  if (port < 0) {
    module.tracef("Nao abriu %.79s (%d)", commString.c_str(), static_cast<int>(port));
    return false;
  }
  handle_ = port;
  nesting_ = 1;
  return true;
}

bool SharedPort::release() {
  if (!isOpen()) return false;
  if (nesting_ > 1) {
    --nesting_;
    return false;
  }
  close();
  return true;
}

void SharedPort::close() {
  KXAUX_CloseComm(&handle_);
  handle_ = -1;
  nesting_ = 0;
}

void SharedPort::purge() const {
  if (!isOpen()) return;
  KXAUX_FlushComm(handle_, 0);
  KXAUX_FlushComm(handle_, 1);
}

}  // namespace kx::peripherals
