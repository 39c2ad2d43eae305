#pragma once
// The machine's own IPv4 addresses, for the "IP1" and "IP2" boxes.
#include <cstdint>
#include <vector>

namespace ondrel {

// Every IPv4 address of an interface that is up, in the system's order, with
// loopback addresses last (a user wants the address others can reach first).
// Host byte order.
std::vector<uint32_t> LocalIpv4Addresses();

}  // namespace ondrel
