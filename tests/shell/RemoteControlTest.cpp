// The program's remote control through a real socket: the window and the chart of the
// program, the replies as clients read them, and the actions on the window.

#include "shell/RemoteControl.h"

#include "core/CurveStore.h"
#include "core/NumberFormat.h"
#include "shell/ChartStation.h"
#include "shell/StatusBarWidget.h"
#include "support/FakeUi.h"
#include "support/RemoteClient.h"
#include "support/WindowServices.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace z5;
using test::talk;
using test::whileServing;

namespace {

struct RemoteRig : test::WindowServices {
    RemoteRig() {
        instrument.inidata.MessagesConfirmXYOverwriting = false;
        instrument.Pfad[1] = folder.path().toStdString();
        window = std::make_unique<shell::MainWindow>(services(), true);
        controls = std::make_unique<shell::RunControls>(*window, runServices());
        chart = std::make_unique<shell::ChartStation>(instrument);
        remote = std::make_unique<shell::RemoteControl>(instrument, *window, *controls, *chart,
                                                        remoteLog);
        remote->overrideAccess(1, "");
        remote->start(0);
    }
    std::string send(const std::string& line) {
        const quint16 port = remote->server().port();
        const std::string reply = whileServing([&] { return talk(port, line + "\n"); });
        QCoreApplication::processEvents();
        return reply;
    }
    std::string infoLine() const {
        return window->findChild<shell::StatusBarWidget*>("StatusBar2")->panelText(0).toStdString();
    }
    std::string local(std::string text) const {
        std::replace(text.begin(), text.end(), '.', core::userDecimalSeparator());
        return text;
    }

    std::vector<std::string> warnings() const {
        std::vector<std::string> texts;
        for (const auto& [level, text] : remoteLog.entries) {
            if (level == core::MsgDlgType::Warning) {
                texts.push_back(text);
            }
        }
        return texts;
    }

    QTemporaryDir folder;
    test::RecordingLog remoteLog;
    std::unique_ptr<shell::MainWindow> window;
    std::unique_ptr<shell::RunControls> controls;
    std::unique_ptr<shell::ChartStation> chart;
    std::unique_ptr<shell::RemoteControl> remote;
};

} // namespace

TEST(RemoteControl, QueriesReadTheWindowAndTheChart) {
    RemoteRig rig;
    EXPECT_NE(rig.send("VER?").find(";z5Analyzer;\r\n"), std::string::npos);
    EXPECT_EQ(rig.send("BUSY?"), "BUSY;0;\r\n");
    rig.instrument.messenbusy = true;
    EXPECT_EQ(rig.send("BUSY?"), "BUSY;1;\r\n");
    rig.instrument.messenbusy = false;

    core::TDatentyp& curve = *rig.instrument.messdata(3, core::kSlotAmplitude);
    for (int i = 0; i < 1000; ++i) {
        curve.append(20.0f + static_cast<float>(i), 80.25f);
    }
    rig.chart->transfer().showSlot(core::kSlotAmplitude);
    const std::string meas = rig.send("MEAS;3");
    EXPECT_EQ(std::count(meas.begin(), meas.end(), ';'), 2000) << "1000 pairs on one line";
    EXPECT_EQ(meas.rfind(rig.local("20.0;80.2;21.0;80.2;"), 0), 0u);
    EXPECT_EQ(rig.send("MEAS;9"), "\r\n") << "no such channel: an empty line";
    EXPECT_EQ(rig.send("GETMAXXPOINTS?;3"), "1000\r\n");

    rig.instrument.fx[2] = {100, 1000};
    EXPECT_EQ(rig.send("FPRESET?"), "0 0;100 1000;0 0;0 0;0 0;0 0;\r\n");
    const std::string mode = rig.send("MODE?");
    EXPECT_EQ(mode.substr(mode.size() - 6), "1;0;\r\n") << mode << ": curves in slot 1 only";
    EXPECT_FALSE(rig.instrument.ddeback.online) << "the flag ends with the command";

    // A query served while a remote measurement runs leaves the run's flag: its overwrite
    // question stays unasked.
    rig.instrument.ddeback.online = true;
    rig.send("BUSY?");
    rig.send("CHANNEL;1");
    EXPECT_TRUE(rig.instrument.ddeback.online);
    rig.instrument.ddeback.online = false;
}

