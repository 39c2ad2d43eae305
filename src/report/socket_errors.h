#pragma once
// The socket error texts shown after a failed network call. The platform's errno
// values are mapped onto the meanings of the Windows Sockets codes by name
// (ECONNREFUSED is WSAECONNREFUSED, and so on); the descriptions stay word for word.
#include <string_view>

namespace ondrel {

struct SocketErrorText {
  int wsaCode;              // the Windows Sockets number, e.g. 10061
  const char* name;         // e.g. "WSAECONNREFUSED"
  const char* description;  // ends in a line feed
};

// The description for an errno value, or nullptr when the code has none.
const SocketErrorText* FindSocketError(int errnoCode);

}  // namespace ondrel
