#include "link/file_viewer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace ondrel {
namespace {

// Attributes and descriptor actions for every child; built once per spawn, freed by RAII.
class SpawnSetup {
 public:
  SpawnSetup() {
    m_attrOk = posix_spawnattr_init(&m_attr) == 0;
    m_actionsOk = posix_spawn_file_actions_init(&m_actions) == 0;
    if (!m_attrOk || !m_actionsOk) return;
    sigset_t none;
    sigemptyset(&none);
    // Dispositions we ignore would survive the exec; the viewer gets the defaults.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGCHLD}) sigaddset(&defaults, sig);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;
#endif
    m_ok = posix_spawnattr_setflags(&m_attr, flags) == 0 && posix_spawnattr_setsigmask(&m_attr, &none) == 0 &&
           posix_spawnattr_setsigdefault(&m_attr, &defaults) == 0 &&
           posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
           posix_spawn_file_actions_addopen(&m_actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
           posix_spawn_file_actions_adddup2(&m_actions, STDOUT_FILENO, STDERR_FILENO) == 0;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    m_ok = m_ok && posix_spawn_file_actions_addclosefrom_np(&m_actions, STDERR_FILENO + 1) == 0;
#endif
  }
  ~SpawnSetup() {
    if (m_actionsOk) posix_spawn_file_actions_destroy(&m_actions);
    if (m_attrOk) posix_spawnattr_destroy(&m_attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Starts program (looked up on PATH unless it holds a '/') with path as its one
  // argument: an argv, never a command line. Returns the pid, or -1.
  pid_t Spawn(const std::string& program, const std::string& path) {
    if (!m_ok || program.empty()) return -1;
    std::string argv0 = program;
    std::string argv1 = path;
    char* argv[] = {argv0.data(), argv1.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, program.c_str(), &m_actions, &m_attr, argv, environ) != 0) return -1;
    return pid;
  }

 private:
  posix_spawnattr_t m_attr{};
  posix_spawn_file_actions_t m_actions{};
  bool m_attrOk = false;
  bool m_actionsOk = false;
  bool m_ok = false;  // both made and every setting taken
};

// Waits for the child and reaps it; true when it exited with status 0.
bool WaitForExit(pid_t pid) {
  int status = 0;
  pid_t reaped = -1;
  do {
    reaped = waitpid(pid, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  return reaped == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts the first editor that starts; its pid, or -1 with program left empty.
pid_t SpawnEditor(const ViewerPrograms& programs, const std::string& path, std::string& program) {
  SpawnSetup setup;
  for (const std::string& editor : programs.editors) {
    const pid_t pid = setup.Spawn(editor, path);
    if (pid > 0) {
      program = editor;
      return pid;
    }
  }
  program.clear();
  return -1;
}

struct Chain {
  ViewerPrograms programs;
  std::string path;
  std::function<void(const ViewerResult&)> finished;
  ViewerResult result;
  pid_t opener = -1;  // waited for first, when it started
  pid_t editor = -1;  // started already, when the opener could not be
};

// The waiting half: runs on the helper thread (or inline when none can be made).
void RunChain(Chain& chain) {
  ViewerResult& result = chain.result;
  if (chain.opener > 0) {
    if (WaitForExit(chain.opener)) {
      result.outcome = ViewerResult::Outcome::Opened;
      result.program = chain.programs.opener;
    } else {
      chain.editor = SpawnEditor(chain.programs, chain.path, result.program);
      if (chain.editor > 0) result.children.push_back(chain.editor);
    }
  }
  if (chain.editor > 0) {
    WaitForExit(chain.editor);
    result.outcome = ViewerResult::Outcome::EditorStarted;
  }
  if (chain.finished) chain.finished(result);
}

std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.string();
}

}  // namespace

bool OpenFileInViewer(const std::string& path) { return OpenFileInViewer(path, ViewerPrograms{}, {}); }

bool OpenFileInViewer(const std::string& path, const ViewerPrograms& programs,
                      std::function<void(const ViewerResult&)> finished) {
  // Shared, so the chain is still here if the thread cannot be made.
  auto chain = std::make_shared<Chain>();
  chain->programs = programs;
  chain->finished = std::move(finished);
  // An empty name would make the absolute path the current directory.
  if (!path.empty()) {
    // Absolute, so a name starting with '-' can never read as an option either.
    chain->path = AbsolutePath(path);
    chain->opener = SpawnSetup().Spawn(programs.opener, chain->path);
    if (chain->opener > 0) {
      chain->result.children.push_back(chain->opener);
    } else {
      chain->editor = SpawnEditor(programs, chain->path, chain->result.program);
      if (chain->editor > 0) chain->result.children.push_back(chain->editor);
    }
  }
  const bool started = chain->opener > 0 || chain->editor > 0;
  if (!started) {
    if (chain->finished) chain->finished(chain->result);
    return false;
  }
  try {
    std::thread([chain] { RunChain(*chain); }).detach();
  } catch (const std::system_error&) {
    // No thread to wait with: wait here rather than leave a zombie. The opener
    // normally hands the file to the desktop and ends at once.
    RunChain(*chain);
  }
  return true;
}

}  // namespace ondrel
