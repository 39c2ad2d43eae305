#include "link/receive_poll.h"

#include <QMetaObject>
#include <chrono>

namespace ondrel {

ReceivePoll::ReceivePoll(QObject* parent) : QObject(parent) {}
ReceivePoll::~ReceivePoll() = default;

void ReceivePoll::WatchSocket(int fd, Round round) {
  Stop();
  m_round = std::move(round);
  m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { Wake(); });
  SetListening(!m_paused);
}

void ReceivePoll::WatchSignalled(Round round) {
  Stop();
  m_round = std::move(round);
  PostWake();
}

void ReceivePoll::Stop() {
  ++m_generation;
  m_round = nullptr;
  m_notifier.reset();
  m_wakePosted = false;
  m_quiet = false;
}

void ReceivePoll::Pause() {
  m_paused = true;
  SetListening(false);
}

void ReceivePoll::Resume() {
  if (!m_paused) return;
  m_paused = false;
  PostWake();
}

void ReceivePoll::SetListening(bool on) {
  if (m_notifier) m_notifier->setEnabled(on && !m_quiet);
}

void ReceivePoll::PostWake() {
  if (m_wakePosted || !m_round) return;
  m_wakePosted = true;
  SetListening(false);
  const unsigned generation = m_generation;
  QMetaObject::invokeMethod(
      this,
      [this, generation] {
        if (generation != m_generation) return;
        m_wakePosted = false;
        Wake();
      },
      Qt::QueuedConnection);
}

void ReceivePoll::Wake() {
  // Re-entry from a nested event loop, or a paused link: the bytes wait in the
  // kernel or the port's buffer. The notifier stays off so nothing spins.
  if (!m_round || m_busy || m_paused || m_quiet) {
    SetListening(false);
    return;
  }
  m_busy = true;
  SetListening(false);
  const unsigned generation = m_generation;
  // While data keeps arriving, rounds follow each other directly, within a budget
  // of rounds and time; then the event loop runs (timers, input, repaints) before
  // the next round.
  const auto start = std::chrono::steady_clock::now();
  // The round runs from a copy: a link closed during it (from a box the page opened)
  // stops the poll, which must not destroy the function that is still running.
  const Round round = m_round;
  RoundEnd end = round();
  for (int rounds = 1; end == RoundEnd::MoreWaiting && rounds < kRoundsPerWake; ++rounds) {
    if (generation != m_generation || m_paused) break;
    if (std::chrono::steady_clock::now() - start >= kWakeBudget) break;
    end = round();
  }
  m_busy = false;
  if (m_afterRound) m_afterRound();
  if (generation != m_generation) return;  // the link was closed or replaced meanwhile
  switch (end) {
    case RoundEnd::MoreWaiting: PostWake(); break;
    case RoundEnd::Drained: SetListening(!m_paused && !m_wakePosted); break;
    case RoundEnd::Quiet:
      m_quiet = true;
      SetListening(false);
      break;
  }
  if (m_paused) SetListening(false);
}

}  // namespace ondrel
