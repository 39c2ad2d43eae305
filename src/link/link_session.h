#pragma once
// The one open link and everything done alike for any link: the receive poll that
// reads it, recording (every chunk read and everything written, appended to a
// capture file), the replay rule (while a capture is replayed, what pages write on
// the link is kept beside it, never sent), the "Send UDP" sender, and reopening a
// serial device that went away. Its owner opens a transport, hands the open link
// over, and hears of chunks and endings through Client.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture_format.h"
#include "capture/capture_writer.h"
#include "core/result.h"
#include "link/link.h"
#include "link/receive_poll.h"
#include "link/udp_link.h"

namespace ondrel {

class ReplayLink;

class LinkSession : public QObject, private LinkSink {
  Q_OBJECT

 public:
  // What the session asks of its owner.
  class Client {
   public:
    virtual ~Client() = default;
    // A chunk read (or replayed), already recorded; data[length] may be written.
    virtual void OnChunk(char* data, size_t length) = 0;
    // A datagram's sender, before its bytes.
    virtual void OnDatagramSender(const Ipv4Endpoint& from) = 0;
    // Where the datagram link's records say the bytes came from or went to: the last
    // datagram's sender, or where a page aimed it since.
    virtual Ipv4Endpoint DatagramPeer() const = 0;
    // The page on show, named in every record.
    virtual int PageOnShow() const = 0;
    // Something about the link for the status line; the link goes on.
    virtual void OnLinkNotice(const std::string& text) = 0;
    // The device went away; the session has stopped reading and closed it.
    virtual void OnLinkGone() = 0;
    // A gone device is open again and read.
    virtual void OnLinkBack() = 0;
    // A replay's round: its recorded time (the capture's clock, microseconds).
    virtual void OnReplayRound(uint64_t recordedUs) = 0;
    // A stepped replay handed over a round that is not its last: show it now.
    virtual void OnReplayStep() = 0;
    // The stream ended, or the replay handed over its last record: why, in words.
    virtual void OnLinkEnded(const std::string& why, bool replay) = 0;
    // The recording stopped on a write that failed (a full disk, a lost file).
    virtual void OnRecordingFailed(const std::string& error) = 0;
  };

  // A replay keeps at most this many of the pages' writes.
  static constexpr size_t kMaxKeptReplayWrites = 100000;
  static constexpr int kReopenEveryMs = 250;  // how often a gone device is looked for

  explicit LinkSession(Client& client, QObject* parent = nullptr);
  ~LinkSession() override;

  // Makes link the open link (closing the one before), not yet read: an open that
  // fails after this leaves it open, as a socket whose connect failed stays.
  template <typename L>
  L& Adopt(std::unique_ptr<L> link) {
    L& adopted = *link;
    Replace(std::move(link), nullptr);
    return adopted;
  }
  // A replay as the open link; what the last one kept goes. Open it after, so that a
  // file that cannot be read leaves nothing kept either.
  ReplayLink& AdoptReplay(std::unique_ptr<ReplayLink> replay);
  // Starts reading the open link.
  void StartReading();
  // Closes the open link and stops reading and reopening.
  void Close();
  // Closes the open link if it is a live serial port (the program is ending).
  void CloseSerialPort();

  bool IsOpen() const;
  // The open link takes writes of kind (while replaying: the replay's current kind).
  bool IsOpen(CaptureLink kind) const;
  // Of the open link, or nothing.
  const Link* Current() const { return m_link.get(); }
  bool Reading() const { return m_poll.Watching(); }
  unsigned Round() const { return m_round; }
  // The port the open UDP link is bound to, 0 when none.
  uint16_t BoundUdpPort() const;

  // A page's write on the open link of kind: kept while a replay of that kind runs,
  // otherwise written (a failure when no such link is open), and recorded.
  ByteCount Write(CaptureLink kind, const void* data, size_t length, const Ipv4Endpoint& to = {});

  // Reading waits while a box opened from a receive entry is up.
  bool InReceiveEntry() const { return m_poll.Busy() && !m_poll.Paused(); }
  void PauseReading() { m_poll.Pause(); }
  void ResumeReading() { m_poll.Resume(); }

  // After the device went away: tries to reopen it every kReopenEveryMs, silently.
  void StartReopening();

  // The "Send UDP" sender: its sends are recorded as those of the link are.
  UdpSender& Sender() { return m_sender; }
  const UdpSender& Sender() const { return m_sender; }
  ByteCount SendFromSender(const Ipv4Endpoint& to, const void* data, size_t length);

  // Recording.
  Status StartRecording(const std::string& path, uint64_t wallClockUs);
  // Writes what waits; a failure is reported to the client and ends the recording.
  void FlushRecording();
  // Flushes and closes; false when nothing was being recorded or the last write failed.
  bool StopRecording();
  const CaptureWriter& Recorder() const { return m_recorder; }

  // Replay.
  bool Replaying() const;
  bool ReplayFinished() const { return m_replayFinished; }
  const ReplayLink* Replay() const { return m_replay; }
  const std::vector<CaptureRecord>& ReplayWrites() const { return m_replayWrites; }

  // Sees every chunk just before it is recorded and handed to the client: the page
  // it goes to, the bytes, and the read round it came in (rounds count from 1). For
  // tests and diagnostics.
  using ChunkObserver = std::function<void(int pageId, const char* data, int length, unsigned round)>;
  void SetChunkObserver(ChunkObserver observer) { m_observer = std::move(observer); }

  // Microseconds from the steady clock the records are stamped with.
  static uint64_t MonotonicUs();

 private:
  void Replace(std::unique_ptr<Link> link, ReplayLink* replay);
  void TryReopen();
  void Record(CaptureDirection direction, const CaptureInterface& link, uint16_t localPort, const void* data,
              size_t length, const Ipv4Endpoint& peer);
  void ReportRecording(const std::string& error);

  // LinkSink: the open link's rounds come through here.
  void OnRoundStart() override;
  void OnReplayRound(uint64_t recordedUs) override { m_client.OnReplayRound(recordedUs); }
  void OnReplayStep() override { m_client.OnReplayStep(); }
  void OnDatagramSender(const Ipv4Endpoint& from) override;
  void OnChunk(char* data, size_t length) override;
  void OnNotice(const std::string& text) override { m_client.OnLinkNotice(text); }
  void OnGone() override;
  void OnEnded(const std::string& why) override;

  Client& m_client;
  ReceivePoll m_poll;
  std::unique_ptr<Link> m_link;
  ReplayLink* m_replay = nullptr;  // m_link, when it is a replay
  // Links closed or replaced while one of their rounds may still run: deleted once
  // no round runs.
  std::vector<std::unique_ptr<Link>> m_retired;
  unsigned m_round = 0;
  QTimer m_reopen;
  UdpSender m_sender;
  CaptureWriter m_recorder;
  CaptureRecord m_recordMeta;  // reused: no allocation per record
  std::vector<CaptureRecord> m_replayWrites;
  bool m_replayFinished = false;
  ChunkObserver m_observer;
};

}  // namespace ondrel
