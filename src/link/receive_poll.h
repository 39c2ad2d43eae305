#pragma once
// Reads the open link when data arrives instead of on a fixed timer. Each wake-up
// runs bounded read rounds one after the other while more is waiting, up to
// kRoundsPerWake rounds or kWakeBudget of time; then the next round is a queued call,
// so the event loop runs between wake-ups and a window never freezes. A socket's
// notifier is off during a round, while rounds are queued and while paused, so a
// nested event loop (a modal box opened by a page) never spins on a readable socket.
#include <QObject>
#include <QSocketNotifier>
#include <chrono>
#include <functional>
#include <memory>

namespace ondrel {

class ReceivePoll : public QObject {
  Q_OBJECT

 public:
  enum class RoundEnd {
    Drained,      // the link had nothing more: wait for the next arrival
    MoreWaiting,  // the round's bound was reached: come back at once
    Quiet,        // the peer has closed: stop listening, keep the link
  };
  using Round = std::function<RoundEnd()>;

  static constexpr int kRoundsPerWake = 64;
  static constexpr std::chrono::microseconds kWakeBudget{2000};

  explicit ReceivePoll(QObject* parent = nullptr);
  ~ReceivePoll() override;

  // Runs round whenever fd becomes readable.
  void WatchSocket(int fd, Round round);
  // Runs round when Wake is called (the serial port's readyRead), and at once.
  void WatchSignalled(Round round);
  void Stop();
  // A link is being watched (from a Watch call until Stop).
  bool Watching() const { return static_cast<bool>(m_round); }

  // While paused no round runs; Resume reads what queued meanwhile.
  void Pause();
  void Resume();
  bool Paused() const { return m_paused; }
  // Set during a round: a page's receive entry is running.
  bool Busy() const { return m_busy; }

  // New data may be waiting; runs a round unless one runs already or reading is paused.
  void Wake();

  // Runs after every round (the recorder writes what the round gave in one go).
  void SetAfterRound(std::function<void()> afterRound) { m_afterRound = std::move(afterRound); }

 private:
  void PostWake();
  void SetListening(bool on);

  std::unique_ptr<QSocketNotifier> m_notifier;
  Round m_round;
  std::function<void()> m_afterRound;
  bool m_busy = false;  // a round is being handled
  bool m_paused = false;
  bool m_wakePosted = false;
  bool m_quiet = false;
  unsigned m_generation = 0;  // a queued wake for a link that has gone does nothing
};

}  // namespace ondrel
