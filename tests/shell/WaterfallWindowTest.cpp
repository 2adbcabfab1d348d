// The waterfall window as a user works it, on the offscreen platform: its controls and
// companions, the buttons' actions, the pointer cursor with its read-out, the axis dialog, the
// picture and the window's place in the settings.
#include "shell/WaterfallWindow.h"

#include "charts/WaterfallCanvasWidget.h"
#include "core/Instrument.h"
#include "settings/Regis.h"
#include "settings/Registry32.h"
#include "shell/WaterfallAxisDialog.h"
#include "shell/WaterfallReadoutWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace z5;

namespace {

using charts::waterfall::WaterfallSlice;

// 48 slices of a loudspeaker's decay at 48 kHz: 513 FFT bins each, the level falling 0.5 dB a
// slice, z from 0 to 2.94 ms.
std::vector<WaterfallSlice> decaySlices() {
    // Bin k sits at k·48000/1024 Hz, so bins are 46.875 Hz apart and bin 512 is 24 kHz; z steps by
    // 0.0625, so the last slice has z 2.9375. Slice 0 reads about -3.01 dB at 3 kHz, and each
    // later slice is 0.5 dB lower at every bin.
    std::vector<WaterfallSlice> slices(48);
    for (int j = 0; j < 48; ++j) {
        slices[std::size_t(j)].z = j * 0.0625f;
        slices[std::size_t(j)].text = "slice " + std::to_string(j + 1);
        for (int k = 0; k <= 512; ++k) {
            const float f = k * 48000.0f / 1024.0f;
            slices[std::size_t(j)].hz.push_back(f);
            slices[std::size_t(j)].db.push_back(-10.0f * std::log10(1.0f + f / 3000.0f) - 0.5f * j);
        }
    }
    return slices;
}

struct WaterfallRig {
    // The 20 passed with the slices reappears as the axis dialog's lower x end; picture is called
    // so the chart's layout (Stoppy, the column maths) is set before any test moves the pointer,
    // and messages collects every text showMessage is given.
    WaterfallRig() {
        window.resize(800, 640);
        window.showMessage = [this](const std::string& text) { messages.push_back(text); };
        window.chart().setSlices(decaySlices(), {20.0f, 20000.0f, 3.0f});
        window.showSlices();
        window.picture(); // laid out as painted
    }
    template <typename T> T* find(QObject& parent, const char* name) {
        auto* found = parent.findChild<T*>(QString::fromLatin1(name));
        // A missing child fails the test with its name but still returns null.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    template <typename T> T* find(const char* name) { return find<T>(window, name); }
    charts::WaterfallChart& chart() { return window.chart(); }
    QWidget* canvas() { return &window.canvas(); }
    // The column where slice j shows frequency f.
    int columnOf(int j, float f) {
        // The result shifts with the slice's z through Getxvonz, so one frequency sits at a
        // different column on each slice.
        return chart().GetXlogF(f) - chart().Getxvonz(chart().Data[std::size_t(j)].z);
    }
    QString readout(const char* label) {
        // Reads a label of the read-out window by its object name.
        return find<QLabel>(window.readoutWindow(), label)->text();
    }

    shell::WaterfallWindow window{'.'};
    std::vector<std::string> messages;
};

TEST(WaterfallWindow, CarriesItsNamesAndCaptions) {
    // Only names, titles and captions are checked; the read-out window and axis dialog are looked
    // up without being shown.
    WaterfallRig rig;
    EXPECT_EQ(rig.window.objectName(), "xyz");
    EXPECT_EQ(rig.window.windowTitle(), "xyz");
    for (const char* name :
         {"option", "SpeedButton1", "sbSavePicture", "zeigemessen", "start", "wasserexport"}) {
        EXPECT_NE(rig.window.findChild<QToolButton*>(name), nullptr) << name;
    }
    EXPECT_EQ(rig.find<QToolButton>("wasserexport")->toolTip(),
              "Frequenzgang aus Wasserfalldiagramm exportieren");
    EXPECT_EQ(rig.find<QToolButton>("sbSavePicture")->text(), "Save...");

    QWidget& readout = rig.window.readoutWindow();
    EXPECT_EQ(readout.objectName(), "messwxyz");
    EXPECT_EQ(readout.windowTitle(), "xyz");
    EXPECT_EQ(rig.find<QGroupBox>(readout, "pnCursor")->title(), "Cursor");
    EXPECT_EQ(rig.find<QGroupBox>(readout, "pnPos1")->title(), "Pos. 1");
    EXPECT_EQ(rig.find<QGroupBox>(readout, "pnPos2")->title(), "Pos. 2");
    EXPECT_EQ(rig.find<QGroupBox>(readout, "pnDifferenz")->title(), "Differenz");
    EXPECT_EQ(rig.find<QGroupBox>(readout, "rgxy")->title(), "x/y");
    EXPECT_TRUE(rig.readout("lbPos1x").isEmpty()) << "the values start blank";

    QDialog& dialog = rig.window.axisDialog();
    EXPECT_EQ(dialog.objectName(), "xyzoption");
    EXPECT_EQ(dialog.windowTitle(), "xyz-parameter");
    for (const char* name : {"edxmin", "edxmax", "cbxlog", "rgdecade", "Labeldekademax", "edy1max",
                             "edy1min", "sbsym", "sbstd", "close"}) {
        EXPECT_NE(dialog.findChild<QWidget*>(name), nullptr) << name;
    }
}

TEST(WaterfallWindow, ButtonsCallTheOwner) {
    WaterfallRig rig;
    int started = 0;
    int shownMain = 0;
    std::vector<int> exported;
    rig.window.onStart = [&] { ++started; };
    rig.window.onShowMain = [&] { ++shownMain; };
    rig.window.onExportSlice = [&](int slice) { exported.push_back(slice); };
    rig.find<QToolButton>("start")->click();
    rig.find<QToolButton>("zeigemessen")->click();
    // Cursor.index is set directly, and the export button hands that value to onExportSlice
    // unchanged.
    rig.chart().Cursor.index = 17;
    rig.find<QToolButton>("wasserexport")->click();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(shownMain, 1);
    EXPECT_EQ(exported, std::vector<int>{17}) << "the slice the cursor reads";
}

TEST(WaterfallWindow, CopiesAndSavesThePicture) {
    WaterfallRig rig;
    // Copying puts an image of the canvas's size on the clipboard and reports it in one
    // two-language message.
    rig.find<QToolButton>("SpeedButton1")->click();
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), rig.canvas()->size());
    ASSERT_EQ(rig.messages.size(), 1u);
    EXPECT_EQ(rig.messages[0],
              "copy graphic into the clipboard\nGrafik in die Zwischenablage kopiert");

