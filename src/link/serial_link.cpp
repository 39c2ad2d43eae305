#include "link/serial_link.h"

#include <unistd.h>

#include <QSerialPortInfo>
#include <cerrno>

namespace ondrel {
namespace {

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

bool Apply(QSerialPort& port, const SerialSettings& settings) {
  if (settings.dataBits < 5 || settings.dataBits > 8) return false;  // no platform takes 4
  static const QSerialPort::StopBits kStopBits[] = {QSerialPort::OneStop, QSerialPort::OneAndHalfStop,
                                                    QSerialPort::TwoStop};
  static const QSerialPort::Parity kParity[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                QSerialPort::SpaceParity};
  if (settings.stopBitsIndex < 0 || settings.stopBitsIndex > 2) return false;
  // Terminal settings have no one and a half stop bits; Qt would quietly apply one.
  if (settings.stopBitsIndex == 1) return false;
  if (settings.parityIndex < 0 || settings.parityIndex > 4) return false;
  return port.setBaudRate(settings.bitsPerSecond) &&
         port.setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits)) &&
         port.setParity(kParity[settings.parityIndex]) && port.setStopBits(kStopBits[settings.stopBitsIndex]);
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
  for (QPointer<QSerialPort>& port : m_retired) delete port.data();
}

SerialLink::OpenResult SerialLink::Open(const std::string& path, const SerialSettings& settings) {
  Close();
  auto port = std::make_unique<QSerialPort>();
  port->setPortName(QString::fromStdString(path));
  if (!port->open(QIODevice::ReadWrite)) {
    const QSerialPort::SerialPortError error = port->error();
    // Not a terminal device: it opened, but it has no settings to read.
    if (error == QSerialPort::UnsupportedOperationError) return {OpenStatus::GetFailed, ENOTTY};
    return {OpenStatus::OpenFailed, ErrnoFor(error)};
  }
  if (!Apply(*port, settings)) {
    port->close();
    return {OpenStatus::SetFailed, 0};
  }
  m_port = std::move(port);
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

void SerialLink::ClearError() {
  if (m_port) m_port->clearError();
}

}  // namespace ondrel
