#pragma once

#include "charts/WaterfallChart.h"

#include <QImage>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

namespace z5::core {
struct tinidata;
}

namespace z5::charts {
class WaterfallCanvasWidget;
}

namespace z5::shell {

class WaterfallAxisDialog;
class WaterfallReadoutWindow;

// The waterfall chart window `Txyz` (object name "xyz", caption "xyz"): the paint box with the
// pointer cursor and a tool bar: `option` (the axis dialog "xyz-parameter"), `SpeedButton1`
// (the picture into the clipboard), "Save..." (the picture as PNG or SVG), `zeigemessen` (the
// main window), `start` (a measurement) and "Export" (the slice read, to the frequency
// response). Its companions are the read-out window "messwxyz" and the axis dialog; a click
// into the chart shows the read-out and turns the x cursor on. Owns its chart (8 MiB of
// slices). Main thread only.
class WaterfallWindow : public QWidget {
    Q_OBJECT
public:
    // A smaller window is refused; a stored height below the least is not applied.
    static constexpr QSize kLeastSize{300, 250};
    // The size a window opens at whose stored height is below the least (never placed).
    static constexpr QSize kFirstSize{900, 600};

    explicit WaterfallWindow(char decimalSeparator, QWidget* parent = nullptr);
    ~WaterfallWindow() override;

    // The chart the producer fills (slices, axes, `xyzdataZLines`).
    charts::WaterfallChart& chart() { return *m_chart; }
    // After the producer filled the chart: the chart drawn anew and the window shown in front.
    void showSlices();
    // The chart drawn anew.
    void repaintChart();

    // `start_messung`: the button `start` starts a measurement.
    std::function<void()> onStart;
    // `zeige_xyzmessmodul`: the button `zeigemessen` brings the main window to the front.
    std::function<void()> onShowMain;
    // `xyzdata_to_mess`: called after the axis dialog closed.
    std::function<void()> onAxesChanged;
    // "Export": the slice the cursor reads (`Cursor.index`, 1..255) into the frequency response.
    std::function<void(int sliceIndex)> onExportSlice;

    // Runs the axis dialog (default: modally). Tests drive it themselves.
    std::function<void(WaterfallAxisDialog& dialog)> runAxisDialog;
    // Shows a message with an OK button (default: a message box over the window).
    std::function<void(const std::string& text)> showMessage;
    // Asks where "Save..." writes (empty: cancelled). Default: a file dialog in `pictureFolder`.
    std::function<std::string()> askPictureFile;
    std::function<std::string()> pictureFolder;
    // The window's messages in the user's language: English text in, text to show out.
    std::function<std::string(const std::string&)> translate;

    // The chart as drawn now.
    QImage picture();
    // Saves the chart as PNG, or as SVG for a ".svg" name (a name without a type gets ".png");
    // false (and a message) on failure.
    bool savePicture(const std::string& path);
    // The chart picture into the system clipboard, with the message that says so.
    void copyPicture();

    // Position and size from the settings "xyz left", "xyz top", "xyz width", "xyz height"
    // (section "xy"); a height below the least keeps the window's height.
    void applyGeometry(const core::tinidata& ini);
    void storeGeometry(core::tinidata& ini) const;

    WaterfallReadoutWindow& readoutWindow() { return *m_readout; }
    WaterfallAxisDialog& axisDialog() { return *m_axisDialog; }
    charts::WaterfallCanvasWidget& canvas() { return *m_canvas; }

private:
    QWidget* buildToolBar();
    void openAxisDialog();
    void pointerMoved(QPoint position);
    void pointerPressed(QPoint position);
    void clicked();
    std::string translated(const std::string& english) const;

    std::unique_ptr<charts::WaterfallChart> m_chart;
    char m_separator;
    // Owned by the Qt object tree.
    charts::WaterfallCanvasWidget* m_canvas = nullptr;
    WaterfallReadoutWindow* m_readout = nullptr;
    WaterfallAxisDialog* m_axisDialog = nullptr;
};

} // namespace z5::shell