    QTemporaryDir dir;
    const std::string png = dir.filePath(QStringLiteral("waterfall")).toStdString();
    // askPictureFile supplies the name the save button uses; it has no extension, so the file
    // lands as waterfall.png.
    rig.window.askPictureFile = [&png] { return png; };
    rig.find<QToolButton>("sbSavePicture")->click();
    QImage saved(QString::fromStdString(png + ".png"));
    EXPECT_EQ(saved.size(), rig.canvas()->size()) << "a name without a type gets .png";
    const QString svg = dir.filePath(QStringLiteral("waterfall.svg"));
    // savePicture called directly with an .svg name writes SVG text, checked by its <svg tag.
    ASSERT_TRUE(rig.window.savePicture(svg.toStdString()));
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<svg"));
    // An unwritable path returns false and the path appears in the last message.
    EXPECT_FALSE(rig.window.savePicture("/nonexistent/folder/w.png"));
    EXPECT_EQ(rig.messages.back(), "Picture not saved: /nonexistent/folder/w.png");
}

TEST(WaterfallWindow, ClickShowsTheReadoutAndPressesSetPositions) {
    WaterfallRig rig;
    auto& readout = rig.window.readoutWindow();
    // Moving before any click leaves the cursor read-out blank.
    QTest::mouseMove(rig.canvas(), QPoint(400, 200));
    EXPECT_TRUE(rig.readout("lbCursorx").isEmpty()) << "no cursor before the first click";

    // The first click shows the read-out and sets Cursor.mode to 1 without storing a position; the
    // title carries the slice's text.
    QTest::mouseClick(rig.canvas(), Qt::LeftButton, {}, QPoint(400, 200));
    EXPECT_TRUE(readout.isVisible());
    EXPECT_EQ(rig.chart().Cursor.mode, 1);
    EXPECT_EQ(rig.chart().Cursor.sindex, 0) << "the click that shows the read-out sets nothing";
    EXPECT_EQ(readout.windowTitle(), "1 <slice 1>");

    // Slice 1 lies on the back plane: the pointer over its 1 kHz reads 1 kHz.
    const int row = rig.chart().Stoppy - 10;
    QTest::mouseMove(rig.canvas(), QPoint(rig.columnOf(1, 1000.0f), row));
    // With bins 46.875 Hz apart the read x must land within 10 Hz of 1000; the expected level,
    // -10·log10(4/3), is about -1.25 dB.
    EXPECT_NEAR(rig.readout("lbCursorx").toDouble(), 1000.0, 10.0);
    EXPECT_NEAR(rig.readout("lbCursory").toDouble(), -10.0 * std::log10(1.0 + 1000.0 / 3000.0),
                0.05);
    const auto& saved = rig.window.canvas().grafikcursor();
    // xold keeps the column where the dotted cursor line was last drawn.
    EXPECT_EQ(saved.xold, rig.columnOf(1, 1000.0f)) << "the dotted line's pixels are kept";

    // Presses cycle sindex 1, 2, 1: the first fills Pos. 1, the second Pos. 2 and the difference,
    // the third starts a new pair and blanks Pos. 2 and Differenz.
    QTest::mouseClick(rig.canvas(), Qt::LeftButton, {}, QPoint(rig.columnOf(1, 300.0f), row));
    EXPECT_EQ(rig.chart().Cursor.sindex, 1);
    EXPECT_NEAR(rig.readout("lbPos1x").toDouble(), 300.0, 5.0);
    QTest::mouseClick(rig.canvas(), Qt::LeftButton, {}, QPoint(rig.columnOf(1, 3000.0f), row));
    EXPECT_EQ(rig.chart().Cursor.sindex, 2);
    EXPECT_NEAR(rig.readout("lbDifferenzx").toDouble(),
                rig.readout("lbPos2x").toDouble() - rig.readout("lbPos1x").toDouble(), 0.05);
    // Level at 3 kHz minus level at 300 Hz; each shown with 1 decimal.
    EXPECT_NEAR(rig.readout("lbDifferenzy").toDouble(),
                -10.0 * std::log10(2.0) + 10.0 * std::log10(1.1), 0.15);
    QTest::mouseClick(rig.canvas(), Qt::LeftButton, {}, QPoint(rig.columnOf(1, 500.0f), row));
    EXPECT_EQ(rig.chart().Cursor.sindex, 1) << "a third press starts again";
    EXPECT_TRUE(rig.readout("lbPos2x").isEmpty());
    EXPECT_TRUE(rig.readout("lbDifferenzx").isEmpty());
}

