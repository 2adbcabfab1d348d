// The chart window as a user works it, on the offscreen platform: the cursor reads a level,
// the channel clipboard and Delete write the curve store, the title and a channel name reach a
// saved measurement file, the picture is saved, and smoothing asks first.

#include "charts/ChannelCommands.h"
#include "charts/ChartCanvasWidget.h"
#include "core/CurveStore.h"
#include "core/Instrument.h"
#include "procedures/MeasurementFiles.h"
#include "shell/ChartStation.h"
#include "support/FakeUi.h"
#include "support/ScriptedDialogs.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

using namespace z5;

namespace {

// Scripted dialogs for the chart window. Every text shown is recorded, and confirm answers from
// the front of the queue.
struct AnsweringDialogs : charts::ChartDialogs {
    std::deque<bool> answers; // empty: Yes
    std::vector<std::string> shown;
    bool confirm(const std::string& text) override {
        shown.push_back(text);
        if (answers.empty()) {
            return true;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void error(const std::string& text) override { shown.push_back(text); }
    void information(const std::string& text) override { shown.push_back(text); }
};

struct ChartRig {
    // Overwrite confirmations are switched off in the instrument before the station is built from
    // it; the clipboard test expects no dialog from its paste.
    ChartRig() {
        in->inidata.MessagesConfirmXYOverwriting = false;
        station = std::make_unique<shell::ChartStation>(*in);
        window().setDialogs(&dialogs);
        // The window is shown so that isVisible, focus and key events behave as they do for a user
        // on the offscreen platform.
        window().show();
    }
    charts::XyWindow& window() { return station->window(); }
    charts::XyChart& chart() { return station->chart(); }
    // Looks a child up by object name and reports a missing one by its name.
    template <typename T> T* find(const char* name) {
        auto* found = window().findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    charts::ChartCanvasWidget* canvas() { return find<charts::ChartCanvasWidget>("paintbox"); }
    // `count` points 100 Hz .. 10 kHz, log-spaced, from `from` dB rising 10 dB a decade.
    core::TDatentyp& storeRising(int channel, std::uint32_t count, float from) {
        core::TDatentyp& curve = *in->messdata(channel, core::kSlotAmplitude);
        for (std::uint32_t i = 0; i < count; ++i) {
            // decades runs from 0 to 2, so x goes from 100 Hz to 10 kHz and y from `from` to
            // `from` + 20. With 201 points, point 100 sits at 1 kHz and `from` + 10. count must be
            // at least 2, because count - 1 is the divisor.
            const double decades = 2.0 * i / (count - 1);
            curve.append(static_cast<float>(100.0 * std::pow(10.0, decades)),
                         from + static_cast<float>(10.0 * decades));
        }
        curve.bEinheitIndex = 11;
        return curve;
    }
    void show(int currentChannel) {
        station->transfer().showSlot(core::kSlotAmplitude);
        // The x axis is set to 20 Hz..20 kHz, and xPixel and GetyLIN depend on the layout done
        // here, so show has to run before the tests compute pixel positions.
        chart().SetxAchseMinMax(20.0f, 20000.0f, true);
        chart().xykanal = currentChannel;
        chart().xyCursor.index = static_cast<std::uint8_t>(currentChannel);
        window().repaintChart();
        window().picture(); // lays the frame out as a paint does
    }
    void chooseItem(const char* box, int item) {
        auto* combo = find<QComboBox>(box);
        combo->setCurrentIndex(item);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the
        // handler a user's choice would run.
        emit combo->activated(item);
    }

    // in is declared before station, so the instrument is built before the station that is created
    // from it and is destroyed after it.
    std::unique_ptr<core::Instrument> in = std::make_unique<core::Instrument>();
    std::unique_ptr<shell::ChartStation> station;
    AnsweringDialogs dialogs;
};

} // namespace

TEST(ChartWindow, TheCursorReadsTheLevelAtOneKilohertz) {
    ChartRig rig;
    rig.storeRising(1, 201, 70.0f); // 80 dB at 1 kHz
    rig.show(1);
    rig.chooseItem("cbCursorMode", 1);
    // The readout is taken at the 1 kHz column and the middle row of the plot area.
    const int column = rig.chart().xPixel(1000.0f);
    const int row = (rig.chart().Starty + rig.chart().Stoppy) / 2;
    QTest::mouseMove(rig.canvas(), QPoint(column, row));
    const std::string text = rig.find<QLabel>("lbCursorReadout")->text().toStdString();
    EXPECT_NE(text.find("y=80.0 dB"), std::string::npos) << text;
    ASSERT_TRUE(rig.canvas()->trackingLine().has_value()) << "the cursor line over the chart";
    EXPECT_EQ(rig.canvas()->trackingLine()->x1, column);

    // A click places cursor 1 near 1 kHz, within one pixel's width, and lists it in the positions
    // label.
    QTest::mouseClick(rig.canvas(), Qt::LeftButton, {}, QPoint(column, row));
    EXPECT_EQ(rig.chart().xyCursor.sindex, 1);
    EXPECT_NEAR(rig.chart().xyCursor.s[1], 1000.0f, 15.0f) << "one pixel is about 0.5 %";
    const std::string positions = rig.find<QLabel>("lbCursorPositions")->text().toStdString();
    EXPECT_EQ(positions.rfind("C1: x=", 0), 0u) << positions;

    // Beyond the curve there is nothing to read, and nothing is drawn.
    QTest::mouseMove(rig.canvas(), QPoint(rig.chart().xPixel(15000.0f), row));
    EXPECT_NE(rig.find<QLabel>("lbCursorReadout")->text().toStdString().find("y=-"),
              std::string::npos);
    EXPECT_FALSE(rig.canvas()->trackingLine().has_value());
}

// A cursor left on an empty channel reads the curve shown, not "-".
TEST(ChartWindow, TheCursorReadsAShownCurveWhenItsChannelIsEmpty) {
    ChartRig rig;
    rig.storeRising(2, 201, 70.0f);
    rig.show(2);
    // Cursor 3 is set after show had set it to 2, so the readout has to fall back to the channel
    // shown and start with "2: ".
    rig.chart().xyCursor.index = 3; // a run's channel, empty in this view
    rig.chooseItem("cbCursorMode", 1);
    const int row = (rig.chart().Starty + rig.chart().Stoppy) / 2;
    QTest::mouseMove(rig.canvas(), QPoint(rig.chart().xPixel(1000.0f), row));
    const std::string text = rig.find<QLabel>("lbCursorReadout")->text().toStdString();
    EXPECT_EQ(text.rfind("2: ", 0), 0u) << text;
    EXPECT_NE(text.find("y=80.0 dB"), std::string::npos) << text;

    // Two clicks at 300 Hz and 3 kHz list both positions with a Δ between them, and neither reads
    // "-".
    QTest::mouseClick(rig.canvas(), Qt::LeftButton, {}, QPoint(rig.chart().xPixel(300.0f), row));
    QTest::mouseClick(rig.canvas(), Qt::LeftButton, {}, QPoint(rig.chart().xPixel(3000.0f), row));
    const QString positions = rig.find<QLabel>("lbCursorPositions")->text();
    EXPECT_TRUE(positions.contains(QStringLiteral("C2: x=")) &&
                positions.contains(QStringLiteral("Δ")))
        << positions.toStdString();
    EXPECT_FALSE(positions.contains(QStringLiteral("y=-"))) << positions.toStdString();
}

TEST(ChartWindow, CopyPasteAndDeleteWriteTheStore) {
    ChartRig rig;
    rig.storeRising(2, 50, 60.0f);
    rig.show(2);
    // Copy takes the current channel 2, and the right button on "4" makes channel 4 current before
    // the paste. The last pasted point is 60 + 10 × 2 = 80 dB.
    rig.find<QToolButton>("pngCopy")->click();
    emit rig.find<QToolButton>("s4")->customContextMenuRequested({}); // right button on "4"
    EXPECT_EQ(rig.chart().xykanal, 4);
    rig.find<QToolButton>("pngpaste")->click();
    const core::TDatentyp& pasted = *rig.in->messdata(4, core::kSlotAmplitude);
    ASSERT_EQ(pasted.eintraege, 50u);
    EXPECT_EQ(pasted.yy[49], 80.0f);

    // Delete while typing a channel text deletes nothing; on the chart it asks and deletes.
    auto* text = rig.find<QLineEdit>("edKanalTxt");
    text->setFocus();
    QTest::keyClick(text, Qt::Key_Delete);
    EXPECT_EQ(pasted.eintraege, 50u);
    EXPECT_TRUE(rig.dialogs.shown.empty());
    rig.canvas()->setFocus();
    QTest::keyClick(rig.canvas(), Qt::Key_Delete);
    // The answer queue is empty, so confirm returns Yes and channel 4 is cleared.
    EXPECT_EQ(rig.dialogs.shown.back(), "Delete data in channel 4?");
    EXPECT_EQ(pasted.eintraege, 0u);
    EXPECT_EQ(rig.in->messdata(2, core::kSlotAmplitude)->eintraege, 50u) << "the source stays";
}

TEST(ChartWindow, TitleAndChannelNameReachASavedFile) {
    ChartRig rig;
    rig.storeRising(2, 20, 60.0f);
    rig.show(2);
    // The view-edit button shows the header edit. The header is then set with PngSpeedButton6, and
    // the channel text with lbChTExt.
    rig.find<QToolButton>("pngViewEdit")->click();
    auto* header = rig.find<QLineEdit>("edHeader");
    EXPECT_TRUE(header->isVisible());
    header->setText(QStringLiteral("Two-way box"));
    rig.find<QToolButton>("PngSpeedButton6")->click();
    rig.find<QLineEdit>("edKanalTxt")->setText(QStringLiteral("woofer"));
    rig.find<QToolButton>("lbChTExt")->click();

    QTemporaryDir dir;
    test::FakeUi ui;
    core::DiscardLog log;
    test::ScriptedDialogs fileDialogs;
    // The file is saved from the rig's instrument and the station's transfer, so it holds what the
    // window set.
    procedures::MeasurementFiles files(*rig.in, ui, rig.station->transfer(), log, fileDialogs);
    const std::string path = dir.filePath(QStringLiteral("box.mdt")).toStdString();
    ASSERT_TRUE(files.datei_speichern(path));
    QFile saved(QString::fromStdString(path));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray content = saved.readAll();
    EXPECT_TRUE(content.contains("Two-way box"));
    EXPECT_TRUE(content.contains("woofer"));
}

TEST(ChartWindow, PictureAsPngAndSvg) {
    ChartRig rig;
    core::TDatentyp& flat = *rig.in->messdata(1, core::kSlotAmplitude);
    // A flat 50 dB line across the whole x range, drawn three pixels wide on a 0..100 axis, so the
    // sampled pixel lies on the line.
    flat.append(20.0f, 50.0f);
    flat.append(20000.0f, 50.0f);
    rig.show(1);
    rig.chart().YAchse[1].MIN = 0.0f;
    rig.chart().YAchse[1].MAX = 100.0f;
    rig.chart().Data[1].DATAPENwidth = 3;
    rig.window().repaintChart();
    QTemporaryDir dir;
    const std::string png = dir.filePath(QStringLiteral("chart.png")).toStdString();
    ASSERT_TRUE(rig.window().savePicture(png));
    QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), rig.canvas()->size());
    const int column = rig.chart().xPixel(1400.0f); // between the grid's lines
    const int row = rig.chart().GetyLIN(1, 50.0f);
    const QColor onCurve = image.pixelColor(column, row);
    EXPECT_GT(onCurve.red(), 200) << "channel 1 is red";
    EXPECT_LT(onCurve.green(), 80);
    // The 75 dB row at the same column must be plain background.
    const QColor background = image.pixelColor(column, rig.chart().GetyLIN(1, 75.0f));
    EXPECT_EQ(background, QColor(Qt::white));

