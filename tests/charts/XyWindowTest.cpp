/*
 * Tests drive an XyWindow built over an XyChart, find its child widgets by object name, and check
 * that edits, clicks and rendering reach the chart's fields. Each test builds a fresh WindowRig,
 * so no chart or window state carries from one test to the next. Tests that check visibility show
 * the window first, because a widget of a window that was never shown reports isVisible as false.
 */
#include "charts/XyWindow.h"

#include "charts/XyChart.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace z5::charts {
namespace {

// The chart is declared before the window, so it is built first and the window can take a
// reference to it; the window is destroyed first.
struct WindowRig {
    std::unique_ptr<XyChart> chart = std::make_unique<XyChart>();
    XyWindow window{*chart, '.'};

    // A missing child is reported under its name, and the null pointer is still handed back to the
    // caller.
    template <typename T> T* child(const char* name) {
        auto* found = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

TEST(XyWindow, CarriesTheChartsControlNames) {
    WindowRig rig;
    EXPECT_EQ(rig.window.objectName(), "xy");
    for (const char* name : {"Editfmin", "edfmaxlin", "sbDefaultx", "edyfmax", "edyfmin",
                             "edKanalTxt", "s1", "s6", "pgauto", "sbxLog", "sbxlin"}) {
        EXPECT_NE(rig.window.findChild<QWidget*>(name), nullptr) << name;
    }
    EXPECT_NE(rig.window.findChild<QWidget*>("toolbarkanal"), nullptr);
    EXPECT_NE(rig.window.findChild<QWidget*>("Panel1"), nullptr);
    EXPECT_EQ(rig.child<QComboBox>("cbxyDekaden")->currentText(), "3");
    EXPECT_FALSE(rig.child<QToolButton>("pngOption")->isEnabled()); // channel math comes later
}

// With the lower end at 45, an upper end of 50 would leave only 5 between them, so the lower end
// is pushed down to 40, 10 below the new upper end.
TEST(XyWindow, UpperYBoxPushesTheLowerEndDown) {
    WindowRig rig;
    rig.chart->YAchse[1].MIN = 45;
    // The boxes are loaded from the chart first, so the edit starts from the chart's own values.
    rig.window.refreshControls();
    auto* upper = rig.child<QLineEdit>("edyfmax");
    upper->setText("50");
    // Emitting editingFinished directly does what leaving the box does, without needing keyboard
    // focus.
    emit upper->editingFinished();
    EXPECT_FLOAT_EQ(rig.chart->YAchse[1].MAX, 50);
    EXPECT_FLOAT_EQ(rig.chart->YAchse[1].MIN, 40);
    EXPECT_EQ(rig.child<QLineEdit>("edyfmin")->text(), "40");
}

TEST(XyWindow, LogSwitchAndDefaultButtonSetTheXAxis) {
    WindowRig rig;
    // The window must be shown for isVisible to report the linear-mode box as hidden and later as
    // shown.
    rig.window.show();
    auto* upperEnd = rig.child<QLineEdit>("edfmaxlin");
    EXPECT_FALSE(upperEnd->isVisible());
    rig.child<QToolButton>("sbxLog")->click(); // released: linear
    EXPECT_FALSE(rig.chart->xAchse.LOGMODE);
    EXPECT_TRUE(upperEnd->isVisible());
    EXPECT_FALSE(rig.child<QComboBox>("cbxyDekaden")->isVisible());

    rig.chart->xAchse.MIN = 500;
    // The default button undoes both the linear switch and the changed lower end, and it writes
    // the value back into the box text.
    rig.child<QToolButton>("sbDefaultx")->click();
    EXPECT_TRUE(rig.chart->xAchse.LOGMODE);
    EXPECT_FLOAT_EQ(rig.chart->xAchse.MIN, 20);
    EXPECT_EQ(rig.chart->xAchse.Lines, 3);
    EXPECT_EQ(rig.child<QLineEdit>("Editfmin")->text(), "20");
}

TEST(XyWindow, ChannelButtonHidesTheChannel) {
    WindowRig rig;
    rig.window.refreshControls();
    auto* button = rig.child<QToolButton>("s2");
    EXPECT_TRUE(button->isChecked());
    button->click();
    EXPECT_FALSE(rig.chart->Data[2].DATAVISIBLE);
}

TEST(XyWindow, PictureShowsTheCurve) {
    WindowRig rig;
    rig.window.show();
    // Two points at 50 from 20 Hz to 20 kHz make a flat line, so the pixel midway between Startx
    // and Stoppx on the row for 50 must lie on it.
    tdata& channel = rig.chart->Data[1];
    channel.DATAx[0] = 20;
    channel.DATAy[0] = 50;
    channel.DATAx[1] = 20000;
    channel.DATAy[1] = 50;
    channel.DATAxCount = 2;
    const QImage picture = rig.window.picture();
    ASSERT_FALSE(picture.isNull());
    const QRgb onCurve =
        picture.pixel((rig.chart->Startx + rig.chart->Stoppx) / 2, rig.chart->GetyLIN(1, 50));
    EXPECT_EQ(onCurve, QColor(0xFF, 0, 0).rgb()); // channel 1 is red
}

} // namespace
} // namespace z5::charts