TEST(WaterfallWindow, CursorChoiceAndClosingTheReadout) {
    // Picking the rgxyy radio button switches Cursor.mode to 2 and resets xold to 0; closing the
    // read-out window then sets the mode to 0 while the chart window stays open.
    WaterfallRig rig;
    auto& readout = rig.window.readoutWindow();
    QTest::mouseClick(rig.canvas(), Qt::LeftButton, {}, QPoint(400, 200));
    // The move after the click draws a cursor line, so xold is non-zero and its later reset can be
    // seen.
    QTest::mouseMove(rig.canvas(), QPoint(420, 150));
    EXPECT_NE(rig.window.canvas().grafikcursor().xold, 0);
    rig.find<QRadioButton>(readout, "rgxyy")->click();
    EXPECT_EQ(rig.chart().Cursor.mode, 2);
    EXPECT_TRUE(readout.isVisible());
    EXPECT_EQ(rig.window.canvas().grafikcursor().xold, 0);
    readout.close();
    EXPECT_EQ(rig.chart().Cursor.mode, 0);
    EXPECT_TRUE(rig.window.isVisible()) << "the chart stays";
}

TEST(WaterfallWindow, AxisDialogChecksAndWritesTheAxes) {
    WaterfallRig rig;
    int changed = 0;
    rig.window.onAxesChanged = [&] { ++changed; };
    // runAxisDialog receives the dialog when option is clicked, so the checks inside run while it
    // is open and the outer checks run after it returns.
    rig.window.runAxisDialog = [&rig](shell::WaterfallAxisDialog& dialog) {
        dialog.show();
        EXPECT_EQ(rig.find<QGroupBox>(dialog, "gbx")->title(), "x <f/Hz>");
        auto* xMin = rig.find<QLineEdit>(dialog, "edxmin");
        auto* xMax = rig.find<QLineEdit>(dialog, "edxmax");
        EXPECT_EQ(xMin->text(), "20");
        EXPECT_FALSE(xMax->isVisible()) << "log mode: the decades, not the upper end";
        EXPECT_TRUE(rig.find<QGroupBox>(dialog, "rgdecade")->isVisible());

        // A lower end of 500 Hz fits only one decade below 22 kHz.
        xMin->setText("500");
        // QLineEdit::setText does not emit textEdited, so the signal is sent by hand to run the
        // dialog's reaction to typing; 500 times ten gives the 5000 shown as the single decade's
        // end.
        emit xMin->textEdited(xMin->text());
        EXPECT_TRUE(rig.find<QRadioButton>(dialog, "decade1")->isChecked());
        EXPECT_EQ(rig.find<QLabel>(dialog, "Labeldekademax")->text(), "->5000");

        auto* y1Min = rig.find<QLineEdit>(dialog, "edy1min");
        y1Min->setText("40"); // not below y1 max 25
        // close keeps the dialog visible while the y values fail its check; sbsym then sets y1 min
        // to minus y1 max, 90 giving -90, and the next close succeeds.
        rig.find<QPushButton>(dialog, "close")->click();
        EXPECT_TRUE(dialog.isVisible()) << "closing refused while the check fails";
        EXPECT_EQ(rig.find<QLineEdit>(dialog, "edy1max")->text(), "90");
        rig.find<QPushButton>(dialog, "sbsym")->click();
        EXPECT_EQ(y1Min->text(), "-90");
        rig.find<QPushButton>(dialog, "close")->click();
        EXPECT_FALSE(dialog.isVisible());
    };
    rig.find<QToolButton>("option")->click();
    // After the dialog onAxesChanged runs once and the chart holds the new values: x from 500 with
    // one line, YAchse[1] max 90, YAchse[2] min -90.
    EXPECT_EQ(changed, 1);
    EXPECT_FLOAT_EQ(rig.chart().xAchse.MIN, 500.0f);
    EXPECT_EQ(rig.chart().xAchse.Lines, 1);
    EXPECT_FLOAT_EQ(rig.chart().YAchse[1].MAX, 90.0f);
    EXPECT_FLOAT_EQ(rig.chart().YAchse[2].MIN, -90.0f);
}

