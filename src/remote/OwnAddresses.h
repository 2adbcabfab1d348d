#pragma once

#include <optional>
#include <string>
#include <vector>

// The computer's own IPv4 addresses, from its network interfaces (Qt Network). Main thread.
namespace z5::remote {

// The dotted IPv4 addresses of the interfaces that are up, in the system's order, each once.
// Loopback addresses only when there is no other: a computer without a network still offers
// 127.0.0.1.
std::vector<std::string> getIPs();

// The prefix length of the interface entry that holds `address` (24 for 255.255.255.0);
// nothing when no interface holds it.
std::optional<int> prefixLengthOf(const std::string& address);

} // namespace z5::remote
