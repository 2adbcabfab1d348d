// The program started with --audio jack, driven as an automation client drives it, on a private
// JACK server that is down at first, starts, stalls, shuts down and starts again. The device
// under test is a separate JACK client: input 1 straight through, input 2 through a
// second-order Butterworth high-pass whose digital response the test computes from its
// coefficients.

#include "core/Modes.h"
#include "shell/StatusBarWidget.h"
#include "support/JackLoopClient.h"
#include "support/PrivateJackServer.h"
#include "support/ProgramRig.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

using namespace z5;

namespace {

constexpr double kRate = 48000.0;
constexpr double kCorner = 200.0; // Hz

test::Biquad highPass() {
    return test::butterworthHighPass(kCorner, kRate);
}

// The device under test wired to the program's ports (which exist while its server runs).
std::unique_ptr<test::JackLoopClient> wireDeviceUnderTest() {
    auto dut = std::make_unique<test::JackLoopClient>(0, highPass());
    for (const char* n : {"1", "2"}) {
        const std::string c(n);
        EXPECT_TRUE(dut->connect("z5Analyzer:out_" + c, "z5loop:in_" + c));
        EXPECT_TRUE(dut->connect("z5loop:out_" + c, "z5Analyzer:in_" + c));
    }
    return dut;
}

struct JackSession {
    JackSession() : program({procedures::AudioBackend::Jack, {}}), remote(program) {}

    std::string send(const std::string& line) { return remote.send(line); }
    // Waits for the requests left so far to be carried out.
    bool settle() {
        return QTest::qWaitFor(
            [&] {
                return program.station->controls().remoteRequests().pendingCount() == 0 &&
                       !program.instrument.messenbusy &&
                       !program.station->controls().runDriver().isStarting();
            },
            120000);
    }
    // Runs `action` once, on the main thread, in the middle of the next sweep: when it has
    // stored `points` points.
    void duringSweep(std::uint32_t points, std::function<void()> action) {
        auto* timer = new QTimer(program.window.get());
        QObject::connect(timer, &QTimer::timeout, [this, timer, points, action] {
            if (program.instrument.messenbusy && curve().eintraege >= points) {
                timer->stop();
                timer->deleteLater();
                action();
            }
        });
        timer->start(5);
    }
    bool startEnabled() const {
        return program.window->findChild<QPushButton*>(QStringLiteral("messen"))->isEnabled();
    }
    std::string infoLine() const {
        return program.window->findChild<shell::StatusBarWidget*>(QStringLiteral("StatusBar2"))
            ->panelText(0)
            .toStdString();
    }
    std::string logText() const {
        std::string all;
        for (const auto& entry : program.log.entries) {
            all += "\n  log: " + entry.second;
        }
        return all;
    }
    bool logged(const std::string& part) const {
        for (const auto& [level, text] : program.log.entries) {
            if (text.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    const core::TDatentyp& curve() const {
        return *program.instrument.messdata(1, core::kSlotAmplitude);
    }
    // Every stored point against the high-pass, from 20 Hz (-40 dB) up.
    void expectHighPassCurve(const char* which) const {
        SCOPED_TRACE(which);
        const core::TDatentyp& c = curve();
        ASSERT_GT(c.eintraege, 20u);
        EXPECT_LE(c.xx[0], 21.0f);
        for (std::uint32_t k = 0; k < c.eintraege; ++k) {
            EXPECT_NEAR(c.yy[k], highPass().responseDb(c.xx[k], kRate), 0.05) << c.xx[k] << " Hz";
        }
    }

    test::PrivateJackServer server{1024, static_cast<int>(kRate), false};
    test::FirstStart program;
    test::RemoteSession remote;
};

// Down at the start: nothing measures, and a remote client learns why.
TEST(JackSession, NothingMeasuresOnAStandInAndTheServerIsTakenWhenItStarts) {
    JackSession session;
    EXPECT_TRUE(session.program.instrument.fehler.no_soundkarte);
    EXPECT_FALSE(session.startEnabled());
    session.send("AMPLE");
    session.send("MEASURE");
    ASSERT_TRUE(session.settle());
    const std::string refused = session.send("ERROR?");
    EXPECT_EQ(refused.rfind("6;JACK: " + session.server.name() + " not running", 0), 0u) << refused;
    EXPECT_EQ(session.curve().eintraege, 0u) << "nothing measured on the bench instead";

    // The server starts: the program takes it within 2 s (a look a second, a refresh every
    // 750 ms), without a restart.
    ASSERT_TRUE(session.server.start());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !session.program.instrument.fehler.no_soundkarte; }, 2000));
    EXPECT_TRUE(session.startEnabled());
    EXPECT_EQ(session.infoLine(), "JACK server back");

