// The window's share of the receive path: the real main window on the offscreen
// platform, its UDP link open on loopback, a sender thread at a fixed offered rate.
// Each run also drives a plain recvfrom loop at the same rate in the same process, so
// the ratio between the two is the figure that carries over between machines.
//
//   FreeD at 50,000 and 100,000 datagrams/s: loss and receiver CPU per datagram.
//   FreeD at 50,000 datagrams/s with the live plot showing four fields against the
//   plot hidden, in turns in the same run: loss and receiver CPU per datagram of each,
//   and their ratio.
//   ASCII at 400 and 1,000 ~60-byte lines/s into a list that already holds its
//   5,000 rows: receiver CPU as a share of one core.
//
// Receiver CPU is the process's CPU time less the sender thread's own, so painting,
// the event loop and any helper thread of Qt's count against the window.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/app_window.h"
#include "app/my_tab_ctrl.h"
#include "app/plot/plot_panel.h"
#include "app/plot/strip_chart.h"
#include "app/window_binder.h"
#include "dialog/window.h"
#include "generated_stream.h"
#include "pages/basic/ascii_view.h"
#include "pages/page_table.h"
#include "pages/rig/freed_view.h"

namespace {

using Clock = clockid_t;

double CpuSeconds(Clock clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double WallSeconds() { return CpuSeconds(CLOCK_MONOTONIC); }

// The one application object of the process, made before the first window. Kept for
// the life of the process: Qt objects die before static destructors run.
QApplication& App() {
  static int argc = 1;
  static char name[] = "ondrel_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QApplication(argc, argv);
  }();
  return *app;
}

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

class Socket {
 public:
  Socket() : m_fd(::socket(AF_INET, SOCK_DGRAM, 0)) {}
  ~Socket() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int Fd() const { return m_fd; }

