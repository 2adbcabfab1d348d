// Which clients the network binding serves: loopback and the own address always, the
// allow-list's entries when it has valid ones, else the own address's subnet.

#include "remote/PeerAdmission.h"

#include <gtest/gtest.h>

using namespace z5::remote;

TEST(PeerAdmission, ReadsDottedDecimalAddresses) {
    // 192.168.1.20 = 192 * 2^24 + 168 * 2^16 + 1 * 2^8 + 20
    EXPECT_EQ(parseIpv4("192.168.1.20"), 192u * 16777216u + 168u * 65536u + 1u * 256u + 20u);
    EXPECT_EQ(parseIpv4("0.0.0.0"), 0u);
    for (const char* bad : {"", "256.1.1.1", "1.2.3", "1.2.3.4.5", " 1.2.3.4", "host", "::1"}) {
        EXPECT_FALSE(parseIpv4(bad)) << bad;
    }
}

TEST(PeerAdmission, DecisionTable) {
    struct Case {
        const char* peer;
        OwnNetwork own;
        const char* allowList;
        bool served;
    };
    const OwnNetwork lan{"192.168.1.20", 24}; // 192.168.1.0 .. 192.168.1.255
    const Case cases[] = {
        // Without an allow-list: the subnet of the chosen address.
        {"192.168.1.77", lan, "", true},
        {"192.168.1.255", lan, "", true},
        {"192.168.2.77", lan, "", false},
        {"10.0.0.5", lan, "", false},
        {"172.16.9.9", {"172.16.0.1", 12}, "", true}, // 172.16.0.0 .. 172.31.255.255
        {"172.32.0.1", {"172.16.0.1", 12}, "", false},
        {"192.168.1.77", {"192.168.1.20", 32}, "", false}, // subnet unknown: the address alone
        // This computer, always.
        {"127.0.0.1", lan, "", true},
        {"127.0.0.1", lan, "10.0.0.5", true},
        {"192.168.1.20", lan, "10.0.0.5", true},
        {"127.0.0.3", lan, "", false},
        // An allow-list replaces the subnet.
        {"10.0.0.5", lan, "10.0.0.5", true},
        {"192.168.1.77", lan, "10.0.0.5", false},
        {"10.0.0.6", lan, "10.0.0.5;10.0.0.6", true},
        {"10.0.0.6", lan, " 10.0.0.5 , 10.0.0.6 ", true},
        {"172.16.200.1", lan, "172.16.0.0/16", true},
        {"172.17.0.1", lan, "172.16.0.0/16", false},
        {"8.8.8.8", lan, "0.0.0.0/0", true},
        // Malformed entries are ignored; a list of nothing else is no list.
        {"10.0.0.5", lan, "bogus;10.0.0.300;10.0.0.5", true},
        {"192.168.1.77", lan, "bogus;10.0.0.5", false},
        {"192.168.1.77", lan, "10.0.0.300;host.example;10.0.0.0/33;10.0.0.0/;;", true},
        {"10.0.0.7", lan, "10.0.0.300;host.example;10.0.0.0/33;10.0.0.0/;;", false},
        // No IPv4 peer.
        {"", lan, "", false},
        {"::1", lan, "0.0.0.0/0", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(peerAllowed(c.peer, c.own, c.allowList), c.served)
            << c.peer << " own " << c.own.address << "/" << c.own.prefixLength << " list \""
            << c.allowList << "\"";
    }
}
