// Checkout scales as device scripts over any SerialLink (the fake port or a
// pseudo-terminal): Filizola (asked with ENQ), Urano (asked with an RTS
// pulse, or EOT in the UDC 30000) and Toledo (sends unasked, or answers ENQ
// in its STX protocol). The load on the plate is a list of readings: each
// answer takes the next one, the last one stays. Faults: a load that swings
// or settles slowly is a list; noise, a stream without terminator, a stall
// mid-frame and over-long frames are planned per answer.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kx/testing/fake_serial.h"
#include "kx/testing/serial_link.h"

namespace kx::testing {

inline constexpr std::uint8_t kEnq = 0x05;
inline constexpr std::uint8_t kEot = 0x04;

// How one answer goes wrong.
enum class ScaleFault {
  kNone,
  kNoise,     // a few random-looking bytes before the frame
  kEndless,   // the frame's start, then its body over and over, never the end
  kStall,     // the frame stops halfway
  kOverlong,  // the frame carries 80 extra blanks before its end
  kSilent,    // no answer at all
};

// What the scales share: the readings, the planned faults, and a check of
// the port's line settings (a scale at other settings hears only garbage).
class ScaleDevice {
 public:
  explicit ScaleDevice(SerialLink& link) : link_(link) {}
  virtual ~ScaleDevice() { link_.onWire(nullptr); }
  ScaleDevice(const ScaleDevice&) = delete;
  ScaleDevice& operator=(const ScaleDevice&) = delete;

  // The readings, in the scale's own notation (see each scale).
  void setReadings(std::vector<std::string> readings);
  void setReading(const std::string& reading) { setReadings({reading}); }
  // The next answers go wrong this way, one fault per answer.
  void planFaults(std::vector<ScaleFault> faults);
  // While this answers false the scale does not understand its requests.
  void setLineCheck(std::function<bool()> check) { lineCheck_ = std::move(check); }
  // Requests the scale understood, and frames it sent.
  unsigned requests() const { return requests_; }
  unsigned answers() const { return answers_; }
  SerialLink& link() { return link_; }

  // Sends the frame of the next reading (with the next planned fault).
  void answer();

 protected:
  // The frame of one reading, from start to end byte.
  virtual Bytes frameOf(const std::string& reading) const = 0;
  bool linesMatch() const { return !lineCheck_ || lineCheck_(); }
  const std::string& currentReading() const { return readings_[next_]; }
  void heard() { ++requests_; }

 private:
  SerialLink& link_;
  std::vector<std::string> readings_{"00000"};
  std::size_t next_ = 0;
  std::vector<ScaleFault> faults_;
  std::size_t nextFault_ = 0;
  std::function<bool()> lineCheck_;
  unsigned requests_ = 0;
  unsigned answers_ = 0;
};

// Filizola: ENQ answered with STX, the reading and ETX. BP-15 readings are
// five characters ("01500", "IIIII", "NNNNN", "SSSSS"); MF-30 readings are
// a blank and the kilograms (" 1.500") or "IIIIII" while moving; the CS line
// sends the same as MF-30 followed by " kg  ".
class FilizolaScale : public ScaleDevice {
 public:
  enum class Model { kBp15 = 1, kMf30 = 2, kCsLine = 3 };
  FilizolaScale(SerialLink& link, Model model);

 protected:
  Bytes frameOf(const std::string& reading) const override;

 private:
  Model model_;
};

// Urano: asked by an RTS pulse (dropped, then raised), it answers "* " and
// the reading ("01500") and LF. The UDC 30000 is asked with EOT and
// answers "xPESO: " and the reading ("01.234") and LF.
class UranoScale : public ScaleDevice {
 public:
  UranoScale(SerialLink& link, bool udc30000);
  ~UranoScale() override;
  // On the fake port: answers every RTS pulse the library makes on `port`
  // (a pseudo-terminal has no modem lines).
  void watchRts(FakeSerialPort& port);

 protected:
  Bytes frameOf(const std::string& reading) const override;

 private:
  bool udc30000_;
  FakeSerialPort* port_ = nullptr;
  bool rtsUp_ = false;
  bool rtsDropped_ = false;
};

// Toledo 9094/2096. Continuous mode: the scale sends frames unasked, SO,
// the reading with a comma ("  1,500"), "kg" and CR, for as long as the
// load stays (call stream() after each change). STX mode: ENQ answered with
// STX, the reading ("01500") and ETX. Plain mode (for IgnoraProtocolo):
// the reading as a line of text ended by CR.
class ToledoScale : public ScaleDevice {
 public:
  enum class Mode { kContinuous, kStx, kPlain };
  ToledoScale(SerialLink& link, Mode mode);

  // Continuous and plain modes: sends the current reading's frame once.
  void sendOnce() { answer(); }
  // Continuous and plain modes: sends the current reading over and over.
  void stream();

 protected:
  Bytes frameOf(const std::string& reading) const override;

 private:
  Mode mode_;
};

}  // namespace kx::testing
