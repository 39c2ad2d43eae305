// ondrel-cli's exit code tells: a recording a full disk ended, and output nobody can
// read (a full disk, a closed pipe), end the run with a non-zero code and one line on
// standard error.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "capture/capture_writer.h"
#include "link_test_support.h"
#include "temp_dir.h"

namespace ondrel::test {
namespace {

// ondrel-cli as a child with its standard output on outFd (or a pipe the test reads
// when outFd is -1) and its files limited to fileLimit bytes (a disk that is full).
class Child {
 public:
  Child(const std::vector<std::string>& args, int outFd, rlim_t fileLimit = RLIM_INFINITY) {
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    if (outFd < 0 && ::pipe(out) != 0) throw std::runtime_error("pipe");
    if (::pipe(err) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> argv = {ONDREL_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    m_pid = ::fork();
    if (m_pid == 0) {
      ::dup2(outFd < 0 ? out[1] : outFd, STDOUT_FILENO);
      ::dup2(err[1], STDERR_FILENO);
      const int nothing = ::open("/dev/null", O_RDONLY);
      ::dup2(nothing, STDIN_FILENO);
      // A write past the limit fails with EFBIG instead of ending the process.
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{fileLimit, fileLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::execv(pointers[0], pointers.data());
      ::_exit(127);
    }
    if (outFd < 0) {
      ::close(out[1]);
      m_out = out[0];
    }
    ::close(err[1]);
    m_err = err[0];
  }
  ~Child() {
    if (m_pid > 0 && !m_exited) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0) ::close(m_out);
    ::close(m_err);
  }
  // Reads standard output until it holds needle, for at most timeoutMs.
  bool ReadUntil(const std::string& needle, int timeoutMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (output.find(needle) == std::string::npos) {
      if (clock.elapsed() > timeoutMs || !ReadSome(m_out, output, 100)) return false;
    }
    return true;
  }
  // Waits for the end (reading what comes meanwhile); the exit code, or -1 after timeoutMs.
  int Wait(int timeoutMs = 15000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
      if (m_out >= 0) ReadSome(m_out, output, 0);
      ReadSome(m_err, errors, 20);
      int status = 0;
      if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_exited = true;
        while (ReadSome(m_err, errors, 0)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    return -1;
  }
  std::string output, errors;

 private:
  static bool ReadSome(int fd, std::string& into, int timeoutMs) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, timeoutMs) <= 0) return timeoutMs > 0;  // nothing yet is not the end
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    into.append(buffer, static_cast<size_t>(n));
    return true;
  }
  pid_t m_pid = -1;
  int m_out = -1, m_err = -1;
  bool m_exited = false;
};

TEST(CliExit, ARecordingEndedByAFullDiskFailsTheRunWithOneLine) {
  const std::string file = ::testing::TempDir() + "ondrel_full_disk.pcapng";
  std::remove(file.c_str());
  const uint16_t port = LoopbackSocket(SOCK_DGRAM).Port();
  // Room for the file's header and a few records, not for all.
  Child cli({"--udp", "--port", std::to_string(port), "--record", file, "--seconds", "3"}, -1, 4096);
  ASSERT_TRUE(cli.ReadUntil("Open UDP Port")) << cli.output << cli.errors;
  LoopbackSocket sender(SOCK_DGRAM);
  for (int i = 0; i < 20 && cli.output.find("stopped after") == std::string::npos; ++i) {
    sender.SendTo(port, std::string(500, 'x'));
    cli.ReadUntil("stopped after", 200);
  }
  ASSERT_NE(cli.output.find("stopped after"), std::string::npos) << cli.output;
  EXPECT_EQ(cli.Wait(), 1) << cli.errors;
  EXPECT_EQ(std::count(cli.errors.begin(), cli.errors.end(), '\n'), 1) << cli.errors;
  EXPECT_EQ(cli.errors.rfind("ondrel-cli: Recording to " + file + " stopped after ", 0), 0u) << cli.errors;
  EXPECT_NE(cli.errors.find("File too large"), std::string::npos) << cli.errors;
  std::remove(file.c_str());
}

TEST(CliExit, OutputThatCannotBeWrittenEndsTheRunWithOneLine) {
  struct Row {
    const char* name;
    const char* reason;
  };
  for (const Row& row : {Row{"a full disk", "No space left on device"}, Row{"a closed pipe", "Broken pipe"}}) {
    SCOPED_TRACE(row.name);
    int fd = -1;
    int pipeFds[2] = {-1, -1};
    if (std::string(row.name) == "a full disk") {
      fd = ::open("/dev/full", O_WRONLY);
      if (fd < 0) GTEST_SKIP() << "no /dev/full";
    } else {
      ASSERT_EQ(::pipe(pipeFds), 0);
      ::close(pipeFds[0]);  // nobody reads
      fd = pipeFds[1];
    }
    // The status line of the open is the first output; it cannot be written.
    Child cli({"--udp", "--port", std::to_string(LoopbackSocket(SOCK_DGRAM).Port()), "--seconds", "30"}, fd);
    ::close(fd);
    EXPECT_EQ(cli.Wait(), 1) << cli.errors;
    EXPECT_EQ(cli.errors, std::string("ondrel-cli: standard output cannot be written: ") + row.reason + "\n");
  }
}

// The modes that do not show a page (a generator, a re-send, the lists and texts) say
// the same when their output is lost, and still do their work: the datagrams go out.
TEST(CliExit, EveryOtherModeTellsOutputThatCannotBeWritten) {
  const int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  ScopedWorkingDirectory dir;
  const CaptureInterface udp{CaptureLink::Udp, "udp:55535", "UDP"};
  CaptureRecord record;
  record.bytes = "chunk";
  record.peer = {0x7f000001, 4000};
  const std::string capture = (dir.Path() / "resend.pcapng").string();
  std::ofstream(capture, std::ios::binary) << CaptureWriter::Encode({{udp, record}, {udp, record}});

  LoopbackSocket receiver(SOCK_DGRAM);
  const std::string to = "udp:127.0.0.1:" + std::to_string(receiver.Port());
  struct Row {
    const char* name;
    std::vector<std::string> args;
    int datagrams;  // expected at the receiver
  };
  const Row rows[] = {
      {"generator", {"--generate", "freed", "--to", to, "--count", "3", "--rate", "1000"}, 3},
      {"re-send", {"--replay", capture, "--to", to, "--pace", "max"}, 2},
      {"generator list", {"--generate", "list"}, 0},
      {"help", {"--help"}, 0},
      {"version", {"--version"}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Child cli(row.args, full);
    EXPECT_EQ(cli.Wait(), 1) << cli.errors;
    EXPECT_EQ(cli.errors, "ondrel-cli: standard output cannot be written: No space left on device\n");
    int received = 0;
    std::string datagram;
    while (received < row.datagrams + 1 && receiver.Receive(datagram, 200)) ++received;
    EXPECT_EQ(received, row.datagrams);
  }
  ::close(full);
}

}  // namespace
}  // namespace ondrel::test
