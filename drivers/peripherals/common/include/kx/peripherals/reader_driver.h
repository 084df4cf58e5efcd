// What the CMC-7 and bar-code reader drivers share: the port and its
// openings, the enable value and the queue of reads, and the messages that
// work on them. A driver adds how its port is polled and, where it answers
// them otherwise, DrvLEITORA_Consulta and DrvLEITORA_Le.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "kx/module_entry.h"
#include "kx/peripherals/configured_driver.h"
#include "kx/peripherals/leitora.h"
#include "kx/peripherals/read_ring.h"
#include "kx/peripherals/shared_port.h"

namespace kx::peripherals {

template <std::size_t Width>
class ReaderDriver : public ConfiguredDriver {
 public:
  using Ring = ReadRing<Width>;

 protected:
  ReaderDriver(const char* tag, std::uint32_t inQueue, std::uint32_t outQueue)
      : ConfiguredDriver(tag), inQueue_(inQueue), outQueue_(outQueue) {}

  std::optional<std::int32_t> onMessage(const module::Message& m) override {
    switch (m.message) {
      case DrvLEITORA_Abre:
        return Abre();
      case DrvLEITORA_Fecha:
        return Fecha();
      case DrvLEITORA_Habilita:
        return Habilita(m.p1);
      case DrvLEITORA_Consulta:
        return Consulta(module::pointerParam<std::int32_t>(m.p1));
      case DrvLEITORA_Le:
        return Le();
      case DrvLEITORA_Limpa:
        return Limpa();
      case DrvLEITORA_LeCodigo:
        return LeCodigo(m.p1, module::pointerParam<char>(m.p2));
      default:
        return 0;
    }
  }

  // The settings the port is opened with.
  virtual std::string commString() const = 0;
  // Takes everything that has arrived into the queue.
  virtual void poll() = 0;
  // Forgets a read still being received (enable, disable, Limpa).
  virtual void dropPartial() {}
  // By default both answer 0 and write nothing.
  virtual std::int32_t Consulta(std::int32_t* /*out*/) { return 0; }
  virtual std::int32_t Le() { return 0; }

  std::int32_t Abre() {
    if (port_.join()) return 0;
    if (!ring_) {
      try {
        ring_ = std::make_unique<Ring>();
      } catch (const std::bad_alloc&) {
        return DRVRET_NAOPRONTO;
      }
    }
    if (!port_.openFresh(commString(), inQueue_, outQueue_, *this)) {
      ring_.reset();
      return DRVRET_NAOPRONTO;
    }
    return 0;
  }
  std::int32_t Fecha() {
    if (port_.release()) ring_.reset();
    return 0;
  }
  // The enable value is kept and answered in every state; the queue and the
  // port are emptied only where they exist.
  std::int32_t Habilita(DRVPARAM value) {
    const std::uint32_t before = enable_;
    enable_ = static_cast<std::uint32_t>(value);
    emptyAll();
    return static_cast<std::int32_t>(before);
  }
  std::int32_t Limpa() {
    emptyAll();
    return 0;
  }
  // size <= 0 copies nothing and leaves the read queued, as a peek does.
  std::int32_t LeCodigo(DRVPARAM size, char* buffer) {
    if (enable_ == 0 || !ring_) return LEITORA_SEMDADOS;
    poll();
    if (ring_->empty()) return LEITORA_SEMDADOS;
    const std::string_view read = ring_->front();
    const auto length = static_cast<std::int32_t>(read.size());
    const auto room = static_cast<std::int32_t>(size);
    if (buffer == nullptr || room <= 0) return length;
    const std::int32_t n = length < room ? length : room;
    std::memcpy(buffer, read.data(), static_cast<std::size_t>(n));
    if (length < room) buffer[length] = '\0';
    ring_->pop();
    return length;
  }

  std::int32_t port() const { return port_.handle(); }
  // Puts one read into the queue (dropped when full).
  void keep(std::string_view text) {
    if (ring_) ring_->put(text);
  }

 private:
  void emptyAll() {
    if (ring_) ring_->clear();
    port_.purge();
    dropPartial();
  }

  std::uint32_t inQueue_;
  std::uint32_t outQueue_;
  SharedPort port_;
  std::uint32_t enable_ = 0;
  std::unique_ptr<Ring> ring_;
};

}  // namespace kx::peripherals
