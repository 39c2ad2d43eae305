#pragma once
// Small helpers shared by the socket links.
#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/net_types.h"

namespace ondrel {

sockaddr_in ToSockaddr(const Ipv4Endpoint& endpoint);
Ipv4Endpoint FromSockaddr(const sockaddr_in& address);

// Returns 0, or the errno of the failing fcntl.
int SetNonBlocking(int fd);

// "a.b.c.d" to host byte order; blank or missing fields read as 0, a field keeps its
// last three digits' worth as the address control does (at most 255).
uint32_t ParseDottedAddress(std::string_view text);
std::string DottedAddress(uint32_t ip);

// The port edit: atoi's reading (white space, sign, digits up to the first other
// character); nullopt when that reads 0, else the value modulo 65536.
std::optional<uint16_t> ParsePortText(std::string_view text);

// Whether the local host name resolves to an IPv4 address (the check the UDP opens
// make before anything other than loopback).
bool LocalHostNameResolves();

}  // namespace ondrel
