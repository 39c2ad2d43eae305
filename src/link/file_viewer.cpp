#include "link/file_viewer.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace ondrel {
namespace {

// Starts program with path as its one argument (argv, not a command line, so no
// character of the path is ever interpreted). Returns the child's pid or -1.
pid_t Spawn(const char* program, const std::string& path) {
  std::vector<char*> argv = {const_cast<char*>(program), const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

}  // namespace

bool OpenFileInViewer(const std::string& path) {
  // xdg-open answers quickly with its exit code: 0 when the desktop found a viewer.
  const pid_t opener = Spawn("xdg-open", path);
  if (opener > 0) {
    int status = 0;
    if (waitpid(opener, &status, 0) == opener && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  }
  // Graphical editors only: a terminal editor started without a terminal shows nothing.
  const char* editors[] = {"gnome-text-editor", "gedit", "kate", "kwrite", "mousepad", "xed", "pluma", "leafpad"};
  for (const char* editor : editors) {
    const pid_t pid = Spawn(editor, path);
    if (pid > 0) return true;
  }
  return false;
}

}  // namespace ondrel
