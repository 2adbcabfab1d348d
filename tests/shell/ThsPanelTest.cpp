/*
 * Drives shell::ThsPanel through PanelRig, which builds the panel on the rig's own Instrument and
 * records each message the panel shows. A test either writes thsdata, calls refresh and reads
 * labels by object name, or types into line edits and clicks buttons. It then checks the
 * instrument's panel strings, the clipboard and the recorded messages.
 */
#include "shell/ThsPanel.h"

#include "core/Instrument.h"
#include "core/NumberFormat.h"
#include "procedures/ThieleSmall.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace z5;

namespace {

// Members are built in declaration order, so instrument and shown exist before the panel that is
// handed them; moving panel above them would hand it unbuilt members.
struct PanelRig {
    PanelRig()
        : panel(
              instrument, [this](const std::string& text) { shown.push_back(text); }, nullptr) {}
    template <typename T> T* find(const char* name) {
        return panel.findChild<T*>(QString::fromLatin1(name));
    }
    core::Instrument instrument;
    std::vector<std::string> shown;
    shell::ThsPanel panel;
};

} // namespace

TEST(ThsPanel, ShowsTheResultsAndCopiesThemForDesignPrograms) {
    PanelRig rig;
    core::THSTyp& t = rig.instrument.thsdata;
    t.fms = 50.004f;
    t.Qts = 0.4444f;
    t.Vas = 25.43f;
    t.Le = 0.5f;
    // The labels show thsdata only after refresh: fms with 2 decimals, Vas with 1, and Le, in the
    // label named lee, with 3.
    rig.panel.refresh();
    EXPECT_EQ(rig.find<QLabel>("fms")->text().toStdString(), core::formatFixedForUser(50.004, 2));
    EXPECT_EQ(rig.find<QLabel>("Vas")->text().toStdString(), core::formatFixedForUser(25.43, 1));
    EXPECT_EQ(rig.find<QLabel>("lee")->text().toStdString(), core::formatFixedForUser(0.5, 3));

    rig.find<QPushButton>("sbSendTStoz5D")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              procedures::thsClipboardText(t, core::userDecimalSeparator()));
    ASSERT_EQ(rig.shown.size(), 1u);
    EXPECT_EQ(rig.shown[0], "TS data copied to clipboard");
}

TEST(ThsPanel, TypedInputsLandInThePanelStateAndADiameterBecomesAnArea) {
    PanelRig rig;
    QLineEdit* sd = rig.find<QLineEdit>("sdr");
    QPushButton* calculate = rig.find<QPushButton>("sbConeSdCalc");
    EXPECT_FALSE(calculate->isEnabled()) << "only for a diameter";
    rig.find<QComboBox>("mtyp")->setCurrentIndex(1); // "Ø Bass"
    EXPECT_TRUE(calculate->isEnabled());
    sd->selectAll();
    QTest::keyClicks(sd, QStringLiteral("20"));
    EXPECT_EQ(rig.instrument.panel.sdr, "20");
    calculate->click();
    // pi (20/2 + 1)^2 = 380.1 cm²
    EXPECT_EQ(rig.instrument.panel.sdr, core::formatFixedForUser(380.13, 1));
    EXPECT_EQ(rig.find<QComboBox>("mtyp")->currentIndex(), 0);

    QLineEdit* re = rig.find<QLineEdit>("ree");
    re->selectAll();
    QTest::keyClicks(re, QStringLiteral("6.2"));
    EXPECT_EQ(rig.instrument.panel.ree, "6.2");
}
