// The setup's remote access group: choices are stored and the server listens anew at once,
// the address box shows an own address or a prompt, and a typed address must be an own one.

#include "shell/RemoteAccessPanel.h"

#include "remote/AccessChoice.h"
#include "shell/ChartStation.h"
#include "shell/RemoteControl.h"
#include "support/FakeUi.h"
#include "support/RemoteClient.h"
#include "support/WindowServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace z5;
using test::talk;
using test::whileServing;

namespace {

// 127.0.0.2 is bound like an interface's address; 10.255.255.254 is listed but not this
// computer's.
const std::vector<std::string> kOwn{"127.0.0.2", "10.255.255.254"};

// The access level and address go into inidata before anything is built, so the window, the remote
// control and the panel all start from them. The own addresses come from kOwn instead of the
// computer's interfaces.
struct PanelRig : test::WindowServices {
    explicit PanelRig(int level, const std::string& address = "") {
        instrument.inidata.iRemoteAccessActiv = level;
        instrument.inidata.stRemoteAccessIP = address;
        window = std::make_unique<shell::MainWindow>(services(), true);
        controls = std::make_unique<shell::RunControls>(*window, runServices());
        chart = std::make_unique<shell::ChartStation>(instrument);
        remote =
            std::make_unique<shell::RemoteControl>(instrument, *window, *controls, *chart, log);
        // start(0) leaves the port to the system; ask reads the port from the server on every
        // call.
        remote->start(0); // any free port, kept when the panel changes the access
        // The address box lists exactly what this lambda returns, which is why every case expects
        // two items.
        panel = std::make_unique<shell::RemoteAccessPanel>(instrument, *remote, ui,
                                                           [] { return kOwn; });
        // The panel is shown so that key clicks reach its widgets and isHidden reflects only the
        // panel's own choices.
        panel->show();
    }
    template <typename T> T* find(const char* name) const {
        return panel->findChild<T*>(QString::fromLatin1(name));
    }
    // The object name is spelled as the panel sets it, including the odd casing; any other
    // spelling makes find return null.
    QComboBox* level() const { return find<QComboBox>("cbRemoteAccessLEvel"); }
    QComboBox* address() const { return find<QComboBox>("cbRemoteAccessIP"); }
    // The server's answer on `host`, "<refused>" when nothing listens there.
    std::string ask(const char* host) const {
        const quint16 port = remote->server().port();
        // Asks for the version on one host address of the server's port; a host where nothing
        // listens yields "<refused>".
        return whileServing([port, host] { return talk(port, "VER?\n", host); });
    }
    // Clearing first makes the typed text replace the old one; Return commits it as a user would.
    void typeAddress(const QString& text) const {
        address()->lineEdit()->clear();
        QTest::keyClicks(address()->lineEdit(), text);
        QTest::keyClick(address()->lineEdit(), Qt::Key_Return);
    }

    test::FakeUi ui;
    std::unique_ptr<shell::MainWindow> window;
    std::unique_ptr<shell::RunControls> controls;
    std::unique_ptr<shell::ChartStation> chart;
    std::unique_ptr<shell::RemoteControl> remote;
    std::unique_ptr<shell::RemoteAccessPanel> panel;
};

// What a combo box shows: its item, or its prompt when none is chosen.
std::string shown(const QComboBox& box) {
    // currentIndex is -1 when no item is chosen, and the prompt is shown instead.
    if (box.currentIndex() >= 0) {
        return box.currentText().toStdString();
    }
    // An editable combo box shows its prompt in the line edit's placeholder, a plain one in its
    // own placeholder.
    return (box.isEditable() ? box.lineEdit()->placeholderText() : box.placeholderText())
        .toStdString();
}

// A reply counts as served only when it carries the version marker; "<refused>" and empty replies
// never do.
bool answered(const std::string& reply) {
    return reply.find(";z5Analyzer;") != std::string::npos;
}

} // namespace

TEST(RemoteAccessPanel, ALevelChoiceIsStoredAndTheServerListensAnew) {
    PanelRig rig(0, "127.0.0.2");
    EXPECT_EQ(rig.panel->objectName(), "gbRemoteAccess");
    EXPECT_EQ(rig.panel->title(), "Remote access");
    ASSERT_EQ(rig.level()->count(), 3);
    EXPECT_EQ(rig.level()->itemText(1), "PC only");
    // The server was started, but level Off means it does not listen.
    EXPECT_FALSE(rig.remote->server().isListening());

    QTest::keyClick(rig.level(), Qt::Key_Down); // "PC only"
    EXPECT_EQ(rig.instrument.inidata.iRemoteAccessActiv, 1);
    EXPECT_TRUE(answered(rig.ask("127.0.0.1")));
    EXPECT_EQ(rig.ask("127.0.0.2"), "<refused>");
    EXPECT_TRUE(rig.address()->isHidden()) << "no address below level Network";

    // At level 2 the server listens on loopback and also on the stored address.
    QTest::keyClick(rig.level(), Qt::Key_Down); // "Network", on the stored address too
    EXPECT_EQ(rig.instrument.inidata.iRemoteAccessActiv, 2);
    EXPECT_FALSE(rig.address()->isHidden());
    EXPECT_TRUE(answered(rig.ask("127.0.0.1")));
    EXPECT_TRUE(answered(rig.ask("127.0.0.2")));

    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand to act as a
    // user's choice.
    rig.level()->setCurrentIndex(0);
    emit rig.level()->activated(0); // "Off"
    EXPECT_EQ(rig.instrument.inidata.iRemoteAccessActiv, 0);
    EXPECT_FALSE(rig.remote->server().isListening());
    EXPECT_TRUE(rig.ui.messages.empty());
}