TEST(RemoteControl, ActionsChangeTheWindow) {
    RemoteRig rig;
    rig.send("CHANNEL;3");
    EXPECT_EQ(rig.instrument.mode.lspindex, 3);
    rig.send("CHANNEL;x");
    EXPECT_EQ(rig.instrument.mode.lspindex, 1);
    rig.send("FMIN;50");
    EXPECT_EQ(rig.window->fminText(), "50");
    rig.send("TES");
    EXPECT_EQ(rig.infoLine(), "Remote access ok");

    rig.send("AMPLA");
    rig.send("MEASURE");
    // Busy from the moment the request is accepted, before the status timer starts its run,
    // until the run has ended.
    EXPECT_EQ(rig.send("BUSY?"), "BUSY;1;\r\n");
    EXPECT_EQ(rig.controls->remoteRequests().take(), "AMPLA");
    EXPECT_EQ(rig.controls->remoteRequests().take(), "MEASURE");
    EXPECT_EQ(rig.send("BUSY?"), "BUSY;1;\r\n");
    rig.controls->remoteRequests().measurementEnded({core::SeriesOutcome::Measured, {}});
    EXPECT_EQ(rig.send("BUSY?"), "BUSY;0;\r\n");
    rig.instrument.messenbusy = true;
    rig.send("MEASURE");
    EXPECT_EQ(rig.controls->remoteRequests().pendingCount(), 0u) << "nothing starts during a run";
    rig.instrument.messenbusy = false;

    // An unknown word goes to the information line, cleaned, and never into a box.
    rig.send("measure\x1b[2J");
    EXPECT_EQ(rig.infoLine(), "Unknown network command: measure[2J");

    rig.instrument.messdata(1, core::kSlotAmplitude)->append(100.0f, 1.0f);
    rig.instrument.messdata(1, core::kSlotAmplitude)->append(200.0f, 2.0f);
    rig.send("FILESAVE;bare.mdt");
    EXPECT_TRUE(QFileInfo::exists(rig.folder.filePath(QStringLiteral("bare.mdt"))));
    const std::string full = rig.folder.filePath(QStringLiteral("full.mdt")).toStdString();
    rig.send("FILESAVE;" + full);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(full)));

    rig.send("XY_SHOW_DATA;9;2");
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(rig.chart->chart().Data[k].DATAVISIBLE, k == 2) << k;
    }
}

// A second copy of the program (or another program) on the port: no error box, the
// information line and the log say who has the port, and the program goes on without remote
// access.
TEST(RemoteControl, ATakenPortIsNamedAndTheProgramGoesOn) {
    struct Case {
        const char* answer; // what the holder replies to the version query
        const char* holder;
    };
    for (const Case c : {Case{"2.0;z5Analyzer;\r\n", "another z5Analyzer"},
                         Case{"HTTP/1.0 400 Bad Request\r\n\r\n", "another program"}}) {
        SCOPED_TRACE(c.holder);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(fd, 4), 0);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        const quint16 port = ntohs(address.sin_port);
        // The holder answers from a thread of its own, as another process would.
        std::thread holder([fd, answer = std::string(c.answer)] {
            const int client = ::accept(fd, nullptr, nullptr);
            if (client >= 0) {
                char line[64];
                (void)::read(client, line, sizeof line);
                (void)::write(client, answer.data(), answer.size());
                ::close(client);
            }
        });

        RemoteRig rig;
        testing::internal::CaptureStderr();
        rig.remote->start(port);
        const std::string boxes = testing::internal::GetCapturedStderr();
        holder.join();
        ::close(fd);

        EXPECT_EQ(boxes.find("Error set remote access IP"), std::string::npos) << boxes;
        EXPECT_EQ(rig.infoLine(), "Remote access off: port " + std::to_string(port) +
                                      " is in use by " + c.holder +
                                      ". This program goes on without remote access.");
        EXPECT_FALSE(rig.remote->server().isListening());
    }
}