TEST(WaterfallWindow, AxisDialogLogSwitchWritesAndRereads) {
    WaterfallRig rig;
    auto& dialog = rig.window.axisDialog();
    dialog.show();
    rig.find<QLineEdit>(dialog, "edxmax")->setText("15000");
    // Clicking cbxlog writes to the chart at once, without closing: the x axis leaves log mode and
    // takes 15000 as its upper end with 10 lines, and the dialog shows edxmax in place of the
    // decade group.
    rig.find<QCheckBox>(dialog, "cbxlog")->click();
    EXPECT_FALSE(rig.chart().xAchse.LOGMODE);
    EXPECT_FLOAT_EQ(rig.chart().xAchse.MAX, 15000.0f);
    EXPECT_EQ(rig.chart().xAchse.Lines, 10);
    EXPECT_TRUE(rig.find<QLineEdit>(dialog, "edxmax")->isVisible());
    EXPECT_FALSE(rig.find<QGroupBox>(dialog, "rgdecade")->isVisible());
    dialog.done(QDialog::Accepted);
}

TEST(WaterfallWindow, RefusesToShrinkBelowItsLeastSize) {
    WaterfallRig rig;
    // The window's least size is 300 x 250, so a smaller resize stops there.
    rig.window.resize(200, 100);
    EXPECT_GE(rig.window.width(), 300);
    EXPECT_GE(rig.window.height(), 250);
}

TEST(WaterfallWindow, GeometryGoesThroughTheSettings) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("z5.ini"));
    settings::RegisContext context;
    context.programVersion = QStringLiteral("2.0.0");
    context.executableFolder = dir.path();
    context.documentsFolder = dir.path();
    context.showMessage = [](const std::string&) {};
    {
        // The block ends the first rig and Registry32 before a second Registry32 opens the same
        // file, so the read-back goes through the file.
        WaterfallRig rig;
        rig.window.setGeometry(120, 80, 700, 520);
        core::Instrument in;
        rig.window.storeGeometry(in.inidata);
        settings::Registry32 registry(file);
        ASSERT_TRUE(settings::savereg(registry, in, context));
        ASSERT_TRUE(registry.RegistryOpen(settings::kProductKey, false));
        // The height is written under group xy, key xyz height.
        EXPECT_EQ(
            registry.RegistryReadInteger(QStringLiteral("xy"), QStringLiteral("xyz height"), 0),
            520);
    }
    core::Instrument in;
    settings::Registry32 registry(file);
    settings::openreg(registry, in, context);
    shell::WaterfallWindow window('.');
    window.applyGeometry(in.inidata);
    // openreg followed by applyGeometry restores the stored rectangle exactly.
    EXPECT_EQ(window.geometry(), QRect(120, 80, 700, 520));

    // A stored height below 250 pixels is not applied: such bounds (the shipped 300 x 200) were
    // never placed by the user, and the window opens at a size that shows the picture.
    in.inidata.xyz_height = 200;
    in.inidata.xyz_width = 300;
    window.applyGeometry(in.inidata);
    // The position 120, 80 is kept while the size becomes 900 x 600.
    EXPECT_EQ(window.geometry(), QRect(120, 80, 900, 600));
}

} // namespace
