/*
 * Decides from dotted IPv4 texts whether a remote client may connect: addresses become host-order
 * integers through inet_pton, allow-list entries become address/prefix networks, and peerAllowed
 * checks loopback, the own address, the allow-list, then the own subnet. Every function is
 * stateless and parses its texts again on each call.
 */
#include "remote/PeerAdmission.h"

#include <arpa/inet.h>
#include <charconv>

namespace z5::remote {

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001; // 127.0.0.1
constexpr int kAddressBits = 32;

// Sets the leading prefixLength bits: /24 gives 0xFFFFFF00, /32 gives all ones, /0 or less gives
// none.
std::uint32_t netmask(int prefixLength) {
    // A shift by the whole width is undefined: /0 is every address.
    if (prefixLength <= 0) {
        return 0;
    }
    return prefixLength >= kAddressBits ? ~std::uint32_t{0}
                                        : ~std::uint32_t{0} << (kAddressBits - prefixLength);
}

bool isSeparator(char c) {
    return c == ';' || c == ',' || c == ' ' || c == '\t';
}

std::optional<Ipv4Network> parseEntry(std::string_view entry) {
    const std::size_t slash = entry.find('/');
    const std::optional<std::uint32_t> address = parseIpv4(entry.substr(0, slash));
    if (!address) {
        return std::nullopt;
    }
    if (slash == std::string_view::npos) {
        return Ipv4Network{*address, kAddressBits};
    }
    const std::string_view digits = entry.substr(slash + 1);
    int prefix = -1;
    const char* end = digits.data() + digits.size();
    const auto [ptr, error] = std::from_chars(digits.data(), end, prefix);
    if (digits.empty() || error != std::errc() || ptr != end || prefix < 0 ||
        prefix > kAddressBits) {
        return std::nullopt;
    }
    return Ipv4Network{*address, prefix};
}

} // namespace

bool Ipv4Network::contains(std::uint32_t host) const {
    const std::uint32_t mask = netmask(prefixLength);
    return (host & mask) == (address & mask);
}

std::optional<std::uint32_t> parseIpv4(std::string_view text) {
    // inet_pton takes exactly four decimal parts without leading zeros, nothing around them.
    const std::string terminated(text);
    in_addr parsed{};
    if (::inet_pton(AF_INET, terminated.c_str(), &parsed) != 1) {
        return std::nullopt;
    }
    return ntohl(parsed.s_addr);
}

std::vector<Ipv4Network> parseAllowList(std::string_view text) {
    std::vector<Ipv4Network> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && !isSeparator(text[end])) {
            ++end;
        }
        if (end > start) {
            if (const std::optional<Ipv4Network> entry =
                    parseEntry(text.substr(start, end - start))) {
                entries.push_back(*entry);
            }
        }
        // Steps past the separator; consecutive separators give empty runs that are skipped, and
        // at the end this passes the size and ends the loop.
        start = end + 1;
    }
    return entries;
}

bool peerAllowed(std::string_view peer, const OwnNetwork& own, std::string_view allowList) {
    const std::optional<std::uint32_t> host = parseIpv4(peer);
    if (!host) {
        return false;
    }
    const std::optional<std::uint32_t> ownAddress = parseIpv4(own.address);
    if (*host == kLoopback || host == ownAddress) {
        return true;
    }
    const std::vector<Ipv4Network> allowed = parseAllowList(allowList);
    // Only valid entries count: a list of nothing but malformed entries falls through to the
    // subnet rule.
    if (!allowed.empty()) {
        for (const Ipv4Network& network : allowed) {
            if (network.contains(*host)) {
                return true;
            }
        }
        return false;
    }
    return ownAddress && Ipv4Network{*ownAddress, own.prefixLength}.contains(*host);
}

} // namespace z5::remote