// FILESAVE and FILEOPEN stay inside the measurement folder: a path that leads out is neither
// written nor read, and the log and the information line say so. The setting "anywhere" lifts
// the limit.
TEST(RemoteControl, FileCommandsStayInsideTheMeasurementFolder) {
    RemoteRig rig;
    QTemporaryDir elsewhere;
    core::TDatentyp& curve = *rig.instrument.messdata(1, core::kSlotAmplitude);
    curve.append(100.0f, 1.0f);
    curve.append(200.0f, 2.0f);
    ASSERT_TRUE(QDir(rig.folder.path()).mkpath(QStringLiteral("sub")));
    const std::string folder = rig.folder.path().toStdString();
    const std::string inside = folder + "/sub/inside.mdt";

    rig.send("FILESAVE;sub/inside.mdt");
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(inside)));

    const std::string outside = elsewhere.filePath(QStringLiteral("out.mdt")).toStdString();
    // Both temporary folders lie in the same folder: up and into the other one.
    const std::string up = "../" + QFileInfo(elsewhere.path()).fileName().toStdString() + "/up.mdt";
    for (const std::string& path : {outside, up}) {
        rig.send("FILESAVE;" + path);
    }
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty()) << "nothing written";
    const std::string escaped = folder + "/" + up;
    EXPECT_EQ(rig.warnings(), (std::vector<std::string>{
                                  "Remote: FILESAVE refused: " + outside +
                                      " is no file inside the measurement folder " + folder,
                                  "Remote: FILESAVE refused: " + escaped +
                                      " is no file inside the measurement folder " + folder}));
    EXPECT_EQ(rig.infoLine(), "FILESAVE refused: " + escaped +
                                  " is no file inside the measurement folder " + folder);

    // A file outside is not read: the curve and the file name stay.
    const std::string copy = elsewhere.filePath(QStringLiteral("copy.mdt")).toStdString();
    ASSERT_TRUE(QFile::copy(QString::fromStdString(inside), QString::fromStdString(copy)));
    curve.append(300.0f, 3.0f);
    rig.send("FILEOPEN;" + copy);
    EXPECT_EQ(curve.eintraege, 3u);
    EXPECT_EQ(rig.instrument.dateiname, inside);
    EXPECT_EQ(rig.warnings().back(), "Remote: FILEOPEN refused: " + copy +
                                         " is no file inside the measurement folder " + folder);
    rig.send("FILEOPEN;sub/inside.mdt");
    EXPECT_EQ(rig.instrument.messdata(1, core::kSlotAmplitude)->eintraege, 2u) << "read back";
    EXPECT_EQ(rig.warnings().size(), 3u);

    rig.instrument.inidata.boRemoteFileAnywhere = true;
    rig.send("FILESAVE;" + outside);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(outside)));
    EXPECT_EQ(rig.warnings().size(), 3u);
}

namespace {

// One request from `from` (a loopback address of this computer) to `to`:`port`.
std::string talkFrom(const char* from, const char* to, quint16 port, const std::string& line) {
    return whileServing([=] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(port);
        ::inet_pton(AF_INET, to, &remote.sin_addr);
        timeval timeout{20, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        std::string reply = "<refused>";
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
            ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0) {
            reply.clear();
            (void)::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
            char buffer[256];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
                reply.append(buffer, static_cast<std::size_t>(n));
            }
        }
        ::close(fd);
        return reply;
    });
}

} // namespace

// At level "Network" the own address serves the allow-list's clients only (without a list,
// its subnet's: 127.0.0.2 belongs to no interface, so its subnet is itself). A refused client
// gets no reply and is logged once; 127.0.0.1 is this computer and always served.
TEST(RemoteControl, TheNetworkBindingServesAllowedClientsOnly) {
    RemoteRig rig;
    rig.remote->applyAccess(2, "127.0.0.2");
    const quint16 port = rig.remote->server().port();
    const std::string version = rig.send("VER?");
    ASSERT_NE(version.find(";z5Analyzer;"), std::string::npos);

    EXPECT_EQ(talkFrom("127.0.0.1", "127.0.0.2", port, "VER?\n"), version);
    EXPECT_EQ(talkFrom("127.0.0.3", "127.0.0.2", port, "VER?\n"), "");
    EXPECT_EQ(talkFrom("127.0.0.3", "127.0.0.2", port, "TES\n"), "");
    QCoreApplication::processEvents();
    EXPECT_NE(rig.infoLine(), "Remote access ok") << "a refused action is not carried out";
    EXPECT_EQ(rig.warnings(),
              (std::vector<std::string>{"Remote: connection from 127.0.0.3 refused, the address "
                                        "is not allowed at level Network"}));
    EXPECT_EQ(talkFrom("127.0.0.3", "127.0.0.1", port, "VER?\n"), version)
        << "the loopback binding serves this computer";

    rig.instrument.inidata.stRemoteAllowedPeers = "10.0.0.9; 127.0.0.3";
    EXPECT_EQ(talkFrom("127.0.0.3", "127.0.0.2", port, "VER?\n"), version);
    EXPECT_EQ(talkFrom("127.0.0.4", "127.0.0.2", port, "VER?\n"), "");
    EXPECT_EQ(rig.warnings().size(), 2u);
}
