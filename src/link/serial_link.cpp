#include "link/serial_link.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QSerialPortInfo>
#include <cerrno>
#include <optional>

#include "core/format.h"

namespace ondrel {
namespace {

// What the port may hold that the program has not read yet. When it is full the port
// stops reading the device, so the kernel's buffer fills and a pseudo-terminal or a
// flow-controlled line holds the writer back: a flood costs waiting, not memory.
constexpr qint64 kReadBufferBytes = 4096;

int ErrnoFor(QSerialPort::SerialPortError error) {
  switch (error) {
    case QSerialPort::DeviceNotFoundError:
      return ENOENT;
    case QSerialPort::PermissionError:
      return EACCES;  // also a port that another program holds
    case QSerialPort::UnsupportedOperationError:
      return ENOTTY;
    default:
      return EIO;
  }
}

// The speed through the toolkit (it knows the driver calls for speeds without a
// terminal code); data bits, parity, stop bits and parity checking in one terminal
// write. A device may keep other values without an error: they are read back after.
// False only when a setting cannot be expressed or the device refuses the write; a
// device that keeps some values may answer EINVAL after taking the rest, and the
// read-back names what it kept.
bool Apply(QSerialPort& port, const SerialSettings& settings) {
  if (settings.dataBits < 5 || settings.dataBits > 8) return false;  // no platform takes 4
  if (settings.stopBitsIndex < 0 || settings.stopBitsIndex > 2) return false;
  // Terminal settings have no one and a half stop bits.
  if (settings.stopBitsIndex == 1) return false;
  if (settings.parityIndex < 0 || settings.parityIndex > 4) return false;
  if (!port.setBaudRate(settings.bitsPerSecond)) return false;
  const int fd = static_cast<int>(port.handle());
  termios attributes{};
  if (::tcgetattr(fd, &attributes) != 0) return false;
  static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  attributes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
  attributes.c_cflag |= kSizes[settings.dataBits - 5];
  switch (settings.parityIndex) {
    case 1: attributes.c_cflag |= PARENB | PARODD; break;
    case 2: attributes.c_cflag |= PARENB; break;
    case 3: attributes.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 4: attributes.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (settings.stopBitsIndex == 2) attributes.c_cflag |= CSTOPB;
  // Parity checking is on whenever a parity is chosen; bytes with a bad parity are dropped.
  if (settings.parityIndex != 0) {
    attributes.c_iflag |= INPCK | IGNPAR;
  } else {
    attributes.c_iflag &= ~static_cast<tcflag_t>(INPCK);
  }
  return ::tcsetattr(fd, TCSANOW, &attributes) == 0 || errno == EINVAL;
}

std::optional<int> BitsPerSecond(speed_t speed) {
  static const struct {
    speed_t code;
    int bps;
  } kSpeeds[] = {{B1200, 1200},     {B2400, 2400},     {B4800, 4800},   {B9600, 9600},   {B19200, 19200},
                 {B38400, 38400},   {B57600, 57600},   {B115200, 115200}, {B230400, 230400}};
  for (const auto& entry : kSpeeds) {
    if (entry.code == speed) return entry.bps;
  }
  return std::nullopt;
}

std::optional<SerialReadBack> ReadBack(int fd, int requestedBps) {
  termios attributes{};
  if (::tcgetattr(fd, &attributes) != 0) return std::nullopt;
  SerialReadBack held;
  const tcflag_t c = attributes.c_cflag;
  // Speeds without a Bxxx code (14400, 56000, 128000, 256000) are set by a
  // driver-specific call and read back as no code: they are taken as held.
  held.settings.bitsPerSecond = BitsPerSecond(::cfgetospeed(&attributes)).value_or(requestedBps);
  switch (c & CSIZE) {
    case CS5: held.settings.dataBits = 5; break;
    case CS6: held.settings.dataBits = 6; break;
    case CS7: held.settings.dataBits = 7; break;
    default: held.settings.dataBits = 8; break;
  }
  held.settings.stopBitsIndex = (c & CSTOPB) != 0 ? 2 : 0;
  if ((c & PARENB) == 0) {
    held.settings.parityIndex = 0;
  } else if ((c & CMSPAR) != 0) {
    held.settings.parityIndex = (c & PARODD) != 0 ? 3 : 4;
  } else {
    held.settings.parityIndex = (c & PARODD) != 0 ? 1 : 2;
  }
  held.parityChecking = (attributes.c_iflag & INPCK) != 0;
  return held;
}

}  // namespace

std::string SettingsNotHeld(const SerialSettings& wanted, const SerialReadBack& held) {
  static const char* const kStopNames[] = {"1", "1.5", "2"};
  static const char* const kParityNames[] = {"No", "Odd", "Even", "Mark", "Space"};
  auto stopName = [](int index) { return index >= 0 && index <= 2 ? kStopNames[index] : "?"; };
  auto parityName = [](int index) { return index >= 0 && index <= 4 ? kParityNames[index] : "?"; };
  std::string text;
  auto add = [&text](const std::string& item) { text += (text.empty() ? "" : ", ") + item; };
  const SerialSettings& got = held.settings;
  if (got.bitsPerSecond != wanted.bitsPerSecond) {
    add(Format("speed %d (holds %d)", wanted.bitsPerSecond, got.bitsPerSecond));
  }
  if (got.dataBits != wanted.dataBits) add(Format("data bits %d (holds %d)", wanted.dataBits, got.dataBits));
  if (got.stopBitsIndex != wanted.stopBitsIndex) {
    add(Format("stop bits %s (holds %s)", stopName(wanted.stopBitsIndex), stopName(got.stopBitsIndex)));
  }
  if (got.parityIndex != wanted.parityIndex) {
    add(Format("parity %s (holds %s)", parityName(wanted.parityIndex), parityName(got.parityIndex)));
  }
  if (wanted.parityIndex != 0 && !held.parityChecking) add("parity checking (off)");
  return text;
}

std::vector<SerialPortEntry> ListSerialPorts(const std::vector<std::string>& namedDevices) {
  std::vector<SerialPortEntry> entries;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    QSerialPort probe(info);
    if (!probe.open(QIODevice::ReadWrite)) continue;  // held by someone else, or gone
    probe.close();
    entries.push_back({info.portName().toStdString(), info.systemLocation().toStdString()});
  }
  for (const std::string& path : namedDevices) {
    bool listed = false;
    for (const SerialPortEntry& entry : entries) listed = listed || entry.path == path || entry.name == path;
    if (!listed) entries.push_back({path, path});
  }
  return entries;
}

SerialLink::SerialLink() = default;
SerialLink::~SerialLink() {
  for (QPointer<QSerialPort>& port : m_retired) delete port.data();
}

SerialLink::OpenResult SerialLink::Open(const std::string& path, const SerialSettings& settings) {
  Close();
  auto port = std::make_unique<QSerialPort>();
  port->setPortName(QString::fromStdString(path));
  if (!port->open(QIODevice::ReadWrite)) {
    const QSerialPort::SerialPortError error = port->error();
    // Not a terminal device: it opened, but it has no settings to read.
    if (error == QSerialPort::UnsupportedOperationError) return {OpenStatus::GetFailed, ENOTTY, {}};
    return {OpenStatus::OpenFailed, ErrnoFor(error), {}};
  }
  const int fd = static_cast<int>(port->handle());
  if (!Apply(*port, settings)) {
    port->close();
    return {OpenStatus::SetFailed, 0, {}};
  }
  const std::optional<SerialReadBack> held = ReadBack(fd, settings.bitsPerSecond);
  if (!held) {
    port->close();
    return {OpenStatus::GetFailed, errno, {}};
  }
  port->setReadBufferSize(kReadBufferBytes);
  m_port = std::move(port);
  return {OpenStatus::Ok, 0, *held};
}

void SerialLink::Close() {
  if (m_port) {
    m_port->disconnect();
    m_port->close();
    QSerialPort* port = m_port.release();
    port->deleteLater();
    std::erase_if(m_retired, [](const QPointer<QSerialPort>& old) { return old.isNull(); });
    m_retired.emplace_back(port);
  }
}

bool SerialLink::IsOpen() const { return m_port && m_port->isOpen(); }

qint64 SerialLink::BytesAvailable() const { return IsOpen() ? m_port->bytesAvailable() : 0; }

IoResult SerialLink::Read(char* buffer, size_t capacity) {
  if (!IsOpen()) return {-1, EBADF};
  const qint64 n = m_port->read(buffer, static_cast<qint64>(capacity));
  if (n < 0) return {-1, EIO};
  return {static_cast<long>(n), 0};
}

IoResult SerialLink::Write(const void* data, size_t length) {
  if (!IsOpen()) return {-1, EBADF};
  const ssize_t n = ::write(static_cast<int>(m_port->handle()), data, length);
  if (n < 0) return {-1, errno};
  return {static_cast<long>(n), 0};
}

bool SerialLink::DeviceGone() const {
  if (!IsOpen()) return false;
  pollfd entry{static_cast<int>(m_port->handle()), 0, 0};
  if (::poll(&entry, 1, 0) < 0) return false;
  return (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void SerialLink::ClearError() {
  if (m_port) m_port->clearError();
}

}  // namespace ondrel
