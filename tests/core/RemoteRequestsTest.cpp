/*
 * Checks RemoteRequests, the queue carrying text requests from connection threads to the main
 * thread. post appends, take removes the oldest request or returns an empty optional, and
 * pendingCount reports what is left. remoteOutcome gives what a remote client reads. It stays
 * Pending while any posted "MEASURE" still lacks its measurementEnded call.
 */
#include "core/RemoteRequests.h"

#include <array>
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using z5::core::RemoteRequests;

namespace {

TEST(RemoteRequests, OldestFirstEachTakenOnce) {
    RemoteRequests requests;
    // An empty queue yields an empty optional, not an empty string.
    EXPECT_FALSE(requests.take().has_value());

    requests.post("AMPLE");
    // post drops the empty text but keeps the second "AMPLE": duplicates are queued, not merged.
    requests.post("");
    requests.post("MEASURE");
    requests.post("AMPLE");
    EXPECT_EQ(requests.pendingCount(), 3u) << "an empty text is no request";

    EXPECT_EQ(requests.take(), "AMPLE");
    EXPECT_EQ(requests.take(), "MEASURE");
    EXPECT_EQ(requests.take(), "AMPLE");
    EXPECT_FALSE(requests.take().has_value());
    EXPECT_EQ(requests.pendingCount(), 0u);
}

// Each posted "MEASURE" keeps the outcome pending until its own run has ended.
TEST(RemoteRequests, OutcomeIsPendingUntilEveryPostedMeasureHasEnded) {
    using z5::core::SeriesOutcome;
    RemoteRequests requests;
    EXPECT_EQ(requests.remoteOutcome().outcome, SeriesOutcome::Measured) << "before any run";
    EXPECT_TRUE(requests.remoteOutcome().text.empty());

    requests.post("AMPLE");
    EXPECT_EQ(requests.remoteOutcome().outcome, SeriesOutcome::Measured) << "a mode word is no run";
    requests.post("MEASURE");
    requests.post("MEASURE");
    // Two "MEASURE" posts need two measurementEnded calls. Only the second call's outcome and text
    // are reported, so the earlier SignalHigh never shows.
    requests.measurementEnded({SeriesOutcome::SignalHigh, "Abort, signal high!"});
    EXPECT_EQ(requests.remoteOutcome().outcome, SeriesOutcome::Pending) << "one still waits";
    requests.measurementEnded({SeriesOutcome::SignalLow, "Abort, signal low"});
    EXPECT_EQ(requests.remoteOutcome().outcome, SeriesOutcome::SignalLow);
    EXPECT_EQ(requests.remoteOutcome().text, "Abort, signal low");
}

// Connection threads post while the main thread takes: nothing is lost, nothing comes twice,
// and each thread's requests keep their order. Run it under the thread sanitizer preset too.
TEST(RemoteRequests, PostsFromSeveralThreadsWhileTheMainThreadTakes) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    RemoteRequests requests;
    std::atomic<int> running{kThreads};

    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&requests, &running, t] {
            for (int i = 0; i < kPerThread; ++i) {
                requests.post(std::to_string(t) + ":" + std::to_string(i));
            }
            running.fetch_sub(1);
        });
    }

    // Requests read "thread:index". nextExpected holds the index each thread's next request must
    // carry, so a gap or repeat clears inOrder.
    std::array<int, kThreads> nextExpected{};
    int taken = 0;
    bool inOrder = true;
    const auto takeAll = [&] {
        while (const auto request = requests.take()) {
            const auto colon = request->find(':');
            const int thread = std::stoi(request->substr(0, colon));
            const int index = std::stoi(request->substr(colon + 1));
            inOrder = inOrder && index == nextExpected.at(static_cast<std::size_t>(thread));
            nextExpected.at(static_cast<std::size_t>(thread)) = index + 1;
            ++taken;
        }
    };
    // running reaches zero only after a poster's last post, so requests posted after the last
    // drain in this loop are still collected by the final drain after the joins.
    while (running.load() > 0) {
        takeAll();
        std::this_thread::yield();
    }
    for (auto& poster : posters) {
        poster.join();
    }
    takeAll();

    EXPECT_TRUE(inOrder);
    EXPECT_EQ(taken, kThreads * kPerThread);
    for (int next : nextExpected) {
        EXPECT_EQ(next, kPerThread);
    }
    EXPECT_EQ(requests.pendingCount(), 0u);
}

} // namespace
