#pragma once
// Real parts for the link tests: loopback UDP and TCP peers on 127.0.0.1, a
// pseudo-terminal pair for serial, and bounded waits that run the event loop.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/main_dialog.h"

namespace ondrel::test {

// One datagram or stream read on fd, waiting at most timeoutMs; false on time-out or error.
inline bool ReceiveWithin(int fd, std::string& bytes, int timeoutMs) {
  pollfd entry{fd, POLLIN, 0};
  if (::poll(&entry, 1, timeoutMs) != 1) return false;
  char buffer[2048];
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
  if (n < 0) return false;
  bytes.assign(buffer, static_cast<size_t>(n));
  return true;
}

// Runs the event loop until done() holds; false when timeoutMs ran out first. It
// sleeps in the event loop between checks (a 5 ms timer wakes it), so it does not
// take a core from tests running beside it.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  QElapsedTimer clock;
  clock.start();
  QTimer wake;
  wake.start(5);
  for (int round = 0; round < 1000000; ++round) {
    if (done()) return true;
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return done();
}

// Runs the event loop for ms milliseconds: to see that nothing more happens.
inline void RunEventLoopFor(int ms) {
  WaitUntil([] { return false; }, ms);
}

inline sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

inline uint16_t LocalPort(int fd) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}

// A socket bound to 127.0.0.1 on a port the system picks.
class LoopbackSocket {
 public:
  explicit LoopbackSocket(int type) : m_fd(::socket(AF_INET, type | SOCK_CLOEXEC, 0)) {
    const sockaddr_in address = Loopback(0);
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot bind a loopback socket");
    }
  }
  ~LoopbackSocket() {
    if (m_fd >= 0) ::close(m_fd);
  }
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;

  int Fd() const { return m_fd; }
  uint16_t Port() const { return LocalPort(m_fd); }

  void SendTo(uint16_t port, const std::string& bytes) const {
    const sockaddr_in to = Loopback(port);
    ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
  // One datagram or stream read, waiting at most timeoutMs; false on time-out.
  bool Receive(std::string& bytes, int timeoutMs = 3000) const { return ReceiveWithin(m_fd, bytes, timeoutMs); }

 private:
  int m_fd;
};

// A pseudo-terminal: the dialog opens the slave's path, the test plays the device
// on the master. The test keeps a slave descriptor too, to see what is queued.
class PtyPair {
 public:
  PtyPair() {
    if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    m_path = ::ttyname(m_slave);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
  }
  ~PtyPair() {
    ::close(m_master);
    ::close(m_slave);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& SlavePath() const { return m_path; }
  int Master() const { return m_master; }
  // Bytes waiting to be read on the slave side.
  int QueuedAtSlave() const {
    int count = 0;
    ::ioctl(m_slave, FIONREAD, &count);
    return count;
  }
  // Everything the dialog wrote so far, waiting at most timeoutMs for the first byte.
  std::string ReadMaster(int timeoutMs = 3000) const {
    std::string bytes;
    pollfd entry{m_master, POLLIN, 0};
    if (::poll(&entry, 1, timeoutMs) != 1) return bytes;
    char buffer[512];
    for (ssize_t n; (n = ::read(m_master, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
    return bytes;
  }

 private:
  int m_master = -1;
  int m_slave = -1;
  std::string m_path;
};

// The host's message boxes: recorded, and an optional action while one is up.
class RecordingUi : public DialogUi {
 public:
  void ShowMessageBox(const std::string& text, const std::string& caption, BoxIcon) override {
    boxes.push_back(text);
    captions.push_back(caption);
    if (whileOpen) whileOpen(text);
  }
  std::vector<std::string> boxes;
  std::vector<std::string> captions;
  std::function<void(const std::string&)> whileOpen;
};

struct Chunk {
  int pageId;
  std::string bytes;
  unsigned round;
};

// One main dialog, initialised as at start-up, with its chunks, texts and boxes
// recorded. Control ids are strict: a wrong id or kind throws.
class DialogFixture {
 public:
  DialogFixture() {
    Window::SetStrictIds(true);
    dialog.SetUi(&ui);
    dialog.SetChunkObserver([this](int pageId, const char* data, int length, unsigned round) {
      chunks.push_back({pageId, std::string(data, static_cast<size_t>(length)), round});
      if (onChunk) onChunk(chunks.back());
    });
    QObject::connect(&dialog, &MainDialogModel::StatusReported,
                     [this](const QString& text) { statuses.push_back(text.toStdString()); });
    QObject::connect(&dialog, &MainDialogModel::RefreshDue, [this] { ++refreshes; });
    dialog.OnInitDialog();
  }
  ~DialogFixture() { Window::SetStrictIds(false); }

  // Opens the UDP link on a port the system picks and returns it.
  uint16_t OpenUdpOnFreePort() {
    dialog.SetRemoteAddress(0x7f000001, 0);
    dialog.OpenUdp();
    return dialog.BoundUdpPort();
  }
  // Opens the serial link on device with the given box indexes.
  void OpenSerial(const std::string& device, int dataBitsIndex = 4, int stopBitsIndex = 0, int parityIndex = 0) {
    dialog.AddSerialDevice(device);
    Choose(MainDialogModel::kIdPort, dialog.SerialPortIndex(device));
    Choose(MainDialogModel::kIdDataBits, dataBitsIndex);
    Choose(MainDialogModel::kIdStopBits, stopBitsIndex);
    Choose(MainDialogModel::kIdParity, parityIndex);
    Click(MainDialogModel::kIdOpenSerial);
  }
  // User input on the main dialog, as the window delivers it.
  void Choose(int id, int index) {
    dialog.MainWindow().InputSelection(id, index);
    dialog.OnMainEvent({id, EventKind::SelectionChanged});
  }
  void Type(int id, const std::string& text) {
    dialog.MainWindow().InputText(id, text);
    dialog.OnMainEvent({id, EventKind::TextChanged});
  }
  void Click(int id) { dialog.OnMainEvent({id, EventKind::Click}); }
  void ClickPage(int id) {
    dialog.CurrentPage()->window()->InputClick(id);
    dialog.OnPageEvent({id, EventKind::Click});
  }

  std::string Received() const {
    std::string all;
    for (const Chunk& chunk : chunks) all += chunk.bytes;
    return all;
  }
  std::string LastStatus() const { return statuses.empty() ? std::string() : statuses.back(); }
  // Waits until the display tick due after the last change has run: pages write the
  // value fields of their latest record then.
  bool WaitForDisplayTick() {
    return WaitUntil([this] { return !dialog.DisplayTickArmed(); });
  }

  RecordingUi ui;
  MainDialogModel dialog;
  std::vector<Chunk> chunks;
  std::vector<std::string> statuses;
  std::function<void(const Chunk&)> onChunk;
  int refreshes = 0;
};

}  // namespace ondrel::test