    // At the first-start level (-40 dB), through the high-pass: the readings follow the
    // converter's full resolution down to -40 dB, not whole digits.
    auto dut = wireDeviceUnderTest();
    session.send("MEASURE");
    ASSERT_TRUE(session.settle());
    EXPECT_EQ(session.send("ERROR?"), "0;\r\n");
    session.expectHighPassCurve("first sweep");
}

// A stall of 300 ms in the middle of a sweep: the point it hits is measured again, and no
// point of the curve is wrong. A shutdown in the middle of the next sweep ends it with an
// error naming the point, and the curve stays the one measured before. The server back: it
// measures again.
TEST(JackSession, StallsAreMeasuredAgainAndALostServerEndsTheSweepWithAnError) {
    JackSession session;
    ASSERT_TRUE(session.server.start());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !session.program.instrument.fehler.no_soundkarte; }, 2000));
    auto dut = wireDeviceUnderTest();
    session.program.instrument.panel.TrackBarnae = 10;
    session.send("AMPLE");

    // From a thread of its own, so the stall falls into a recording (the main thread is
    // between two points when the sweep is looked at).
    std::thread stall;
    session.duringSweep(8, [&] {
        stall = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            session.server.pause(std::chrono::milliseconds(300));
        });
    });
    session.send("MEASURE");
    const bool settled = session.settle();
    ASSERT_TRUE(stall.joinable()) << "the stall came during the sweep";
    stall.join();
    ASSERT_TRUE(settled);
    EXPECT_EQ(session.send("ERROR?"), "0;\r\n");
    session.expectHighPassCurve("sweep with a stall");
    EXPECT_TRUE(session.logged("during the recording, try 1 of 3"))
        << "the point the stall hit was measured again" << session.logText();
    const std::uint32_t points = session.curve().eintraege;

    session.duringSweep(8, [&] { session.server.kill(); });
    session.send("MEASURE");
    ASSERT_TRUE(session.settle());
    const std::string error = session.send("ERROR?");
    EXPECT_EQ(error.rfind("5;", 0), 0u) << error;
    EXPECT_NE(error.find("No recording at "), std::string::npos) << error;
    EXPECT_NE(error.find("JACK server shut down"), std::string::npos) << error;
    EXPECT_EQ(session.curve().eintraege, points);
    session.expectHighPassCurve("the curve before the failed sweep");
    EXPECT_EQ(session.program.boxesShown().find("shut down"), std::string::npos)
        << "a remote run waits on no box" << session.program.boxesShown();
    EXPECT_TRUE(session.logged("JACK server shut down")) << session.logText();

    // Lost: named in the information line, Start off; back: measures again.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return session.program.instrument.fehler.no_soundkarte; }, 2000));
    EXPECT_FALSE(session.startEnabled());
    EXPECT_NE(session.infoLine().find(session.server.name() + " lost"), std::string::npos)
        << session.infoLine();
    dut.reset();
    ASSERT_TRUE(session.server.start());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !session.program.instrument.fehler.no_soundkarte; }, 2000));
    dut = wireDeviceUnderTest();
    session.send("MEASURE");
    ASSERT_TRUE(session.settle());
    EXPECT_EQ(session.send("ERROR?"), "0;\r\n");
    session.expectHighPassCurve("after the server came back");
}

} // namespace
