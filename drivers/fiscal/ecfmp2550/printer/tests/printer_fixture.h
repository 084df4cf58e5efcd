// The Bematech simulator on fake COM1, a scripted device on fake COM2, and
// the exchange opened through kxaux32, on the virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kx/ecfmp2550/link.h"
#include "kx/kxaux.h"
#include "kx/testing/bematech_simulator.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/virtual_clock.h"

namespace mp2550test {

namespace sim = kx::testing::bematech;
using kx::testing::Bytes;

class LinkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // 0x30 raises CTS (0x10) and DSR (0x20), so line checks pass unless a test lowers them.
    com1.setModemStatus(0x30);
    com2.setModemStatus(0x30);
    port = KXAUX_OpenComm(-1, "COM1:9600,N,8,1", nullptr, 1024, 1024);
    ASSERT_GE(port, 0);
    scripted = KXAUX_OpenComm(-1, "COM2:9600,N,8,1", nullptr, 1024, 1024);
    ASSERT_GE(scripted, 0);
    link.setTraces(true);
    link.attach(port);
    raw.setTraces(true);
    raw.attach(scripted);
  }
  void TearDown() override {
    // The links let go of the ports before the handles are closed.
    link.detach();
    raw.detach();
    KXAUX_CloseComm(&port);
    KXAUX_CloseComm(&scripted);
  }

  kx::ecfmp2550::LinkHooks hooks() {
    kx::ecfmp2550::LinkHooks h;
    // The hook captures this and appends to traces, so the fixture must outlive the links that use
    // it.
    h.trace = [this](const char* line) { traces.emplace_back(line); };
    return h;
  }
  bool traced(const std::string& text) const {
    for (const auto& e : traces) {
      if (e.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The scripted device answers every complete frame with `reply(frame)`.
  void script(std::function<Bytes(const Bytes& frame)> reply) {
    com2.onWire([this, reply = std::move(reply)](std::uint8_t b) {
      rx.push_back(b);
      // Bytes 1 and 2 hold the length, low byte first, without the three leading bytes and the two
      // of the sum: 0x04 0x00 would then give 4 + 3 = 7 bytes in all.
      if (rx.size() >= 3 && rx.size() == static_cast<std::size_t>(rx[1] | rx[2] << 8) + 3u) {
        ++frames;
        const Bytes answer = reply(rx);
        // Emptied before answering, so the next byte starts a new frame.
        rx.clear();
        // An empty reply plays a silent printer, though the frame is still counted.
        if (!answer.empty()) com2.send(answer, 5);
      }
    });
  }

  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com1{1};
  kx::testing::FakeSerialPort com2{2};
  sim::Simulator simulator{com1};
  // Declared before link and raw, so it is built before them and destroyed after them, as their
  // hooks write into it.
  std::vector<std::string> traces;
  kx::ecfmp2550::Link link{hooks()};
  kx::ecfmp2550::Link raw{hooks()};
  Bytes rx;
  // Runs on across calls of script(); a test that counts a second phase sets it back to zero
  // itself.
  int frames = 0;
  std::int32_t port = -1;
  std::int32_t scripted = -1;
};

}  // namespace mp2550test