    const std::string svg = dir.filePath(QStringLiteral("chart.svg")).toStdString();
    ASSERT_TRUE(rig.window().savePicture(svg));
    QFile drawing(QString::fromStdString(svg));
    ASSERT_TRUE(drawing.open(QIODevice::ReadOnly));
    EXPECT_TRUE(drawing.readAll().contains("<svg"));

    // A directory that does not exist makes the save fail and shows an error that starts with
    // "Picture not saved: ".
    EXPECT_FALSE(
        rig.window().savePicture(dir.filePath(QStringLiteral("no/such/dir.png")).toStdString()));
    EXPECT_EQ(rig.dialogs.shown.back().rfind("Picture not saved: ", 0), 0u);
}

TEST(ChartWindow, SmoothingFromTheBoxAsksFirst) {
    ChartRig rig;
    core::TDatentyp& curve = rig.storeRising(1, 2000, 60.0f);
    rig.show(1);
    // The first confirm is declined. The curve keeps all 2000 points and the box goes back to
    // "off".
    rig.dialogs.answers = {false};
    rig.chooseItem("smoothbox", 2); // 1/6
    EXPECT_EQ(rig.dialogs.shown.back(), "Apply change? Channel: 1");
    EXPECT_EQ(curve.eintraege, 2000u);
    EXPECT_EQ(rig.find<QComboBox>("smoothbox")->currentText(), "off");

    // The queue is now empty, so the same choice is confirmed. The curve gets fewer points, more
    // than 10, and keeps its first point at 100 Hz.
    rig.chooseItem("smoothbox", 2);
    EXPECT_LT(curve.eintraege, 2000u);
    EXPECT_GT(curve.eintraege, 10u);
    EXPECT_EQ(curve.xx[0], 100.0f) << "the first point stays";
    EXPECT_EQ(rig.find<QComboBox>("smoothbox")->currentText(), "1/6");
}