 private:
  int m_fd;
};

uint16_t FreeUdpPort() {
  Socket socket;
  sockaddr_in address = Loopback(0);
  if (::bind(socket.Fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 0;
  socklen_t length = sizeof address;
  ::getsockname(socket.Fd(), reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// Sends payloads round-robin to port at rate datagrams/s for seconds, in 1 ms slots
// against absolute deadlines; a sender that falls behind catches up in the next slot.
struct Sender {
  std::vector<std::string> payloads;
  uint16_t port = 0;
  double rate = 0;
  double seconds = 0;

  std::atomic<bool> done{false};
  uint64_t sent = 0;
  double cpuSeconds = 0;
  double wallSeconds = 0;

  void Run() {
    const double cpu0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    Socket socket;
    const sockaddr_in to = Loopback(port);
    ::connect(socket.Fd(), reinterpret_cast<const sockaddr*>(&to), sizeof to);
    const uint64_t total = static_cast<uint64_t>(rate * seconds);
    const uint64_t slotCount = static_cast<uint64_t>(seconds * 1000.0);
    std::vector<mmsghdr> messages(static_cast<size_t>(rate / 1000.0) + 2);
    std::vector<iovec> vectors(messages.size());
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const double start = WallSeconds();
    size_t next = 0;
    for (uint64_t slot = 1; slot <= slotCount && sent < total; ++slot) {
      const uint64_t due = std::min(total, static_cast<uint64_t>(static_cast<double>(slot) * rate / 1000.0));
      while (sent < due) {
        const size_t batch = std::min<uint64_t>(due - sent, messages.size());
        for (size_t i = 0; i < batch; ++i) {
          const std::string& payload = payloads[next++ % payloads.size()];
          vectors[i] = iovec{const_cast<char*>(payload.data()), payload.size()};
          messages[i] = mmsghdr{};
          messages[i].msg_hdr.msg_iov = &vectors[i];
          messages[i].msg_hdr.msg_iovlen = 1;
        }
        const int n = ::sendmmsg(socket.Fd(), messages.data(), static_cast<unsigned>(batch), 0);
        if (n <= 0) {
          // Loopback refuses only when the receiver's buffer is full: that is loss.
          if (n < 0 && errno != ENOBUFS && errno != EAGAIN && errno != ECONNREFUSED) break;
          sent += batch;
          continue;
        }
        sent += static_cast<uint64_t>(n);
      }
      deadline.tv_nsec += 1000000;
      if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_nsec -= 1000000000;
        ++deadline.tv_sec;
      }
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
    }
    wallSeconds = WallSeconds() - start;
    cpuSeconds = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
    done = true;
  }
};

struct LoadResult {
  uint64_t sent = 0;
  uint64_t received = 0;
  double receiverCpuSeconds = 0;
  double wallSeconds = 0;  // from the first send until the receiver stopped
  double offeredPerSecond = 0;

  double LossPercent() const {
    return sent == 0 ? 0.0 : 100.0 * static_cast<double>(sent - std::min(sent, received)) / static_cast<double>(sent);
  }
  double CpuMicrosPerDatagram() const {
    return received == 0 ? 0.0 : 1e6 * receiverCpuSeconds / static_cast<double>(received);
  }
  double CpuPercentOfCore() const { return wallSeconds <= 0 ? 0.0 : 100.0 * receiverCpuSeconds / wallSeconds; }
};

// After the sender ends, the receiver gets this long to catch up with what is queued.
constexpr double kDrainSeconds = 0.5;

// The real window with page tab on show and its UDP link open.
class WindowUnderLoad {
 public:
  explicit WindowUnderLoad(int tab) {
    m_window.OnInitDialog();
    m_window.show();
    if (m_window.Tabs() != nullptr) m_window.Tabs()->Bar()->setCurrentIndex(tab);
    m_port = FreeUdpPort();
    m_window.Dialog().SetRemoteAddress(ondrel::kLoopbackIp, m_port);
    m_window.Dialog().OpenUdp();
    m_window.Dialog().SetChunkObserver([this](int, const char*, int, unsigned) { ++m_received; });
    QCoreApplication::processEvents();
  }
  ~WindowUnderLoad() {
    m_window.Dialog().SetChunkObserver({});
    m_window.Dialog().CloseLinks();
  }

  bool Ready() { return m_window.Dialog().BoundUdpPort() == m_port && m_port != 0; }
  ondrel::app::AppWindow& Window() { return m_window; }

  // Offers payloads at rate for seconds while the window's event loop runs.
  LoadResult Offer(std::vector<std::string> payloads, double rate, double seconds) {
    Sender sender;
    sender.payloads = std::move(payloads);
    sender.port = m_port;
    sender.rate = rate;
    sender.seconds = seconds;
    m_received = 0;
    const double cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double wall0 = WallSeconds();
    std::thread thread([&sender] { sender.Run(); });

    QEventLoop loop;
    QTimer check;
    double doneAt = 0;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
      if (!sender.done) return;
      if (doneAt == 0) doneAt = WallSeconds();
      if (m_received >= sender.sent || WallSeconds() - doneAt > kDrainSeconds) loop.quit();
    });
    check.start(50);  // rare enough to cost the window nothing
    loop.exec();
    thread.join();

    LoadResult result;
    result.sent = sender.sent;
    result.received = m_received;
    result.wallSeconds = WallSeconds() - wall0;
    result.receiverCpuSeconds = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0 - sender.cpuSeconds;
    result.offeredPerSecond = static_cast<double>(sender.sent) / std::max(sender.wallSeconds, 1e-9);
    return result;
  }

 private:
  QApplication& m_app = App();  // before the first widget
  ondrel::app::AppWindow m_window;
  uint16_t m_port = 0;
  uint64_t m_received = 0;
};

// The floor: a thread that does nothing but recvfrom into one buffer, with the link's
// 4 MiB receive buffer.
LoadResult PlainLoop(std::vector<std::string> payloads, double rate, double seconds) {
  Socket socket;
  const int size = 4 * 1024 * 1024;
  if (::setsockopt(socket.Fd(), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0) {
    ::setsockopt(socket.Fd(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  sockaddr_in address = Loopback(0);
  ::bind(socket.Fd(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(socket.Fd(), reinterpret_cast<sockaddr*>(&address), &length);
  const timeval wait{0, 50 * 1000};
  ::setsockopt(socket.Fd(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

  Sender sender;
  sender.payloads = std::move(payloads);
  sender.port = ntohs(address.sin_port);
  sender.rate = rate;
  sender.seconds = seconds;
  LoadResult result;
  const double wall0 = WallSeconds();
  std::thread thread([&sender] { sender.Run(); });
  const double cpu0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  char buffer[1025];
  double doneAt = 0;
  for (;;) {
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = ::recvfrom(socket.Fd(), buffer, 1024, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n > 0) ++result.received;
    if (!sender.done) continue;
    if (doneAt == 0) doneAt = WallSeconds();
    if (result.received >= sender.sent || WallSeconds() - doneAt > kDrainSeconds) break;
  }
  result.receiverCpuSeconds = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
  thread.join();
  result.sent = sender.sent;
  result.wallSeconds = WallSeconds() - wall0;
  result.offeredPerSecond = static_cast<double>(sender.sent) / std::max(sender.wallSeconds, 1e-9);
  return result;
}

// Text lines of about 60 bytes, each different, as a device's log would send them.
std::vector<std::string> AsciiPayloads() {
  std::vector<std::string> payloads;
  for (int i = 0; i < 1000; ++i) {
    std::string line = "rig 3 axis " + std::to_string(i % 12) + " pos " + std::to_string(100000 + 37 * i) + " vel " +
                       std::to_string(i % 97) + " status OK seq " + std::to_string(i);
    line.resize(58, '.');
    payloads.push_back(line + "\r\n");
  }
  return payloads;
}

int TabOf(int pageId) {
  const ondrel::PageTableEntry* entry = ondrel::FindPageById(pageId);
  return entry != nullptr ? entry->tab : 0;
}

void Report(benchmark::State& state, const LoadResult& window, const LoadResult& plain) {
  state.counters["offered/s"] = window.offeredPerSecond;
  state.counters["win_loss%"] = window.LossPercent();
  state.counters["win_us/dgram"] = window.CpuMicrosPerDatagram();
  state.counters["win_core%"] = window.CpuPercentOfCore();
  state.counters["plain_loss%"] = plain.LossPercent();
  state.counters["plain_us/dgram"] = plain.CpuMicrosPerDatagram();
  state.counters["plain_core%"] = plain.CpuPercentOfCore();
  if (plain.CpuMicrosPerDatagram() > 0) {
    state.counters["ratio"] = window.CpuMicrosPerDatagram() / plain.CpuMicrosPerDatagram();
  }
}

constexpr double kLoadSeconds = 2.0;

void BM_WindowFreedUdp(benchmark::State& state) {
  const double rate = static_cast<double>(state.range(0));
  const std::vector<std::string> payloads = ondrel::bench::GeneratedMessages("freed", 1000);
  for (auto _ : state) {
    WindowUnderLoad under(TabOf(ondrel::FreedView::kPageId));
    if (!under.Ready()) {
      state.SkipWithError("the window's UDP link did not open");
      return;
    }
    const LoadResult window = under.Offer(payloads, rate, kLoadSeconds);
    const LoadResult plain = PlainLoop(payloads, rate, kLoadSeconds);
    Report(state, window, plain);
  }
}
BENCHMARK(BM_WindowFreedUdp)->Arg(50000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Hidden and showing in turns, twice each, so that a machine whose load changes
// during the run weighs on both alike.
void BM_WindowFreedPlot(benchmark::State& state) {
  const double rate = static_cast<double>(state.range(0));
  const std::vector<std::string> payloads = ondrel::bench::GeneratedMessages("freed", 1000);
  for (auto _ : state) {
    WindowUnderLoad under(TabOf(ondrel::FreedView::kPageId));
    if (!under.Ready()) {
      state.SkipWithError("the window's UDP link did not open");
      return;
    }
    ondrel::app::plot::PlotPanel* plot = under.Window().Plot();
    int shownTraces = 0;
    for (int trace = 0; trace < plot->Chart()->TraceCount(); ++trace) shownTraces += plot->Chart()->TraceVisible(trace);
    if (shownTraces != 4) {
      state.SkipWithError("the plot does not show four fields");
      return;
    }
    LoadResult hidden, shown;
    for (int turn = 0; turn < 4; ++turn) {
      const bool showing = turn % 2 == 1;
      if (showing) {
        under.Window().ShowPlot();
      } else {
        plot->hide();
      }
      QCoreApplication::processEvents();
      const LoadResult result = under.Offer(payloads, rate, kLoadSeconds);
      LoadResult& sum = showing ? shown : hidden;
      sum.sent += result.sent;
      sum.received += result.received;
      sum.receiverCpuSeconds += result.receiverCpuSeconds;
      sum.wallSeconds += result.wallSeconds;
      sum.offeredPerSecond += result.offeredPerSecond / 2;
    }
    plot->hide();
    state.counters["offered/s"] = shown.offeredPerSecond;
    state.counters["hidden_loss%"] = hidden.LossPercent();
    state.counters["hidden_us/dgram"] = hidden.CpuMicrosPerDatagram();
    state.counters["plot_loss%"] = shown.LossPercent();
    state.counters["plot_us/dgram"] = shown.CpuMicrosPerDatagram();
    state.counters["plot_core%"] = shown.CpuPercentOfCore();
    if (hidden.CpuMicrosPerDatagram() > 0) {
      state.counters["ratio"] = shown.CpuMicrosPerDatagram() / hidden.CpuMicrosPerDatagram();
    }
  }
}
BENCHMARK(BM_WindowFreedPlot)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WindowAsciiUdp(benchmark::State& state) {
  const double rate = static_cast<double>(state.range(0));
  const std::vector<std::string> payloads = AsciiPayloads();
  for (auto _ : state) {
    WindowUnderLoad under(TabOf(ondrel::AsciiView::kPageId));
    if (!under.Ready()) {
      state.SkipWithError("the window's UDP link did not open");
      return;
    }
    // The list is full before the clock starts: every new line also drops one.
    ondrel::Page* page = under.Window().Dialog().CurrentPage();
    if (page == nullptr || page->window() == nullptr) {
      state.SkipWithError("no ASCII page on show");
      return;
    }
    for (size_t i = 0; i < ondrel::kMaxListLines; ++i) {
      page->window()->AddLine(ondrel::AsciiView::kIdList, payloads[i % payloads.size()]);
    }
    under.Window().ApplyChanges();
    QCoreApplication::processEvents();
    const LoadResult window = under.Offer(payloads, rate, kLoadSeconds);
    const LoadResult plain = PlainLoop(payloads, rate, kLoadSeconds);
    Report(state, window, plain);
  }
}
BENCHMARK(BM_WindowAsciiUdp)->Arg(400)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
