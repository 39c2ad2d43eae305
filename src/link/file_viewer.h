#pragma once
// Opens a file for the user to read, without a shell: the desktop's viewer for its
// type first, then a plain text editor.
//
// Never blocks on a viewer: the programs are started at once and a helper thread
// waits for them, so no child is left a zombie. The children get the file's absolute
// path as their one argument (a viewer started through the desktop's session does not
// share our current directory), standard streams on /dev/null (a viewer's chatter must
// not mix with ondrel-cli's output), none of our other descriptors (a viewer that
// outlives us must not hold our sockets' ports), and a session of their own (a Ctrl-C
// meant for ondrel-cli does not close the user's editor).
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace ondrel {

struct ViewerPrograms {
  // Exits 0 when the desktop has shown the file.
  std::string opener = "xdg-open";
  // Tried in order when the opener is missing or fails; the first that starts is kept.
  // Graphical editors only: a terminal editor started without a terminal shows nothing.
  std::vector<std::string> editors = {"gnome-text-editor", "gedit",  "kate", "kwrite", "mousepad", "xed", "pluma",
                                      "featherpad",        "leafpad"};
};

struct ViewerResult {
  enum class Outcome {
    Opened,          // the opener exited 0
    EditorStarted,   // the opener failed or was missing; an editor ran
    NothingStarted,  // neither the opener nor any editor could be started
  };
  Outcome outcome = Outcome::NothingStarted;
  std::string program;          // the program that showed the file, empty when none
  std::vector<pid_t> children;  // every child started; all of them reaped by now
};

// Returns true when the opener or an editor was started. Never blocks on the viewer.
bool OpenFileInViewer(const std::string& path);

// The same with the programs to try, and finished called once when every child has
// ended and been reaped: on a helper thread, or on the calling thread before the
// return when nothing could be started. finished may be empty.
bool OpenFileInViewer(const std::string& path, const ViewerPrograms& programs,
                      std::function<void(const ViewerResult&)> finished);

}  // namespace ondrel
