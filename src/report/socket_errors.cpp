#include "report/socket_errors.h"

#include <cerrno>
#include <iterator>

namespace ondrel {
namespace {

const SocketErrorText kTexts[] = {
    {10004, "WSAEINTR", "The (blocking) Windows Socket 1.1 call was canceled through WSACancelBlockingCall.\n"},
    {10013, "WSAEACCES",
     "Attempt to connect datagram socket to broadcast address failed because setsockopt option SO_BROADCAST is not "
     "enabled.\n"},
    {10014, "WSAEFAULT",
     "The name or the namelen parameter is not a valid part of the user address space, the namelen parameter is too "
     "small, or the name parameter contains incorrect address format for the associated address family.\n"},
    {10022, "WSAEINVAL",
     "The parameter s is a listening socket, or the destination address specified is not consistent with that of the "
     "constrained group the socket belongs to.\n"},
    {10035, "WSAEWOULDBLOCK",
     "The socket is marked as nonblocking and the connection cannot be completed immediately.\n"},
    {10036, "WSAEINPROGRESS",
     "A blocking Windows Sockets 1.1 call is in progress, or the service provider is still processing a callback "
     "function.\n"},
    {10037, "WSAEALREADY", "A nonblocking connect call is in progress on the specified socket.\n"},
    {10038, "WSAENOTSOCK", "The descriptor is not a socket.\n"},
    {10047, "WSAEAFNOSUPPORT", "Addresses in the specified family cannot be used with this socket.\n"},
    {10048, "WSAEADDRINUSE",
     "The socket's local address is already in use and the socket was not marked to allow address reuse with "
     "SO_REUSEADDR. This error usually occurs when executing bind, but could be delayed until this function if the "
     "bind was to a partially wild-card address (involving ADDR_ANY) and if a specific address needs to be committed "
     "at the time of this function.\n"},
    {10049, "WSAEADDRNOTAVAIL", "The remote address is not a valid address (such as ADDR_ANY)\n"},
    {10050, "WSAENETDOWN", "The network subsystem has failed.\n"},
    {10051, "WSAENETUNREACH", "The network cannot be reached from this host at this time.\n"},
    {10055, "WSAENOBUFS", "No buffer space is available. The socket cannot be connected.\n"},
    {10056, "WSAEISCONN", "The socket is already connected (connection-oriented sockets only).\n"},
    {10060, "WSAETIMEDOUT", "Attempt to connect timed out without establishing a connection.\n"},
    {10061, "WSAECONNREFUSED", "The attempt to connect was forcefully rejected.\n"},
    {10093, "WSANOTINITIALISED", "A successful WSAStartup must occur before using this function.\n"},
};

struct ErrnoToWsa {
  int errnoCode;
  int wsaCode;
};

// POSIX has no counterpart of WSANOTINITIALISED: no socket library needs starting.
// A closed descriptor (EBADF) is what "not a socket" means for a link that is not open.
const ErrnoToWsa kErrnoMap[] = {
    {EINTR, 10004},        {EACCES, 10013},      {EFAULT, 10014},        {EINVAL, 10022},       {EWOULDBLOCK, 10035},
    {EAGAIN, 10035},       {EINPROGRESS, 10036}, {EALREADY, 10037},      {ENOTSOCK, 10038},     {EBADF, 10038},
    {EAFNOSUPPORT, 10047}, {EADDRINUSE, 10048},  {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},     {ENETUNREACH, 10051},
    {ENOBUFS, 10055},      {EISCONN, 10056},     {ETIMEDOUT, 10060},     {ECONNREFUSED, 10061},
};

}  // namespace

const SocketErrorText* FindSocketError(int errnoCode) {
  if (errnoCode == 0) return nullptr;
  for (const ErrnoToWsa& entry : kErrnoMap) {
    if (entry.errnoCode != errnoCode) continue;
    for (const SocketErrorText& text : kTexts) {
      if (text.wsaCode == entry.wsaCode) return &text;
    }
  }
  return nullptr;
}

}  // namespace ondrel
