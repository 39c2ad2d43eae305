#pragma once
// Receive benchmarks run each receiver in a process of its own, so that the Qt
// application it makes (and its heap) meet nothing else in the benchmark binary; the
// figures come back through a pipe.
#include <sys/wait.h>
#include <unistd.h>

#include <type_traits>

namespace ondrel::bench {

// Runs measure() in a forked child and returns what it returned; a value-initialised
// Figures when the child could not be made or did not answer.
template <typename Figures, typename Measure>
Figures InChild(Measure measure) {
  static_assert(std::is_trivially_copyable_v<Figures>, "figures cross the pipe as bytes");
  int fds[2];
  Figures figures{};
  if (pipe(fds) != 0) return figures;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const Figures result = measure();
    const ssize_t written = write(fds[1], &result, sizeof result);
    _exit(written == static_cast<ssize_t>(sizeof result) ? 0 : 1);
  }
  close(fds[1]);
  if (child > 0) {
    if (read(fds[0], &figures, sizeof figures) != static_cast<ssize_t>(sizeof figures)) figures = {};
    int status = 0;
    waitpid(child, &status, 0);
  }
  close(fds[0]);
  return figures;
}

// Of what was offered, the share not received, in percent.
template <typename Figures>
double LossPercent(const Figures& f) {
  return f.offered > 0 ? 100.0 * static_cast<double>(f.offered - f.received) / static_cast<double>(f.offered) : 0;
}

// The receiver's CPU per datagram received, in microseconds.
template <typename Figures>
double CpuPerDatagram(const Figures& f) {
  return f.received > 0 ? f.cpuMicros / static_cast<double>(f.received) : 0;
}

}  // namespace ondrel::bench
