// The links when the other end goes away or floods them: an unplugged serial device,
// a TCP peer that closes or resets, and a serial line written at full speed.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "link_test_support.h"
#include "pages/page_table.h"
#include "temp_dir.h"

namespace ondrel::test {
namespace {

// CPU time this process has used, in milliseconds.
double ProcessCpuMs() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// How many of this process's descriptors are open on path.
int DescriptorsOn(const std::string& path) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target == path) ++count;
  }
  return count;
}

// A pseudo-terminal reached through a link of our own, as /dev/serial/by-id/ names a
// USB adapter: unplugging closes the master and removes the link; plugging in makes a
// new pseudo-terminal and points the link at it. The test holds only the master.
class PluggableDevice {
 public:
  explicit PluggableDevice(std::string linkPath) : m_link(std::move(linkPath)) { Plug(); }
  ~PluggableDevice() { Unplug(); }

  void Plug() {
    int slave = -1;
    if (::openpty(&m_master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    m_slavePath = ::ttyname(slave);
    ::close(slave);
    std::filesystem::remove(m_link);
    std::filesystem::create_symlink(m_slavePath, m_link);
  }
  void Unplug() {
    if (m_master < 0) return;
    std::filesystem::remove(m_link);
    ::close(m_master);
    m_master = -1;
  }
  int Master() const { return m_master; }
  const std::string& Path() const { return m_link; }
  const std::string& SlavePath() const { return m_slavePath; }

 private:
  std::string m_link;
  std::string m_slavePath;
  int m_master = -1;
};

TEST(SerialUnplug, StatusSaysSoCpuGoesIdleDescriptorsGoAndThePortComesBack) {
  ScopedWorkingDirectory dir;
  PluggableDevice device((dir.Path() / "rig-adapter").string());
  DialogFixture f;
  f.OpenSerial(device.Path());
  ASSERT_TRUE(f.dialog.SerialIsOpen()) << f.LastStatus();
  const std::string slave = device.SlavePath();
  ASSERT_EQ(::write(device.Master(), "before", 6), 6);
  ASSERT_TRUE(WaitUntil([&] { return f.Received() == "before"; }));

  device.Unplug();
  ASSERT_TRUE(WaitUntil([&] { return !f.dialog.SerialIsOpen(); })) << "the port stayed open after the unplug";
  EXPECT_EQ(f.LastStatus(), "Serial port " + device.Path() + " is gone (unplugged?); it reopens when it is back");
  EXPECT_EQ(DescriptorsOn(slave), 0);

  // Idle: the event loop runs for half a second and uses little of a core.
  const double cpuBefore = ProcessCpuMs();
  QElapsedTimer wall;
  wall.start();
  WaitUntil([] { return false; }, 500);
  const double cpuUsed = ProcessCpuMs() - cpuBefore;
  EXPECT_LT(cpuUsed, 0.5 * static_cast<double>(wall.elapsed())) << cpuUsed << " ms of CPU in " << wall.elapsed();

  device.Plug();
  ASSERT_TRUE(WaitUntil([&] { return f.dialog.SerialIsOpen(); }, 10000)) << f.LastStatus();
  EXPECT_EQ(f.LastStatus(), "Serial port " + device.Path() + " is back and open again");
  ASSERT_EQ(::write(device.Master(), "after", 5), 5);
  EXPECT_TRUE(WaitUntil([&] { return f.Received() == "beforeafter"; })) << f.Received();
}

TEST(SerialUnplug, WithReconnectionOffThePortStaysClosed) {
  ScopedWorkingDirectory dir;
  PluggableDevice device((dir.Path() / "rig-adapter").string());
  DialogFixture f;
  Settings settings;
  settings.serialReconnect = false;
  f.dialog.SetAppSettings(settings);
  f.OpenSerial(device.Path());
  ASSERT_TRUE(f.dialog.SerialIsOpen()) << f.LastStatus();
  device.Unplug();
  ASSERT_TRUE(WaitUntil([&] { return !f.dialog.SerialIsOpen(); }));
  EXPECT_EQ(f.LastStatus(), "Serial port " + device.Path() + " is gone (unplugged?)");
  device.Plug();
  WaitUntil([] { return false; }, 1500);  // longer than a reconnection attempt takes
  EXPECT_FALSE(f.dialog.SerialIsOpen());
}

TEST(SerialUnplug, OpeningAnotherLinkStopsTheReconnection) {
  ScopedWorkingDirectory dir;
  PluggableDevice device((dir.Path() / "rig-adapter").string());
  DialogFixture f;
  f.OpenSerial(device.Path());
  device.Unplug();
  ASSERT_TRUE(WaitUntil([&] { return !f.dialog.SerialIsOpen(); }));
  f.OpenUdpOnFreePort();
  device.Plug();
  WaitUntil([] { return false; }, 1500);
  EXPECT_FALSE(f.dialog.SerialIsOpen());
  EXPECT_NE(f.dialog.BoundUdpPort(), 0);
}

// Resident memory of this process in kilobytes.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

TEST(SerialFlood, EveryByteArrivesInOrderAndMemoryStaysFlat) {
  PtyPair pty;
  DialogFixture f;
  f.dialog.ShowSelectedPage(FindPage("Osc Out")->tab);  // a page that keeps nothing it receives
  f.OpenSerial(pty.SlavePath());
  ASSERT_TRUE(f.dialog.SerialIsOpen());
  // The writer blocks when the line is full: that is the push-back under test.
  ::fcntl(pty.Master(), F_SETFL, ::fcntl(pty.Master(), F_GETFL) & ~O_NONBLOCK);

  constexpr size_t kTotal = 24u << 20;
  size_t received = 0;
  size_t mismatches = 0;
  long peakKb = 0;
  const long baseKb = ResidentKb();
  f.onChunk = [&](const Chunk& chunk) {
    for (char c : chunk.bytes) {
      if (static_cast<unsigned char>(c) != static_cast<unsigned char>((received * 7) % 251)) ++mismatches;
      ++received;
    }
    if ((received & 0xffff) < 90) peakKb = std::max(peakKb, ResidentKb());
    f.chunks.clear();  // the fixture would keep every chunk
  };
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    std::vector<char> block(4096);
    for (size_t sent = 0; sent < kTotal && !stop;) {
      for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(((sent + i) * 7) % 251);
      const ssize_t n = ::write(pty.Master(), block.data(), std::min(block.size(), kTotal - sent));
      if (n <= 0) break;
      // A short write leaves the rest of the block: continue the pattern where it stopped.
      sent += static_cast<size_t>(n);
    }
  });
  const bool all = WaitUntil([&] { return received >= kTotal; }, 120000);
  stop = true;
  if (!all) ::close(::dup(pty.Master()));
  writer.join();
  EXPECT_TRUE(all) << received << " of " << kTotal;
  EXPECT_EQ(received, kTotal);
  EXPECT_EQ(mismatches, 0u);
  // A generous bound: far below what the flood would take if it were held in memory.
  EXPECT_LT(peakKb - baseKb, 8 * 1024) << "resident memory grew by " << (peakKb - baseKb) << " kB";
}

