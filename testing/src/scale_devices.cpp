/*
 * Plays scales on a serial link, answering requests from a list of readings and a list of planned
 * faults. The derived classes decide what counts as a request, a byte on the wire or a pulse on
 * RTS, and call heard() and then answer(). That picks the next reading and fault, has the derived
 * frameOf() build the frame, and sends it whole or damaged.
 */
#include "kx/testing/scale_devices.h"

namespace kx::testing {
namespace {

constexpr std::uint8_t kStxByte = 0x02;
constexpr std::uint8_t kEtxByte = 0x03;
constexpr std::uint8_t kSo = 0x0E;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;

Bytes withoutLast(const Bytes& frame) {
  return frame.empty() ? frame : Bytes(frame.begin(), frame.end() - 1);
}

}  // namespace

void ScaleDevice::setReadings(std::vector<std::string> readings) {
  readings_ = std::move(readings);
  // answer() indexes the list unchecked, so it must hold at least one reading.
  if (readings_.empty()) readings_.push_back("00000");
  next_ = 0;
}

void ScaleDevice::planFaults(std::vector<ScaleFault> faults) {
  faults_ = std::move(faults);
  nextFault_ = 0;
}

void ScaleDevice::answer() {
  const std::string& reading = readings_[next_];
  // The last reading repeats: with two in the list the answers carry the first, the second, the
  // second again.
  if (next_ + 1 < readings_.size()) ++next_;
  // One entry is used per answer, in order; kNone entries let answers through before a later
  // fault.
  const ScaleFault fault = nextFault_ < faults_.size() ? faults_[nextFault_++] : ScaleFault::kNone;
  const Bytes frame = frameOf(reading);
  ++answers_;
  switch (fault) {
    case ScaleFault::kNone:
      link_.send(frame);
      break;
    case ScaleFault::kNoise: {
      // Sent apart: the noise, then the frame right after it.
      link_.send(Bytes{0x7F, 0x11, 0x5A});
      link_.send(frame);
      break;
    }
    case ScaleFault::kEndless:
      // The first byte goes once and the middle is handed to sendEndless(); the closing byte is
      // left out, so the frame does not end.
      link_.send(Bytes(frame.begin(), frame.begin() + 1));
      link_.sendEndless(Bytes(frame.begin() + 1, frame.end() - 1));
      break;
    case ScaleFault::kStall:
      link_.send(
          Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(frame.size() / 2)));
      break;
    case ScaleFault::kOverlong: {
      // The padding goes in before the closing byte, so the frame still ends properly: 7 bytes
      // become 87.
      Bytes longer = withoutLast(frame);
      longer.insert(longer.end(), 80, static_cast<std::uint8_t>(' '));
      longer.push_back(frame.back());
      link_.send(longer);
      break;
    }
    case ScaleFault::kSilent:
      // Takes back the count made above; the reading and the fault are used up all the same.
      --answers_;
      break;
  }
}

FilizolaScale::FilizolaScale(SerialLink& link, Model model) : ScaleDevice(link), model_(model) {
  setReading(model == Model::kBp15 ? "00000" : " 0.000");
  link.onWire([this](std::uint8_t b) {
    if (b != kEnq || !linesMatch()) return;
    heard();
    answer();
  });
}

Bytes FilizolaScale::frameOf(const std::string& reading) const {
  Bytes frame{kStxByte};
  frame.insert(frame.end(), reading.begin(), reading.end());
  // " 0.000" becomes STX, the reading, " kg  " and ETX, 13 bytes.
  if (model_ == Model::kCsLine) {
    for (char c : std::string(" kg  ")) frame.push_back(static_cast<std::uint8_t>(c));
  }
  frame.push_back(kEtxByte);
  return frame;
}

UranoScale::UranoScale(SerialLink& link, bool udc30000) : ScaleDevice(link), udc30000_(udc30000) {
  setReading(udc30000 ? "00.000" : "00000");
  link.onWire([this](std::uint8_t b) {
    if (!udc30000_ || b != kEot || !linesMatch()) return;
    heard();
    answer();
  });
}

UranoScale::~UranoScale() {
  // The port's handler captures this object, so it is taken off here; a watched port must outlive
  // the scale.
  if (port_ != nullptr) port_->onLineChange(nullptr);
}

void UranoScale::watchRts(FakeSerialPort& port) {
  port_ = &port;
  rtsUp_ = port.rts();
  rtsDropped_ = false;
  // A pulse is RTS going down from up and coming up again; the open that
  // first raises it asks nothing.
  port.onLineChange([this](const FakeSerialPort::LineChange& change) {
    // Both tests need the old level, so rtsUp_ is updated after them. Up, down, up gives one
    // pulse; down, up from the start gives none, as no drop was seen.
    if (!change.rts && rtsUp_) rtsDropped_ = true;
    const bool pulse = change.rts && !rtsUp_ && rtsDropped_;
    rtsUp_ = change.rts;
    if (!pulse) return;
    // Cleared before the checks below, so a pulse that gets no answer is used up too.
    rtsDropped_ = false;
    if (udc30000_ || !linesMatch()) return;
    heard();
    answer();
  });
}

Bytes UranoScale::frameOf(const std::string& reading) const {
  const std::string text = (udc30000_ ? "xPESO: " : "* ") + reading;
  Bytes frame(text.begin(), text.end());
  frame.push_back(kLf);
  return frame;
}

ToledoScale::ToledoScale(SerialLink& link, Mode mode) : ScaleDevice(link), mode_(mode) {
  setReading(mode == Mode::kContinuous ? "  0,000" : "00000");
  link.onWire([this](std::uint8_t b) {
    // The other modes ignore the request byte; stream() sends without being asked.
    if (mode_ != Mode::kStx || b != kEnq || !linesMatch()) return;
    heard();
    answer();
  });
}

void ToledoScale::stream() {
  link().stopSending();
  link().sendEndless(frameOf(currentReading()));
}

Bytes ToledoScale::frameOf(const std::string& reading) const {
  Bytes frame;
  switch (mode_) {
    case Mode::kContinuous:
      // "  0,000" becomes SO, the reading, "kg" and CR, 11 bytes.
      frame.push_back(kSo);
      frame.insert(frame.end(), reading.begin(), reading.end());
      frame.push_back('k');
      frame.push_back('g');
      frame.push_back(kCr);
      break;
    case Mode::kStx:
      frame.push_back(kStxByte);
      frame.insert(frame.end(), reading.begin(), reading.end());
      frame.push_back(kEtxByte);
      break;
    case Mode::kPlain:
      frame.insert(frame.end(), reading.begin(), reading.end());
      frame.push_back(kCr);
      break;
  }
  return frame;
}

}  // namespace kx::testing
