// "View File": the viewer chain starts real programs (true, false, touch, ls, echo
// stand in for the desktop's opener and editors) without a shell, never blocks,
// and reaps every child.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "link/file_viewer.h"
#include "temp_dir.h"

namespace ondrel {
namespace {

using Outcome = ViewerResult::Outcome;

class ViewFile : public ::testing::Test {
 protected:
  struct Run {
    bool started = false;
    bool finished = false;
    ViewerResult result;
  };

  // Starts the chain and waits, bounded, for it to report that every child has ended.
  static Run Open(const std::string& path, const ViewerPrograms& programs) {
    auto done = std::make_shared<std::promise<ViewerResult>>();
    std::future<ViewerResult> result = done->get_future();
    Run run;
    run.started = OpenFileInViewer(path, programs, [done](const ViewerResult& r) { done->set_value(r); });
    run.finished = result.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (run.finished) run.result = result.get();
    return run;
  }

  static void ExpectReaped(const ViewerResult& result) {
    for (pid_t pid : result.children) {
      errno = 0;
      EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1) << "child " << pid << " left unreaped";
      EXPECT_EQ(errno, ECHILD) << "child " << pid;
    }
  }

  test::ScopedWorkingDirectory m_workingDirectory;
  const std::filesystem::path& m_dir = m_workingDirectory.Path();
};

TEST_F(ViewFile, TriesTheOpenerThenEachEditorAndReapsEveryChild) {
  struct Row {
    const char* name;
    ViewerPrograms programs;
    bool started;
    Outcome outcome;
    std::string program;
    size_t children;
    bool fileTouched;  // touch as the editor creates the file: it ran with the path
  };
  const std::vector<Row> rows = {
      {"the opener shows it", {"true", {"touch"}}, true, Outcome::Opened, "true", 1, false},
      {"a failing opener falls back to the editor",
       {"false", {"touch"}},
       true,
       Outcome::EditorStarted,
       "touch",
       2,
       true},
      {"a missing opener falls back to the editor",
       {"/nonexistent/xdg-open", {"touch"}},
       true,
       Outcome::EditorStarted,
       "touch",
       1,
       true},
      {"editors that are missing are skipped",
       {"false", {"ondrel-no-such-editor", "/nonexistent/editor", "touch"}},
       true,
       Outcome::EditorStarted,
       "touch",
       2,
       true},
      {"nothing to start",
       {"/nonexistent/xdg-open", {"/nonexistent/editor"}},
       false,
       Outcome::NothingStarted,
       "",
       0,
       false},
      {"the opener fails and no editor exists", {"false", {}}, true, Outcome::NothingStarted, "", 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove("Freed.log");
    const Run run = Open("Freed.log", row.programs);
    EXPECT_EQ(run.started, row.started);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result.outcome, row.outcome);
    EXPECT_EQ(run.result.program, row.program);
    EXPECT_EQ(run.result.children.size(), row.children);
    EXPECT_EQ(std::filesystem::exists(m_dir / "Freed.log"), row.fileTouched);
    ExpectReaped(run.result);
  }
}

TEST_F(ViewFile, ThePathReachesTheProgramAsOneLiteralArgument) {
  const std::vector<std::string> names = {
      "-rf", "a b;touch pwned", "$(touch pwned)", "`touch pwned`", "it's \"quoted\" | x > y & z", "*",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const Run run = Open(name, {"touch", {}});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result.outcome, Outcome::Opened);
    ExpectReaped(run.result);
  }
  std::set<std::string> created;
  for (const auto& entry : std::filesystem::directory_iterator(m_dir)) created.insert(entry.path().filename());
  EXPECT_EQ(created, std::set<std::string>(names.begin(), names.end()));
}

TEST_F(ViewFile, ChildrenWriteNothingToOurStandardStreams) {
  const std::filesystem::path captured = m_dir / "captured.txt";
  std::fflush(stdout);
  std::fflush(stderr);
  const int savedOut = dup(STDOUT_FILENO);
  const int savedErr = dup(STDERR_FILENO);
  ASSERT_GE(savedOut, 0);
  ASSERT_GE(savedErr, 0);
  FILE* capture = std::fopen(captured.c_str(), "w");
  ASSERT_NE(capture, nullptr);
  dup2(fileno(capture), STDOUT_FILENO);
  dup2(fileno(capture), STDERR_FILENO);
  // ls complains on standard error about the missing file and fails; echo, the
  // editor, prints the path on standard output.
  const Run run = Open("no-such-file", {"ls", {"echo"}});
  dup2(savedOut, STDOUT_FILENO);
  dup2(savedErr, STDERR_FILENO);
  close(savedOut);
  close(savedErr);
  std::fclose(capture);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.result.outcome, Outcome::EditorStarted);
  EXPECT_EQ(std::filesystem::file_size(captured), 0u);
}

}  // namespace
}  // namespace ondrel
