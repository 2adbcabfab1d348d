// The remote server through real sockets on the loopback: replies, actions after the close,
// the access levels, and what misbehaving clients get.

#include "remote/RemoteServer.h"

#include "support/RemoteClient.h"

#include <QCoreApplication>
#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace z5::remote;
using z5::test::talk;
using z5::test::whileServing;

namespace {

// A number from /proc/self/status ("Threads:", "VmRSS:" in kB).
long processStatus(const std::string& wanted) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == wanted) {
            long n = 0;
            status >> n;
            return n;
        }
    }
    return -1;
}

int threadCount() {
    return static_cast<int>(processStatus("Threads:"));
}

struct ServerRig {
    ServerRig()
        : server({[this](const RemoteLine& line) -> std::optional<std::string> {
                      ++replies;
                      if (line.word() == "VER?") {
                          return "1.2.3;z5Analyzer;";
                      }
                      return std::nullopt;
                  },
                  [this](const RemoteLine& line) { acted.push_back(line.word()); }}) {
        server.setReadTimeoutMs(300);
    }
    RemoteServer server;
    int replies = 0;
    std::vector<std::string> acted;
};

} // namespace

TEST(RemoteServer, QueryIsAnsweredAndActionsRunAfterTheClose) {
    ServerRig rig;
    ASSERT_TRUE(rig.server.listen(1, "", 0));
    const quint16 port = rig.server.port();
    EXPECT_EQ(whileServing([port] { return talk(port, "VER?\n"); }), "1.2.3;z5Analyzer;\r\n");
    EXPECT_EQ(whileServing([port] { return talk(port, "AMPLA\r\n"); }), "");
    EXPECT_EQ(rig.acted, (std::vector<std::string>{"VER?", "AMPLA"}));
    // An empty line is a request too (an unknown one); a client that closes early is none.
    EXPECT_EQ(whileServing([port] { return talk(port, "\n"); }), "");
    EXPECT_EQ(whileServing([port] { return talk(port, "VER?"); }), "");
    EXPECT_EQ(rig.acted.size(), 3u);
}

TEST(RemoteServer, SilentAndEndlessClientsAreClosedWithoutAReply) {
    ServerRig rig;
    ASSERT_TRUE(rig.server.listen(1, "", 0));
    const quint16 port = rig.server.port();
    EXPECT_EQ(whileServing([port] { return talk(port, "", "127.0.0.1", true); }), "")
        << "closed after the read timeout";
    const std::string endless(kMaxLineBytes + 1000, 'A');
    EXPECT_EQ(whileServing([&] { return talk(port, endless + "\n"); }), "");
    EXPECT_TRUE(rig.acted.empty());
    EXPECT_EQ(whileServing([port] { return talk(port, "VER?\n"); }), "1.2.3;z5Analyzer;\r\n")
        << "and the next client is served";
}

