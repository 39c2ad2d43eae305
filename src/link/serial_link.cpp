#include "link/serial_link.h"

#include <poll.h>
#include <unistd.h>

#include <QSerialPortInfo>
#include <cerrno>

#include "core/format.h"

namespace ondrel {
namespace {

// What the port may hold that the program has not read yet. When it is full the port
// stops reading the device, so the kernel's buffer fills and a pseudo-terminal or a
// flow-controlled line holds the writer back: a flood costs waiting, not memory.
constexpr qint64 kReadBufferBytes = 4096;

int ErrnoFor(QSerialPort::SerialPortError error) {
  switch (error) {
    case QSerialPort::DeviceNotFoundError: return ENOENT;
    case QSerialPort::PermissionError: return EACCES;  // also a port that another program holds
    case QSerialPort::UnsupportedOperationError: return ENOTTY;
    default: return EIO;
  }
}

CaptureInterface SerialInterface(const std::string& path, const SerialSettings& settings) {
  static const char* const kStopBits[] = {"1", "1.5", "2"};
  static const char* const kParity[] = {"none", "odd", "even", "mark", "space"};
  const int stop = settings.stopBitsIndex >= 0 && settings.stopBitsIndex < 3 ? settings.stopBitsIndex : 0;
  const int parity = settings.parityIndex >= 0 && settings.parityIndex < 5 ? settings.parityIndex : 0;
  return {CaptureLink::Serial, path,
          Format("serial %s, %d bit/s, %d data bits, %s stop bits, parity %s", path.c_str(), settings.bitsPerSecond,
                 settings.dataBits, kStopBits[stop], kParity[parity])};
}

Result<SerialOpened> OpenFailure(SerialOpenStep step, int error, std::string message) {
  return Result<SerialOpened>::Failure(error, std::move(message), SerialOpened{step, {}});
}

}  // namespace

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
  Close();
  for (QPointer<QSerialPort>& port : m_retired) delete port.data();
}

Result<SerialOpened> SerialLink::Open(const std::string& path, const SerialSettings& settings) {
  Close();
  m_path = path;
  m_settings = settings;
  m_description = SerialInterface(path, settings);
  auto port = std::make_unique<QSerialPort>();
  port->setPortName(QString::fromStdString(path));
  if (!port->open(QIODevice::ReadWrite)) {
    const QSerialPort::SerialPortError error = port->error();
    // Not a terminal device: it opened, but it has no settings to read.
    if (error == QSerialPort::UnsupportedOperationError) {
      return OpenFailure(SerialOpenStep::ReadSettings, ENOTTY, "not a serial device");
    }
    return OpenFailure(SerialOpenStep::Open, ErrnoFor(error), port->errorString().toStdString());
  }
  const int fd = static_cast<int>(port->handle());
  // The speed through the toolkit: it knows the driver calls for speeds without a
  // terminal code.
  if (!port->setBaudRate(settings.bitsPerSecond)) {
    port->close();
    return OpenFailure(SerialOpenStep::ApplySettings, EINVAL, Format("speed %d", settings.bitsPerSecond));
  }
  if (const Status applied = ConfigureTerminal(fd, settings, TerminalSpeed::AlreadySet); !applied.ok()) {
    port->close();
    return OpenFailure(SerialOpenStep::ApplySettings, applied.error(), applied.message());
  }
  const Result<SerialReadBack> held = ReadTerminalSettings(fd, settings.bitsPerSecond);
  if (!held.ok()) {
    port->close();
    return OpenFailure(SerialOpenStep::ReadSettings, held.error(), held.message());
  }
  port->setReadBufferSize(kReadBufferBytes);
  m_port = std::move(port);
  return SerialOpened{SerialOpenStep::Done, held.value()};
}

Status SerialLink::Reopen() {
  // Until the path exists again there is nothing to try.
  if (::access(m_path.c_str(), F_OK) != 0) return Status::Failure(errno, "the device is not there");
  const Result<SerialOpened> opened = Open(m_path, m_settings);
  if (!opened.ok()) return Status::FailureOf(opened);
  return {};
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

void SerialLink::Watch(ReceivePoll& poll, LinkSink& sink) {
  QObject::connect(m_port.get(), &QSerialPort::readyRead, &poll, [&poll] { poll.Wake(); });
  // A device that goes away shows as an error of the port (a hung-up read returns
  // nothing, again and again): the sink hears of it instead of reading on.
  QObject::connect(m_port.get(), &QSerialPort::errorOccurred, &poll, [this, &sink](QSerialPort::SerialPortError error) {
    if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError && DeviceGone()) {
      sink.OnGone();
    }
  });
  poll.WatchSignalled([this, &sink] { return ReadRound(sink); });
}

ReceivePoll::RoundEnd SerialLink::ReadRound(LinkSink& sink) {
  sink.OnRoundStart();
  const qint64 n = IsOpen() ? m_port->read(m_buffer.data(), static_cast<qint64>(kStreamReadBytes)) : -1;
  if (n < 0) {
    if (DeviceGone()) {
      sink.OnGone();
      return ReceivePoll::RoundEnd::Quiet;
    }
    if (m_port) m_port->clearError();
    return ReceivePoll::RoundEnd::Drained;
  }
  if (n > 0) sink.OnChunk(m_buffer.data(), static_cast<size_t>(n));
  return IsOpen() && m_port->bytesAvailable() > 0 ? ReceivePoll::RoundEnd::MoreWaiting : ReceivePoll::RoundEnd::Drained;
}

ByteCount SerialLink::Write(const void* data, size_t length, const Ipv4Endpoint&) {
  if (!IsOpen()) return ByteCount::Failure(EBADF, "the serial port is not open");
  const ssize_t n = ::write(static_cast<int>(m_port->handle()), data, length);
  if (n < 0) return ByteCount::Failure(errno, "serial write");
  return static_cast<size_t>(n);
}

bool SerialLink::DeviceGone() const {
  if (!IsOpen()) return false;
  pollfd entry{static_cast<int>(m_port->handle()), 0, 0};
  if (::poll(&entry, 1, 0) < 0) return false;
  return (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace ondrel