TEST(RemoteAccessPanel, TheBoxesShowTheStoredChoiceOrAPrompt) {
    struct Case {
        int level;
        const char* address;
        const char* levelShown;
        const char* addressShown;
        bool addressVisible;
    };
    // A stored address missing from the own list shows the address prompt; level -1 shows the
    // level prompt and hides the address box.
    const Case cases[] = {
        {2, "10.255.255.254", "Network", "10.255.255.254", true},
        {2, "172.16.0.1", "Network", remote::kSelectAddress, true}, // no longer an own address
        {2, "", "Network", remote::kSelectAddress, true},
        {1, "127.0.0.2", "PC only", "127.0.0.2", false},
        {-1, "", remote::kSelectLevel, remote::kSelectAddress, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + c.address);
        PanelRig rig(c.level, c.address);
        EXPECT_EQ(shown(*rig.level()), c.levelShown);
        EXPECT_EQ(shown(*rig.address()), c.addressShown);
        EXPECT_EQ(!rig.address()->isHidden(), c.addressVisible);
        // The list always holds both own addresses, whatever address is stored.
        ASSERT_EQ(rig.address()->count(), 2) << "the own addresses";
    }
}

TEST(RemoteAccessPanel, AnAddressMustBeAnOwnOne) {
    PanelRig rig(2, "");
    rig.typeAddress(QStringLiteral("10.9.9.9"));
    ASSERT_EQ(rig.ui.messages.size(), 1u);
    EXPECT_EQ(rig.ui.messages[0].kind, core::MsgDlgType::Error);
    EXPECT_EQ(rig.ui.messages[0].text, "IP not found");
    EXPECT_EQ(rig.instrument.inidata.stRemoteAccessIP, "");
    EXPECT_EQ(shown(*rig.address()), remote::kSelectAddress);
    EXPECT_EQ(rig.ask("127.0.0.2"), "<refused>");

    rig.typeAddress(QStringLiteral("127.0.0.2"));
    // The count stays at one: an own address raises no new message.
    EXPECT_EQ(rig.ui.messages.size(), 1u);
    EXPECT_EQ(rig.instrument.inidata.stRemoteAccessIP, "127.0.0.2");
    EXPECT_EQ(shown(*rig.address()), "127.0.0.2");
    EXPECT_TRUE(answered(rig.ask("127.0.0.2"))) << "listens there at once";

    // Picked from the list: stored and listened on, here an address that cannot be bound.
    testing::internal::CaptureStderr();
    rig.address()->setCurrentIndex(1);
    emit rig.address()->activated(1);
    const std::string boxes = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig.instrument.inidata.stRemoteAccessIP, "10.255.255.254");
    EXPECT_NE(boxes.find("Error set remote access IP"), std::string::npos) << boxes;
    EXPECT_EQ(rig.ask("127.0.0.2"), "<refused>");
    EXPECT_TRUE(answered(rig.ask("127.0.0.1"))) << "127.0.0.1 all the same";
}

TEST(RemoteAccessPanel, TheFileAndClientLimitsAreStored) {
    PanelRig rig(2, "127.0.0.2");
    auto* anywhere = rig.find<QCheckBox>("cbRemoteFileAnywhere");
    ASSERT_NE(anywhere, nullptr);
    EXPECT_FALSE(anywhere->isChecked());
    anywhere->click();
    EXPECT_TRUE(rig.instrument.inidata.boRemoteFileAnywhere);
    anywhere->click();
    EXPECT_FALSE(rig.instrument.inidata.boRemoteFileAnywhere);

    auto* peers = rig.find<QLineEdit>("edRemoteAllowedPeers");
    ASSERT_NE(peers, nullptr);
    // Leading and trailing spaces are trimmed when stored; the spacing inside the list is kept.
    QTest::keyClicks(peers, QStringLiteral(" 10.0.0.9; 192.168.1.0/24 "));
    QTest::keyClick(peers, Qt::Key_Return);
    EXPECT_EQ(rig.instrument.inidata.stRemoteAllowedPeers, "10.0.0.9; 192.168.1.0/24");

    rig.instrument.inidata.boRemoteFileAnywhere = true;
    rig.instrument.inidata.stRemoteAllowedPeers = "10.0.0.1";
    // refresh reads inidata back into the check box and the line edit.
    rig.panel->refresh();
    EXPECT_TRUE(anywhere->isChecked());
    EXPECT_EQ(peers->text(), "10.0.0.1");
}
