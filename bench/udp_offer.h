#pragma once
// The FreeD datagrams the UDP receive benchmarks offer, and the clocks they measure
// by: a sender thread offers datagrams at a fixed rate to 127.0.0.1 for kOfferMs, and
// the receiver, driven by a Qt event loop, runs until the sender has finished and
// nothing has come for kQuietEndMs.
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "generated_stream.h"

namespace ondrel::bench {

using Clock = std::chrono::steady_clock;
constexpr int kOfferMs = 1500;    // how long each receiver is offered datagrams
constexpr int kQuietEndMs = 100;  // nothing for this long after the sender stopped: done
constexpr int kLongestTailMs = 3000;
constexpr int kBatch = 32;  // datagrams per sendmmsg of the bursty sender

// How the sender spaces the datagrams it offers.
enum class Spacing {
  Bursty,  // what is due every 200 us, in one sendmmsg
  Steady,  // one datagram at a time, each as it falls due
};

inline double ThreadCpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

inline double MillisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Send times of the datagrams offered, by their order, for the latency from
// sending to the page (loopback keeps the order; valid when nothing was lost).
class SendTimes {
 public:
  explicit SendTimes(int rate) : m_times(static_cast<size_t>(rate) * (kOfferMs + 200) / 1000 + kBatch) {}
  void Sent(long index, int64_t ns) {
    if (index >= 0 && static_cast<size_t>(index) < m_times.size()) m_times[static_cast<size_t>(index)] = ns;
    m_published.store(index + 1, std::memory_order_release);
  }
  // The send time of datagram index, 0 when not known.
  int64_t At(long index) const {
    if (index >= m_published.load(std::memory_order_acquire) || static_cast<size_t>(index) >= m_times.size()) return 0;
    return m_times[static_cast<size_t>(index)];
  }

 private:
  std::vector<int64_t> m_times;
  std::atomic<long> m_published{0};
};

// Offers rate datagrams a second to 127.0.0.1:port for kOfferMs, paced against the
// clock; returns how many the kernel took. The steady sender spins between
// datagrams rather than sleeping: a sleep wakes late and would batch them.
inline long OfferFreed(uint16_t port, int rate, Spacing spacing, SendTimes* times) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const std::vector<std::string> messages = ondrel::bench::GeneratedMessages("freed", 256);
  std::array<mmsghdr, kBatch> headers{};
  std::array<iovec, kBatch> pieces{};
  long sent = 0;
  const Clock::time_point start = Clock::now();
  for (double elapsed = 0; elapsed < kOfferMs; elapsed = MillisSince(start)) {
    const long due = static_cast<long>(elapsed * rate / 1000.0);
    if (spacing == Spacing::Steady) {
      if (sent < due) {
        const std::string& message = messages[static_cast<size_t>(sent) % messages.size()];
        const int64_t at = NowNs();
        if (sendto(fd, message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) break;
        if (times != nullptr) times->Sent(sent, at);
        ++sent;
      }
      continue;
    }
    while (sent < due) {
      const int count = static_cast<int>(std::min<long>(kBatch, due - sent));
      for (int i = 0; i < count; ++i) {
        auto& message = messages[static_cast<size_t>(sent + i) % messages.size()];
        pieces[i] = {const_cast<char*>(message.data()), message.size()};
        headers[i].msg_hdr = {};
        headers[i].msg_hdr.msg_name = &to;
        headers[i].msg_hdr.msg_namelen = sizeof to;
        headers[i].msg_hdr.msg_iov = &pieces[i];
        headers[i].msg_hdr.msg_iovlen = 1;
      }
      const int64_t at = NowNs();
      const int n = sendmmsg(fd, headers.data(), static_cast<unsigned>(count), 0);
      if (n <= 0) break;
      if (times != nullptr) {
        for (int i = 0; i < n; ++i) times->Sent(sent + i, at);
      }
      sent += n;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));  // pacing, not a wait
  }
  close(fd);
  return sent;
}

// Runs the event loop until the sender has finished (offered is no longer -1) and
// received has not moved for kQuietEndMs, or the longest tail has passed.
inline void RunUntilQuiet(const long& received, const std::atomic<long>& offered) {
  QEventLoop loop;
  QTimer check;
  long lastCount = -1;
  Clock::time_point lastChange = Clock::now();
  const Clock::time_point start = Clock::now();
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (received != lastCount) {
      lastCount = received;
      lastChange = Clock::now();
    }
    const bool quietAfterSender = offered.load() >= 0 && MillisSince(lastChange) >= kQuietEndMs;
    if (quietAfterSender || MillisSince(start) > kOfferMs + kLongestTailMs) loop.quit();
  });
  check.start(10);
  loop.exec();
}

}  // namespace ondrel::bench
