#pragma once
// Opens a file for the user to read, without a shell: the desktop's viewer for its
// type first, then a plain text editor.
#include <string>

namespace ondrel {

// Returns true when a viewer was started. Never blocks on the viewer.
bool OpenFileInViewer(const std::string& path);

}  // namespace ondrel
