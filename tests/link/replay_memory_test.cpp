// A replay holds its capture in a compact form: replaying a file of many small records
// takes little more memory than the file itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "capture/capture_writer.h"
#include "pages/page_table.h"
#include "pages/rig/misc_view.h"
#include "temp_dir.h"

namespace ondrel::test {
namespace {

// Runs ondrel-cli to its end with its output discarded; its peak resident memory in
// bytes, or 0 when it did not end well.
uint64_t PeakMemoryOfCli(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {ONDREL_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int nothing = ::open("/dev/null", O_RDWR);
    ::dup2(nothing, STDIN_FILENO);
    ::dup2(nothing, STDOUT_FILENO);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

std::string CaptureOfSerialChunks(size_t count) {
  const CaptureInterface serial{CaptureLink::Serial, "/dev/ttyS0", "serial /dev/ttyS0"};
  std::vector<std::pair<CaptureInterface, CaptureRecord>> records;
  records.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    CaptureRecord r;
    r.link = CaptureLink::Serial;
    r.bytes = std::string(1 + i % 4, static_cast<char>('a' + i % 26));
    r.timeUs = i;
    r.pageId = MiscView::kPageId;
    r.round = static_cast<uint32_t>(i + 1);
    records.push_back({serial, r});
  }
  return CaptureWriter::Encode(records);
}

TEST(ReplayMemory, ACaptureOfManySmallRecordsTakesAboutItsOwnSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer keeps freed memory and pads every allocation";
#endif
  ScopedWorkingDirectory dir;
  const std::string small = CaptureOfSerialChunks(1);
  const std::string large = CaptureOfSerialChunks(200'000);
  std::ofstream("small.pcapng", std::ios::binary) << small;
  std::ofstream("large.pcapng", std::ios::binary) << large;
  const uint64_t base = PeakMemoryOfCli({"--replay", "small.pcapng", "--pace", "max"});
  const uint64_t peak = PeakMemoryOfCli({"--replay", "large.pcapng", "--pace", "max"});
  ASSERT_GT(base, 0u);
  ASSERT_GT(peak, 0u);
  EXPECT_LT(static_cast<double>(peak - std::min(peak, base)), 1.5 * static_cast<double>(large.size()))
      << "the replay of " << large.size() << " bytes took " << (peak - base) << " bytes more than one of one record";
}

}  // namespace
}  // namespace ondrel::test
