#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which clients the remote server serves on the network: plain C++ on dotted IPv4 texts. Any
// thread.
namespace z5::remote {

// An IPv4 network: an address and how many of its leading bits name the network (0..32).
struct Ipv4Network {
    std::uint32_t address = 0; // host order
    int prefixLength = 32;

    bool contains(std::uint32_t host) const;
};

// A dotted-decimal IPv4 address ("192.168.1.20"), host order; nothing for anything else.
std::optional<std::uint32_t> parseIpv4(std::string_view text);
// The valid entries of an allow-list: addresses ("192.168.1.20") or networks
// ("192.168.1.0/24"), apart by ";", "," or blanks. Malformed entries are skipped.
std::vector<Ipv4Network> parseAllowList(std::string_view text);

// The address the server listens on at level "Network", with its interface's prefix length.
struct OwnNetwork {
    std::string address;
    int prefixLength = 32; // unknown: the address alone
};

// Whether a client at `peer` is served on the network binding. 127.0.0.1 and the own address
// are this computer and always are. An allow-list with valid entries names the only others;
// without one, clients in the own address's subnet are served. A peer that is no IPv4
// address never is.
bool peerAllowed(std::string_view peer, const OwnNetwork& own, std::string_view allowList);

} // namespace z5::remote