TEST(RemoteServer, AccessLevels) {
    struct Case {
        int level;
        const char* address;
        const char* local;
        const char* second;
    };
    const Case cases[] = {
        {0, "", "<refused>", "<refused>"},
        {1, "", "1.2.3;z5Analyzer;\r\n", "<refused>"},
        {2, "127.0.0.2", "1.2.3;z5Analyzer;\r\n", "1.2.3;z5Analyzer;\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        ServerRig rig;
        ASSERT_TRUE(rig.server.listen(c.level, c.address, 0));
        EXPECT_EQ(rig.server.isListening(), c.level > 0);
        // Level 0 listens nowhere: try the port another server had.
        const quint16 port = c.level > 0 ? rig.server.port() : quint16(1);
        EXPECT_EQ(whileServing([port] { return talk(port, "VER?\n", "127.0.0.1"); }),
                  std::string(c.local));
        EXPECT_EQ(whileServing([port] { return talk(port, "VER?\n", "127.0.0.2"); }),
                  std::string(c.second));
    }
    ServerRig rig;
    EXPECT_FALSE(rig.server.listen(2, "10.255.255.254", 0)) << "not an own address";
    EXPECT_TRUE(rig.server.isListening()) << "127.0.0.1 all the same";
}

// The own address's clients pass the admission first: a refused one is closed unread, without
// a reply, and nothing is carried out. 127.0.0.1's binding is this computer's and never asks.
TEST(RemoteServer, ARefusedClientGetsNoReply) {
    ServerRig rig;
    std::vector<std::string> asked;
    bool admit = false;
    rig.server.setAdmission([&](const QHostAddress& peer) {
        asked.push_back(peer.toString().toStdString());
        return admit;
    });
    ASSERT_TRUE(rig.server.listen(2, "127.0.0.2", 0));
    const quint16 port = rig.server.port();
    EXPECT_EQ(whileServing([port] { return talk(port, "VER?\n", "127.0.0.2"); }), "");
    EXPECT_EQ(whileServing([port] { return talk(port, "AMPLA\n", "127.0.0.2"); }), "");
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.replies, 0);
    EXPECT_TRUE(rig.acted.empty());
    EXPECT_EQ(asked, (std::vector<std::string>{"127.0.0.1", "127.0.0.1"}));
    EXPECT_EQ(rig.server.openConnections(), 0u) << "refused ones take no place";

    EXPECT_EQ(whileServing([port] { return talk(port, "VER?\n", "127.0.0.1"); }),
              "1.2.3;z5Analyzer;\r\n");
    EXPECT_EQ(asked.size(), 2u);

    admit = true;
    EXPECT_EQ(whileServing([port] { return talk(port, "VER?\n", "127.0.0.2"); }),
              "1.2.3;z5Analyzer;\r\n");

    // A computer without a network offers 127.0.0.1 as its own address: bound once.
    EXPECT_TRUE(rig.server.listen(2, "127.0.0.1", 0));
    EXPECT_TRUE(rig.server.isListening());
}

// How much the process may grow over 10000 connections, kB. A sanitizer keeps freed memory
// in its quarantine (AddressSanitizer: 256 MB by default) or shadow, which is no memory kept
// per connection.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long kMostGrowthKb = (64 + 256) * 1024;
#else
constexpr long kMostGrowthKb = 64 * 1024;
#endif

// Many clients: valid queries, malformed and oversized lines, clients that never send. Every
// valid query is answered, the server never serves more than its bound at once, and it adds
// no threads and keeps no memory per connection.
TEST(RemoteServer, TenThousandConnections) {
    ServerRig rig;
    ASSERT_TRUE(rig.server.listen(1, "", 0));
    const quint16 port = rig.server.port();
    const int threadsBefore = threadCount();
    const long memoryBefore = processStatus("VmRSS:");
    std::size_t mostOpen = 0;
    auto result = std::async(std::launch::async, [port] {
        int answered = 0;
        int wrong = 0;
        std::vector<std::future<std::string>> silent;
        const std::string oversized(kMaxLineBytes + 10, 'x');
        for (int i = 0; i < 10000; ++i) {
            if (i % 500 == 0) {
                // Never sends: closed after the read timeout, while the others go on.
                silent.push_back(std::async(std::launch::async,
                                            [port] { return talk(port, "", "127.0.0.1", true); }));
            } else if (i % 1000 == 1) {
                wrong += talk(port, oversized).empty() ? 0 : 1;
            } else if (i % 10 == 2) {
                wrong += talk(port, "\x01;;;\xff garbage;\n").empty() ? 0 : 1;
            } else {
                (talk(port, "VER?\n") == "1.2.3;z5Analyzer;\r\n" ? answered : wrong) += 1;
            }
        }
        for (auto& s : silent) {
            (void)s.get();
        }
        return std::pair<int, int>(answered, wrong);
    });
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        mostOpen = std::max(mostOpen, rig.server.openConnections());
    }
    const auto [answered, wrong] = result.get();
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(answered, 7000);
    EXPECT_LE(mostOpen, static_cast<std::size_t>(RemoteServer::kMaxConnections));
    EXPECT_LE(threadCount(), threadsBefore + 1) << "no thread per connection";
    QCoreApplication::processEvents(); // the last sockets' deferred deletes
    EXPECT_LT(processStatus("VmRSS:") - memoryBefore, kMostGrowthKb)
        << "kB: nothing kept per connection";
}