TEST(TcpPeer, CloseAndResetAreEachNamedAndTheLinkStaysAsItWas) {
  struct Row {
    const char* name;
    bool reset;
    const char* status;
  };
  const std::vector<Row> rows = {
      {"close", false, "The TCP peer closed the connection"},
      {"reset", true, "The TCP peer reset the connection"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LoopbackSocket listener(SOCK_STREAM);
    ASSERT_EQ(::listen(listener.Fd(), 1), 0);
    DialogFixture f;
    f.dialog.SetRemoteAddress(0x7f000001, listener.Port());
    f.Click(MainDialogModel::kIdOpenTcp);
    const int peer = ::accept(listener.Fd(), nullptr, nullptr);
    ASSERT_GE(peer, 0);
    ASSERT_EQ(::send(peer, "last words", 10, 0), 10);
    ASSERT_TRUE(WaitUntil([&] { return f.Received() == "last words"; }));
    if (row.reset) {
      const linger abortive{1, 0};
      ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    }
    ::close(peer);
    EXPECT_TRUE(WaitUntil([&] { return f.LastStatus() == row.status; })) << f.LastStatus();
    EXPECT_TRUE(f.dialog.TcpIsOpen());  // the link stays until the user opens another
    const size_t said = f.statuses.size();
    WaitUntil([] { return false; }, 100);
    EXPECT_EQ(f.statuses.size(), said);  // said once
  }
}

}  // namespace
}  // namespace ondrel::test
