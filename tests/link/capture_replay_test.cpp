// Record and replay through the main dialog: a session recorded on a real link and
// replayed through the same page shows the same texts and list lines, in the same
// chunks and rounds; the replies a page wrote are in the capture, and during the
// replay they go nowhere.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>

#include "capture/capture_reader.h"
#include "capture/capture_writer.h"
#include "cli_process.h"
#include "core/format.h"
#include "link_test_support.h"
#include "osc/osc_codec.h"
#include "pages/basic/ascii_view.h"
#include "pages/broadcast/timecode_view.h"
#include "pages/broadcast/vtr_view.h"
#include "pages/osc/osc_view.h"
#include "pages/page_table.h"
#include "pages/rig/freed_view.h"
#include "pages/rig/rt_output_view.h"
#include "protocols/freed/freed_encoder.h"
#include "protocols/rt_output/rt_output_encoder.h"
#include "protocols/timecode/timecode_record.h"
#include "protocols/vtr/vtr_frame.h"
#include "temp_dir.h"

namespace ondrel::test {
namespace {

// Every control of the page window as it stands: text, check, position, selection, lines.
// A log line's leading "N ms " is when it was shown: a replay at another pace shows the
// same line at another time.
std::string WithoutTime(const std::string& line) {
  size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  if (digits == 0 || line.compare(digits, 4, " ms ") != 0) return line;
  return line.substr(digits + 4);
}

std::map<int, std::string> Snapshot(const Window& window) {
  std::map<int, std::string> shown;
  for (size_t i = 0; i < window.ControlCount(); ++i) {
    const Control& c = window.At(i);
    std::string all = Format("%s|%d|%d|%d|%d", c.text.c_str(), c.checked ? 1 : 0, c.pos, c.selected, c.visible ? 1 : 0);
    for (const std::string& line : c.lines) all += "\n" + WithoutTime(line);
    shown[c.id] += all;
  }
  return shown;
}

std::vector<std::vector<std::string>> Rounds(const std::vector<Chunk>& chunks) {
  std::vector<std::vector<std::string>> rounds;
  unsigned last = 0;
  for (const Chunk& chunk : chunks) {
    if (rounds.empty() || chunk.round != last) rounds.emplace_back();
    rounds.back().push_back(chunk.bytes);
    last = chunk.round;
  }
  return rounds;
}

int TabOf(int pageId) { return FindPageById(pageId)->tab; }

std::string Osc(const char* address, const char* tags, int32_t i, double f, const char* s) {
  char buffer[256];
  const int n = OscWriteMessage(buffer, sizeof buffer, address, tags, i, f, s);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string ArtTimecode(uint8_t h, uint8_t m, uint8_t s, uint8_t f) {
  const auto bytes = EncodeArtTimecode(Timecode{h, m, s, f}, 1);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string RtFrame(int frame) {
  RtFrameWords words;
  for (int k = 0; k < 6; ++k) words.SetFloat(k, 0.5f * static_cast<float>(frame + k));
  words.SetFrameCount(static_cast<int16_t>(frame));
  return EncodeRtFrame(words);
}

struct PageRow {
  const char* name;
  int pageId;
  bool serial;
  // Sent one after the other; a burst of datagrams is sent before any is read.
  std::vector<std::string> sends;
};

std::vector<PageRow> Rows() {
  std::vector<std::string> freed, rt, osc, tc;
  for (int i = 0; i < 9; ++i) {
    FreedValues v;
    v.pan = -20.0 + 1.5 * i;
    v.tilt = 3.0 - 0.25 * i;
    v.zoom = 1000 + i;
    freed.push_back(FreedChunk(v));
    rt.push_back(RtFrame(i));
    osc.push_back(Osc(i % 2 ? "/mokra/axis/1" : "/hog/playback/go", "ifs", i, 0.5 * i, "run"));
    tc.push_back(ArtTimecode(10, 0, static_cast<uint8_t>(i), static_cast<uint8_t>(i * 2)));
  }
  using namespace vtr_command;
  const std::vector<std::string> vtr = {DeviceTypeRequest().str(), CueUpWithData(1, 2, 3, 4).str(), Stop().str(),
                                        CurrentTimeSense().str(), Play().str() + Stop().str()};
  return {
      {"FreeD", FreedView::kPageId, false, freed},           {"RT Output", RTOutputView::kPageId, false, rt},
      {"OSC reader", OscView::kPageId, false, osc},          {"Timecode", TimecodeView::kPageId, false, tc},
      {"VTR with its replies", VTRView::kPageId, true, vtr},
  };
}

TEST(CaptureReplay, ReplayThroughTheSamePageShowsWhatTheLiveLinkShowed) {
  for (const PageRow& row : Rows()) {
    SCOPED_TRACE(row.name);
    ScopedWorkingDirectory dir;
    const std::string path = (dir.Path() / "session.pcapng").string();
    std::map<int, std::string> live;
    std::vector<Chunk> liveChunks;
    std::vector<Ipv4Endpoint> livePeers;  // the UDP peer as each chunk reached the page
    std::string liveReplies;
    {
      DialogFixture f;
      f.onChunk = [&](const Chunk&) { livePeers.push_back(f.dialog.Net().udpPeer); };
      f.dialog.ShowSelectedPage(TabOf(row.pageId));
      ASSERT_TRUE(f.dialog.StartRecording(path)) << f.LastStatus();
      PtyPair pty;
      LoopbackSocket peer(SOCK_DGRAM);
      uint16_t port = 0;
      if (row.serial) {
        f.OpenSerial(pty.SlavePath());
        ASSERT_TRUE(f.dialog.SerialIsOpen()) << f.LastStatus();
      } else {
        port = f.OpenUdpOnFreePort();
        ASSERT_NE(port, 0);
      }
      size_t bytes = 0;
      for (const std::string& send : row.sends) {
        bytes += send.size();
        if (row.serial) {
          // A controller: one command, then its reply, then the next.
          ASSERT_EQ(::write(pty.Master(), send.data(), send.size()), static_cast<ssize_t>(send.size()));
          ASSERT_TRUE(WaitUntil([&] { return f.Received().size() >= bytes; }));
          liveReplies += pty.ReadMaster(1000);
        } else {
          peer.SendTo(port, send);
        }
      }
      ASSERT_TRUE(WaitUntil([&] { return f.Received().size() >= bytes; }));
      // The last chunk armed the display tick, if it has not shown already.
      ASSERT_TRUE(WaitUntil([&] { return !f.dialog.DisplayTickArmed(); }));
      live = Snapshot(*f.dialog.CurrentPage()->window());
      liveChunks = f.chunks;
      f.dialog.StopRecording();
      EXPECT_FALSE(f.dialog.Recording().on);
    }
    if (row.serial) {
      EXPECT_FALSE(liveReplies.empty());
    }

    // The capture holds the chunks and, for the VTR, the replies the page wrote.
    const CaptureContents capture = ReadCaptureFile(path);
    ASSERT_EQ(capture.error, "");
    std::string recordedReplies;
    size_t inbound = 0;
    for (const CaptureRecord& record : capture.records) {
      if (record.direction == CaptureDirection::Out) recordedReplies += record.bytes;
      if (record.direction == CaptureDirection::In) ++inbound;
      EXPECT_EQ(record.pageId, row.pageId);
    }
    EXPECT_EQ(inbound, liveChunks.size());
    EXPECT_EQ(recordedReplies, liveReplies);

    for (const char* pace : {"max", "4"}) {
      SCOPED_TRACE(pace);
      DialogFixture g;
      std::vector<Ipv4Endpoint> peers;
      g.onChunk = [&](const Chunk&) { peers.push_back(g.dialog.Net().udpPeer); };
      g.dialog.ShowSelectedPage(TabOf(row.pageId));
      ASSERT_TRUE(g.dialog.OpenReplay(path, *ParseReplayPace(pace))) << g.LastStatus();
      ASSERT_TRUE(WaitUntil([&] { return g.dialog.ReplayFinished(); }));
      EXPECT_EQ(g.LastStatus(), Format("Replay %s ended: %zu records replayed", path.c_str(), liveChunks.size()));
      // The end of the replay shows the last values; no tick is waited for.
      EXPECT_EQ(Snapshot(*g.dialog.CurrentPage()->window()), live);
      EXPECT_EQ(Rounds(g.chunks), Rounds(liveChunks));
      if (!row.serial) {
        EXPECT_EQ(peers, livePeers);
      }
      for (const Chunk& chunk : g.chunks) EXPECT_EQ(chunk.pageId, row.pageId);
      // The replies were made again, and kept, not written anywhere.
      std::string replayReplies;
      for (const CaptureRecord& write : g.dialog.ReplayWrites()) replayReplies += write.bytes;
      EXPECT_EQ(replayReplies, liveReplies);
      EXPECT_TRUE(g.ui.boxes.empty());
    }
  }
}

// A capture cut off in its last record, or damaged in a middle one, replays what comes
// before the damage, and the status line says where and what.
TEST(CaptureReplay, DamagedCaptureReplaysTheRecordsBeforeTheDamageAndSaysWhere) {
  ScopedWorkingDirectory dir;
  const CaptureInterface udp{CaptureLink::Udp, "udp:55535", "UDP"};
  std::vector<std::pair<CaptureInterface, CaptureRecord>> records;
  for (int i = 0; i < 5; ++i) {
    CaptureRecord r;
    r.bytes = Format("line %d", i);
    r.peer = {0x7f000001, 4000};
    r.round = static_cast<uint32_t>(i + 1);
    records.push_back({udp, r});
  }
  const std::string whole = CaptureWriter::Encode(records);
  const size_t fourth = CaptureWriter::Encode({records.begin(), records.begin() + 3}).size();
  std::string corrupted = whole;
  corrupted[fourth + 4] = 0x13;  // the fourth block's length is no multiple of 4
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
    std::string damage;
  };
  const std::vector<Row> rows = {
      {"cut off",
       whole.substr(0, whole.size() - 5),
       {"line 0", "line 1", "line 2", "line 3"},
       "; the file is damaged at byte " +
           std::to_string(CaptureWriter::Encode({records.begin(), records.begin() + 4}).size()) +
           ": cut off: block of"},
      {"corrupted",
       corrupted,
       {"line 0", "line 1", "line 2"},
       "; the file is damaged at byte " + std::to_string(fourth + 4) + ": block length"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = (dir.Path() / "damaged.pcapng").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << row.bytes;
    DialogFixture g;
    ASSERT_TRUE(g.dialog.OpenReplay(path, *ParseReplayPace("max")));
    EXPECT_NE(
        g.LastStatus().find(Format("Replay %s: %zu records, pace max", path.c_str(), row.lines.size()) + row.damage),
        std::string::npos)
        << g.LastStatus();
    ASSERT_TRUE(WaitUntil([&] { return g.dialog.ReplayFinished(); }));
    const Window* ascii = g.dialog.CurrentPage()->window();
    ASSERT_EQ(ascii->LineCount(AsciiView::kIdList), static_cast<int>(row.lines.size()));
    for (size_t i = 0; i < row.lines.size(); ++i)
      EXPECT_EQ(ascii->Line(AsciiView::kIdList, static_cast<int>(i)), row.lines[i]);
  }
}

// A stepped replay runs the page clock on the recorded times, however fast it goes,
// and the clock goes on from there afterwards: pages never see it go back.
TEST(CaptureReplay, SteppedReplayRunsThePageClockOnTheRecordedTimes) {
  ScopedWorkingDirectory dir;
  const CaptureInterface udp{CaptureLink::Udp, "udp:55535", "UDP"};
  std::vector<std::pair<CaptureInterface, CaptureRecord>> records;
  const uint64_t spanUs = 3600ull * 1000 * 1000;  // an hour between the first and the last
  for (uint64_t i = 0; i < 3; ++i) {
    CaptureRecord r;
    r.bytes = Format("line %d", static_cast<int>(i));
    r.peer = {0x7f000001, 4000};
    r.round = static_cast<uint32_t>(i + 1);
    r.timeUs = 1000000 + i * spanUs / 2;
    records.push_back({udp, r});
  }
  const std::string path = (dir.Path() / "hour.pcapng").string();
  std::ofstream(path, std::ios::binary | std::ios::trunc) << CaptureWriter::Encode(records);
  DialogFixture g;
  const uint64_t before = g.dialog.MonotonicMs();
  ASSERT_TRUE(g.dialog.OpenReplay(path, *ParseReplayPace("step")));
  ASSERT_TRUE(WaitUntil([&] { return g.dialog.ReplayFinished(); }));
  const uint64_t atEnd = g.dialog.MonotonicMs();
  EXPECT_GE(atEnd - before, spanUs / 1000);
  EXPECT_LT(atEnd - before, spanUs / 1000 + 60000);  // the replay itself took well under a minute
  g.dialog.CloseLinks();
  EXPECT_GE(g.dialog.MonotonicMs(), atEnd);
  EXPECT_EQ(g.dialog.CurrentPage()->window()->LineCount(AsciiView::kIdList), 3);
}

// ondrel-cli records while a sender runs, and is killed (SIGKILL) mid-stream: every
// datagram the page had shown is in the file, whole, in order.
TEST(CaptureReplay, KilledRecorderLeavesEveryRecordBeforeTheKill) {
  ScopedWorkingDirectory dir;
  const std::string path = (dir.Path() / "killed.pcapng").string();
  std::unique_ptr<CliProcess> cli;
  uint16_t port = 0;
  for (int attempt = 0; attempt < 5 && !cli; ++attempt) {
    port = LoopbackSocket(SOCK_DGRAM).Port();
    auto candidate = std::make_unique<CliProcess>();
    ASSERT_TRUE(candidate->Start({"--udp", "--port", QString::number(port), "--record", QString::fromStdString(path)}));
    bool opened = false;
    candidate->ReadUntil([&](const QJsonObject& line) {
      const QString status = line.value("status").toString();
      opened = status.startsWith("Open UDP Port");
      return opened || status.contains("failed");
    });
    if (opened) cli = std::move(candidate);
  }
  ASSERT_TRUE(cli) << "no free port opened";

  LoopbackSocket peer(SOCK_DGRAM);
  constexpr int kDatagrams = 40;
  std::vector<std::string> sent;
  for (int i = 0; i < kDatagrams; ++i) {
    sent.push_back(Format("datagram %02d", i));
    peer.SendTo(port, sent.back());
    if (i % 10 == 9) {
      // The ASCII page shows each datagram as a list line: wait for the last one sent.
      ASSERT_TRUE(
          cli->ReadUntil([&](const QJsonObject& line) { return line.value("add").toString() == sent.back().c_str(); }));
    }
  }
  cli->Process().kill();
  ASSERT_TRUE(cli->Process().waitForFinished(5000));
  EXPECT_EQ(cli->Process().exitStatus(), QProcess::CrashExit);

  const CaptureContents capture = ReadCaptureFile(path);
  EXPECT_EQ(capture.error, "");
  ASSERT_EQ(capture.records.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(capture.records[i].bytes, sent[i]);
    EXPECT_EQ(capture.records[i].peer, (Ipv4Endpoint{0x7f000001, peer.Port()}));
    EXPECT_EQ(capture.records[i].localPort, port);
    EXPECT_EQ(capture.records[i].pageId, AsciiView::kPageId);
  }
}

// ondrel-cli --replay without --page shows the page the capture was recorded on,
// shows there what the main dialog's replay shows, and ends when the replay ends.
TEST(CaptureReplay, CliReplayShowsTheRecordedPageAndEndsWithTheReplay) {
  ScopedWorkingDirectory dir;
  const CaptureInterface udp{CaptureLink::Udp, "udp:55535", "UDP port 55535"};
  std::vector<std::pair<CaptureInterface, CaptureRecord>> records;
  for (int i = 0; i < 12; ++i) {
    FreedValues v;
    v.x = 0.25 * i;
    v.pan = 10.0 + i;
    CaptureRecord r;
    r.bytes = FreedChunk(v);
    r.peer = {0x7f000001, 4000};
    r.localPort = 55535;
    r.timeUs = 1'000'000 + 20'000 * static_cast<uint64_t>(i);
    r.pageId = FreedView::kPageId;
    r.round = static_cast<uint32_t>(1 + i / 4);  // four datagrams a round
    records.push_back({udp, r});
  }
  const std::string path = (dir.Path() / "freed.pcapng").string();
  std::ofstream(path, std::ios::binary) << CaptureWriter::Encode(records);

  DialogFixture g;
  g.dialog.ShowSelectedPage(TabOf(FreedView::kPageId));
  ASSERT_TRUE(g.dialog.OpenReplay(path, *ParseReplayPace("max")));
  ASSERT_TRUE(WaitUntil([&] { return g.dialog.ReplayFinished(); }));
  EXPECT_EQ(Rounds(g.chunks).size(), 3u);
  const Window& shown = *g.dialog.CurrentPage()->window();

  CliProcess cli;
  ASSERT_TRUE(cli.Start({"--replay", QString::fromStdString(path), "--pace", "4"}));
  Texts texts;
  // Reads until the program has ended on its own.
  EXPECT_FALSE(cli.ReadTexts(
      texts, [](const QJsonObject&) { return false; }, 10000));
  ASSERT_EQ(cli.Process().state(), QProcess::NotRunning);
  for (const QByteArray& rest : cli.Process().readAllStandardOutput().split('\n')) {
    const QJsonObject line = QJsonDocument::fromJson(rest).object();
    if (line.contains("id") && line.contains("text"))
      texts[line.value("id").toInt()] = line.value("text").toString().toStdString();
  }
  EXPECT_EQ(cli.Process().exitCode(), 0);
  for (const int id : {FreedView::kIdX, FreedView::kIdY}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(texts[id], shown.Text(id));
  }
}

// --replay FILE --to TARGET re-sends the received chunks out of a link at the recorded
// pace: one datagram per chunk to a UDP target, the same byte stream to a serial one;
// the replies in the capture are not sent.
TEST(CaptureReplay, CliResendsTheReceivedChunksOutOfALinkAtTheRecordedPace) {
  for (const bool serial : {false, true}) {
    SCOPED_TRACE(serial ? "serial" : "udp");
    ScopedWorkingDirectory dir;
    const CaptureInterface link = serial ? CaptureInterface{CaptureLink::Serial, "/dev/ttyUSB0", "serial"}
                                         : CaptureInterface{CaptureLink::Udp, "udp:55535", "UDP"};
    std::vector<std::pair<CaptureInterface, CaptureRecord>> records;
    std::vector<std::string> chunks;
    for (int i = 0; i < 5; ++i) {
      CaptureRecord r;
      r.link = link.link;
      r.bytes = Format("chunk %d;", i);
      r.timeUs = 5'000'000 + 30'000 * static_cast<uint64_t>(i);
      r.peer = {0x7f000001, 4000};
      records.push_back({link, r});
      chunks.push_back(r.bytes);
      r.direction = CaptureDirection::Out;  // a reply: stays in the file
      r.bytes = "reply";
      records.push_back({link, r});
    }
    const std::string path = (dir.Path() / "resend.pcapng").string();
    std::ofstream(path, std::ios::binary) << CaptureWriter::Encode(records);

    PtyPair pty;
    LoopbackSocket receiver(SOCK_DGRAM);
    const QString target =
        serial ? QString::fromStdString("serial:" + pty.SlavePath()) : QString("udp:127.0.0.1:%1").arg(receiver.Port());
    QElapsedTimer clock;
    clock.start();
    QProcess cli;
    cli.start(ONDREL_CLI_PATH, {"--replay", QString::fromStdString(path), "--to", target, "--pace", "1"});
    ASSERT_TRUE(cli.waitForFinished(10000));
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    const std::string out = cli.readAllStandardOutput().toStdString();
    EXPECT_NE(out.find("Re-send " + path + " ended: 5 records sent"), std::string::npos) << out;
    // Never ahead of the recording: the last chunk went 120 ms after the first.
    EXPECT_GE(elapsed, 120);
    if (serial) {
      std::string all;
      for (const std::string& chunk : chunks) all += chunk;
      std::string got;
      for (int i = 0; i < 50 && got.size() < all.size(); ++i) got += pty.ReadMaster(100);
      EXPECT_EQ(got, all);
    } else {
      for (const std::string& chunk : chunks) {
        std::string datagram;
        ASSERT_TRUE(receiver.Receive(datagram, 1000));
        EXPECT_EQ(datagram, chunk);
      }
      std::string extra;
      EXPECT_FALSE(receiver.Receive(extra, 50)) << "sent a reply: " << extra;
    }
  }
}

// Re-sending to a UDP port where nobody listens goes on to the end of the capture and
// counts the refusals, as the generators do; every option that takes a value takes
// it as --option=value too.
TEST(CaptureReplay, CliResendToARefusingUdpPortCarriesOnAndCountsTheRefusals) {
  ScopedWorkingDirectory dir;
  const CaptureInterface udp{CaptureLink::Udp, "udp:55535", "UDP"};
  std::vector<std::pair<CaptureInterface, CaptureRecord>> records;
  constexpr int kRecords = 6;
  for (int i = 0; i < kRecords; ++i) {
    CaptureRecord r;
    r.bytes = Format("chunk %d;", i);
    r.timeUs = 1'000'000 + 10'000 * static_cast<uint64_t>(i);
    r.peer = {0x7f000001, 4000};
    records.push_back({udp, r});
  }
  const std::string path = (dir.Path() / "refused.pcapng").string();
  std::ofstream(path, std::ios::binary) << CaptureWriter::Encode(records);
  uint16_t closedPort = 0;
  {
    LoopbackSocket gone(SOCK_DGRAM);
    closedPort = gone.Port();
  }
  QProcess cli;
  cli.start(ONDREL_CLI_PATH,
            {QString::fromStdString("--replay=" + path), QString("--to=udp:127.0.0.1:%1").arg(closedPort), "--pace=1"});
  ASSERT_TRUE(cli.waitForFinished(10000));
  const std::string out = cli.readAllStandardOutput().toStdString();
  const std::string err = cli.readAllStandardError().toStdString();
  // Not all went: the run fails, as a generator's does, after trying every record.
  EXPECT_EQ(cli.exitCode(), 1) << err;
  const size_t ended = out.find("Re-send " + path + " ended: ");
  ASSERT_NE(ended, std::string::npos) << out << err;
  unsigned sent = 0, refused = 0;
  ASSERT_EQ(std::sscanf(out.c_str() + ended + path.size() + 16, "%u records sent, %u refused", &sent, &refused), 2)
      << out;
  EXPECT_EQ(sent + refused, static_cast<unsigned>(kRecords)) << out;
  EXPECT_GE(refused, 1u) << out;
}

}  // namespace
}  // namespace ondrel::test
