// The page log file through the FreeD page's "File Log All Values" box: truncated at
// each check, a line per message, every line in the file while the program runs.
#include "pages/rig/page_log_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "feed_chunk.h"
#include "pages/rig/freed_view.h"
#include "protocols/freed/freed_encoder.h"
#include "recording_host.h"
#include "temp_dir.h"

namespace ondrel {
namespace {

// Runs each test in its own fresh directory, so test binaries running side by side
// never share a "Freed.log".
class PageLog : public ::testing::Test {
 protected:
  void SetUp() override { Window::SetStrictIds(true); }
  void TearDown() override { Window::SetStrictIds(false); }

  static std::string ReadFile(const std::string& path) { return test::ReadWholeFile(path); }
  void ClickLogBox(FreedView& page) {
    page.window()->InputClick(FreedView::kIdFileLog);
    page.OnEvent(host, {FreedView::kIdFileLog, EventKind::Click});
  }
  void Feed(FreedView& page, const FreedValues& values) { test::FeedChunk(page, host, FreedChunk(values)); }
  static FreedValues Pan(double degrees) {
    FreedValues values;
    values.pan = degrees;
    return values;
  }

  test::ScopedWorkingDirectory m_workingDirectory;
  test::RecordingHost host;
};

TEST_F(PageLog, WritesOneLinePerMessageInTheLogFormat) {
  FreedView page;
  page.CreateWindow(host);
  ClickLogBox(page);
  FreedValues values;
  values.x = 1.0;
  values.y = -0.5;
  values.z = 0.25;
  values.pan = 90.0;
  values.tilt = -45.5;
  values.roll = 0.0;
  values.focus = 1234;
  values.zoom = -5;
  Feed(page, values);
  // Chunks that are no message write nothing.
  std::string shortChunk(1025, '\0');
  page.OnData(host, shortChunk.data(), 28);
  // X, Y, Z, pan, tilt, roll, then focus before zoom.
  EXPECT_EQ(ReadFile("Freed.log"), "1.000000,-0.500000,0.250000,90.000000,-45.500000,0.000000,1234,-5\n");
}

TEST_F(PageLog, EveryLineIsInTheFileWhileItIsStillOpen) {
  FreedView page;
  page.CreateWindow(host);
  ClickLogBox(page);
  std::string expected;
  for (int i = 1; i <= 50; ++i) {
    Feed(page, Pan(i * 0.5));
    expected += Format("0.000000,0.000000,0.000000,%f,0.000000,0.000000,0,0\n", i * 0.5);
    ASSERT_EQ(ReadFile("Freed.log"), expected) << "after message " << i;
  }
  EXPECT_TRUE(page.LogFile().IsOpen());
}

TEST_F(PageLog, EachCheckStartsTheFileAfresh) {
  FreedView page;
  page.CreateWindow(host);
  ClickLogBox(page);  // checked
  Feed(page, Pan(1.0));
  ClickLogBox(page);  // cleared: closed, nothing more written
  EXPECT_FALSE(page.LogFile().IsOpen());
  Feed(page, Pan(2.0));
  EXPECT_EQ(ReadFile("Freed.log"), "0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,0,0\n");
  ClickLogBox(page);  // checked again: truncated
  EXPECT_EQ(ReadFile("Freed.log"), "");
  Feed(page, Pan(3.0));
  EXPECT_EQ(ReadFile("Freed.log"), "0.000000,0.000000,0.000000,3.000000,0.000000,0.000000,0,0\n");
}

TEST_F(PageLog, ARecreatedWindowPausesTheLogUntilTheBoxIsCheckedAgain) {
  FreedView page;
  page.CreateWindow(host);
  ClickLogBox(page);
  Feed(page, Pan(1.0));
  page.DestroyWindow();  // another tab
  page.CreateWindow(host);
  EXPECT_TRUE(page.LogFile().IsOpen());
  Feed(page, Pan(2.0));
  EXPECT_EQ(ReadFile("Freed.log"), "0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,0,0\n");
  ClickLogBox(page);
  Feed(page, Pan(4.0));
  EXPECT_EQ(ReadFile("Freed.log"), "0.000000,0.000000,0.000000,4.000000,0.000000,0.000000,0,0\n");
}

// A folder the log cannot be created in: read-only for the user; for root, who may
// write anywhere, the process file system, where no file can be created.
std::string UnwritableFolder() {
  std::filesystem::create_directory("readonly");
  ::chmod("readonly", 0555);
  if (std::FILE* probe = std::fopen("readonly/probe", "w")) {
    std::fclose(probe);
    return "/proc";
  }
  return std::filesystem::absolute("readonly").string();
}

TEST_F(PageLog, ALogThatCannotBeOpenedSaysSoOnceAndThePageGoesOn) {
  struct Row {
    const char* name;
    std::function<std::string()> prepare;  // makes the failure; returns the folder to work in
    std::string reason;
  };
  const std::vector<Row> rows = {
      {"a folder in the file's place",
       [] {
         std::filesystem::create_directory("Freed.log");
         return std::filesystem::current_path().string();
       },
       "Is a directory"},
      {"a read-only folder", [] { return UnwritableFolder(); }, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::ScopedWorkingDirectory scratch;
    const std::filesystem::path folder = row.prepare();
    const std::filesystem::path back = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    test::RecordingHost local;
    FreedView page;
    page.CreateWindow(local);
    page.window()->InputClick(FreedView::kIdFileLog);
    page.OnEvent(local, {FreedView::kIdFileLog, EventKind::Click});
    std::filesystem::current_path(back);
    EXPECT_FALSE(page.LogFile().IsOpen());
    for (double pan : {1.0, 2.0}) test::FeedChunk(page, local, FreedChunk(Pan(pan)));
    EXPECT_EQ(page.window()->Text(FreedView::kIdPan), "  2.000");  // decoding goes on
    ASSERT_EQ(local.sink.statuses.size(), 1u);
    EXPECT_EQ(local.sink.statuses[0].rfind("Log file Freed.log cannot be written: ", 0), 0u) << local.sink.statuses[0];
    EXPECT_NE(local.sink.statuses[0].find(row.reason), std::string::npos) << local.sink.statuses[0];
    EXPECT_TRUE(local.sink.boxes.empty());
  }
}

TEST_F(PageLog, AFullFileSystemSaysSoOncePerOpening) {
  // A device that is always full takes the open and fails every write.
  PageLogFile full("/dev/full");
  for (int opening = 1; opening <= 2; ++opening) {
    SCOPED_TRACE(opening);
    full.OnCheck(true, host.Report());
    ASSERT_TRUE(full.IsOpen());
    for (int i = 0; i < 3; ++i) full.Printf(host.Report(), "%d\n", i);
    ASSERT_EQ(host.sink.statuses.size(), static_cast<size_t>(opening));
    EXPECT_EQ(host.sink.statuses.back(),
              "Log file /dev/full: a line could not be written (No space left on device); later lines may be lost");
  }
  full.OnCheck(false, host.Report());
  EXPECT_FALSE(full.IsOpen());
  EXPECT_TRUE(host.sink.boxes.empty());
}

}  // namespace
}  // namespace ondrel
