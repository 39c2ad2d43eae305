#include "link/receive_poll.h"

#include <QMetaObject>
#include <chrono>
#include <thread>

namespace ondrel {

ReceivePoll::ReceivePoll(QObject* parent) : QObject(parent) {}
ReceivePoll::~ReceivePoll() = default;

void ReceivePoll::WatchSocket(int fd, Round round, Moderation moderation) {
  Stop();
  m_round = std::move(round);
  m_moderation = moderation;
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
  m_moderation = Moderation::Off;
  m_lastWakeChunks = 0;
  m_lastEndedWithMore = false;
  m_lastPeriod = {};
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
  // setEnabled with the state it has already costs nothing.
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

bool ReceivePoll::GatherFirst(const LastData& last) {
  if (last.chunks == 0 || last.endedWithMore) return false;  // nothing yet, or more is waiting now
  // A dense stream: waiting would only leave the socket's queue to grow.
  if (last.lastPeriod.count() > 0 &&
      static_cast<long long>(last.chunks) * kGatherWindow.count() >= kDenseChunks * last.lastPeriod.count()) {
    return false;
  }
  // The last wake-up found several: the stream goes on until a whole window passes
  // without data.
  if (last.chunks >= 2) return last.quietFor < kGatherWindow;
  // It found one: a second close behind it says a stream has begun.
  return last.quietFor < kGatherWindow / 2;
}

void ReceivePoll::Wake() {
  // Re-entry from a nested event loop, or a paused link: the bytes wait in the
  // kernel or the port's buffer. The notifier goes off so nothing spins; the end of
  // the round that runs, or Resume, arms it again.
  if (!m_round || m_busy || m_paused || m_quiet) {
    SetListening(false);
    return;
  }
  m_busy = true;
  const unsigned generation = m_generation;
  const Clock::time_point start = Clock::now();
  // A steady stream: let what arrives within the window after the last data gather,
  // then take it in one go. A wake-up that comes late (the process waited for a
  // core) has gathered already and reads at once.
  if (m_moderation == Moderation::Gather &&
      GatherFirst({m_lastWakeChunks, m_lastEndedWithMore,
                   std::chrono::duration_cast<std::chrono::microseconds>(start - m_lastDataEnd),
                   std::chrono::duration_cast<std::chrono::microseconds>(m_lastPeriod)})) {
    std::this_thread::sleep_until(m_lastDataEnd + kGatherWindow);
  }
  m_chunksThisWake = 0;
  // While data keeps arriving, rounds follow each other directly, within a budget
  // of rounds and time; then the event loop runs (timers, input, repaints) before
  // the next round.
  // The round runs from a copy: a link closed during it (from a box the page opened)
  // stops the poll, which must not destroy the function that is still running.
  const Round round = m_round;
  RoundEnd end = round();
  const auto more = [](RoundEnd e) { return e == RoundEnd::MoreWaiting || e == RoundEnd::MoreHeld; };
  for (int rounds = 1; more(end) && rounds < kRoundsPerWake; ++rounds) {
    if (generation != m_generation || m_paused) break;
    if (Clock::now() - start >= kWakeBudget) break;
    end = round();
  }
  m_busy = false;
  if (m_afterRound) m_afterRound();
  if (generation != m_generation) return;  // the link was closed or replaced meanwhile
  if (m_chunksThisWake > 0) {
    const Clock::time_point now = Clock::now();
    m_lastPeriod = m_lastWakeChunks > 0 ? now - m_lastDataEnd : Clock::duration{};
    m_lastWakeChunks = m_chunksThisWake;
    m_lastDataEnd = now;
    m_lastEndedWithMore = more(end);
  }
  switch (end) {
    case RoundEnd::MoreWaiting:
      // A socket that is still readable wakes the loop again by its armed notifier,
      // after the events that waited; anything else is asked for again in a queued call.
      if (m_notifier) {
        SetListening(!m_paused && !m_wakePosted);
      } else {
        PostWake();
      }
      break;
    case RoundEnd::MoreHeld: PostWake(); break;
    case RoundEnd::Drained: SetListening(!m_paused && !m_wakePosted); break;
    case RoundEnd::Quiet:
      m_quiet = true;
      SetListening(false);
      break;
  }
  if (m_paused) SetListening(false);
}

}  // namespace ondrel
