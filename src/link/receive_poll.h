#pragma once
// Reads the open link when data arrives instead of on a fixed timer. Each wake-up
// runs bounded read rounds one after the other while more is waiting, up to
// kRoundsPerWake rounds or kWakeBudget of time; then the event loop runs before the
// next wake-up, so a window never freezes.
//
// A socket's notifier stays armed while the link is open: switching it off and on
// costs the event loop a wake-up of its own each time, and a readable socket brings
// the next wake-up by itself. It is off only while paused and while a nested event
// loop (a modal box opened by a page) runs inside a round, so that loop never spins
// on a readable socket.
//
// Datagram sockets are moderated as network cards moderate their interrupts: while
// a stream is steady, a wake-up first waits until kGatherWindow has passed since the
// last wake-up that found data, so that one wake-up takes what arrived meanwhile
// instead of one wake-up per datagram. After a quiet spell of that length the wait
// is zero again: a lone datagram is read at once.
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
    MoreHeld,     // the link holds data it has read already: come back at once
    Quiet,        // the peer has closed: stop listening, keep the link
  };
  using Round = std::function<RoundEnd()>;

  static constexpr int kRoundsPerWake = 64;
  static constexpr std::chrono::microseconds kWakeBudget{2000};
  // A quarter of the latency a page may add at most, and far below every reply's
  // due time (9 ms for the VTR's); long enough at 50,000 datagrams a second to take
  // a dozen of them in one wake-up.
  static constexpr std::chrono::microseconds kGatherWindow{250};
  enum class Moderation { Off, Gather };

  explicit ReceivePoll(QObject* parent = nullptr);
  ~ReceivePoll() override;

  // Runs round whenever fd becomes readable; with Gather, moderated as above.
  void WatchSocket(int fd, Round round, Moderation moderation = Moderation::Off);
  // Runs round when Wake is called (the serial port's readyRead), and at once.
  void WatchSignalled(Round round);
  void Stop();
  // A link is being watched (from a Watch call until Stop).
  bool Watching() const { return static_cast<bool>(m_round); }
  // The socket's notifier is armed: its next readable moment wakes a round.
  bool Listening() const { return m_notifier && m_notifier->isEnabled(); }

  // A stream that brings this many chunks in kGatherWindow gathers by itself while
  // a wake-up runs: its wake-ups read at once, back to back.
  static constexpr int kDenseChunks = 32;
  // What the last wake-up that found data saw.
  struct LastData {
    int chunks = 0;                  // how many chunks it handed on (0: none yet)
    bool endedWithMore = false;      // its budget ended while data was waiting
    std::chrono::microseconds quietFor{0};  // since it ended
    // From the end of the wake-up that found data before it to its own end; zero
    // when there was none.
    std::chrono::microseconds lastPeriod{0};
  };
  // Whether a wake-up of a moderated socket waits kGatherWindow before reading.
  static bool GatherFirst(const LastData& last);

  // While paused no round runs; Resume reads what queued meanwhile.
  void Pause();
  void Resume();
  bool Paused() const { return m_paused; }
  // Set during a round: a page's receive entry is running.
  bool Busy() const { return m_busy; }

  // New data may be waiting; runs a round unless one runs already or reading is paused.
  void Wake();

  // A round handed a chunk to the page: what moderation judges a stream by.
  void ChunkDelivered() { ++m_chunksThisWake; }

  // Runs after every round (the recorder writes what the round gave in one go).
  void SetAfterRound(std::function<void()> afterRound) { m_afterRound = std::move(afterRound); }

 private:
  using Clock = std::chrono::steady_clock;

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
  // Moderation: what the last wake-up that found data saw.
  Moderation m_moderation = Moderation::Off;
  int m_chunksThisWake = 0;
  int m_lastWakeChunks = 0;
  Clock::time_point m_lastDataEnd;
  Clock::duration m_lastPeriod{};
  bool m_lastEndedWithMore = false;
};

}  // namespace ondrel
