#pragma once

#include "charts/ChannelCommands.h"
#include "charts/ChartDisplay.h"
#include "charts/CursorTracker.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace z5::charts {

class ChartCanvasWidget;
class XyChart;

// The XY chart window `Txy` (object name "xy"): the paint box with its mouse cursor, the
// chart tool bar `ToolBarXY` (channel clipboard, smoothing, axis steps, y1/y2, cursor mode,
// title, picture, Play), the title bar `ToolBarXYHeaderTXT`, the channel tool bar
// `toolbarkanal` (y range boxes, channel buttons, automatic scaling, channel text) and the
// x-range bar `Panel1` with the cursor read-out. It shows the chart and forwards the controls
// to the chart's logic (ChannelCommands, CursorTracker, RangeControls); the chart is borrowed
// and outlives the window.
class XyWindow : public QWidget, public ChartDisplay {
    Q_OBJECT
public:
    // The window is never smaller than this (client area).
    static constexpr QSize kLeastSize{600, 400};

    XyWindow(XyChart& chart, char decimalSeparator, QWidget* parent = nullptr);
    ~XyWindow() override;
    // The window's messages and dialog titles in the user's language: English text in, text to
    // show out (the captions are translated from outside, like every window's).
    void setTranslator(std::function<std::string(const std::string&)> translate);

    // Called after the points of chart channel k (1..6) changed here (the chart's
    // `data_to_mess`): the caller writes that channel back to the curve store.
    std::function<void(int channel)> data_to_mess;
    // "Play": starts a measurement (`start_messung`); the button shows only when set.
    void setStartAction(std::function<void()> start);
    // Where the questions and messages of the window go (default: message boxes on it). The
    // dialogs are borrowed.
    void setDialogs(ChartDialogs* dialogs);
    // Asks where "Save picture..." writes (empty: cancelled). Default: a file dialog in
    // `pictureFolder`.
    std::function<std::string()> askPictureFile;
    std::function<std::string()> pictureFolder;

    // The chart as drawn now.
    QImage picture();
    // Saves the chart as PNG, or as SVG for a ".svg" name (a name without a type gets ".png");
    // false (and a message) on failure.
    bool savePicture(const std::string& path);
    // The chart picture into the system clipboard.
    void copyPicture();
    // The controls from the chart: range bar, y boxes, channel buttons, channel text.
    void refreshControls();

    // ChartDisplay
    void restoreIfMinimised() override;
    void showChart() override;
    void repaintChart() override;
    void nudgeSize() override;
    void closeChart() override;
    void bringToFront() override;
    int smoothingItem() const override;
    // Shows `item` in the smoothing box (a stored choice; nothing is smoothed now).
    void setSmoothingItem(int item);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string translated(const std::string& english) const;
    std::function<std::string(const std::string&)> m_translate;
    class MessageBoxes;

    QWidget* buildChartBar();
    QWidget* buildHeaderBar();
    QWidget* buildReadoutBar();
    QWidget* buildChannelBar();
    QWidget* buildRangeBar();
    // After a command: the changed channels written back, the chart redrawn.
    void changed(const ChangedChannels& channels);
    void mouseMovedTo(QPoint position);
    void mousePressedAt(QPoint position);
    void cursorModeChosen(int mode);
    void smoothChosen(int item);
    void makeCurrent(int channel);
    void CalcCursor();
    void rangeBarChanged();
    void defaultRange();
    void yBoxLeft(bool upper);
    void channelButtonClicked(int channel, bool down);
    void channelTextTaken();

    XyChart& m_chart;
    CursorTracker m_tracker;
    char m_separator;
    std::unique_ptr<MessageBoxes> m_messageBoxes;
    ChartDialogs* m_dialogs = nullptr;
    std::function<void()> m_start;
    // Owned by the Qt object tree.
    ChartCanvasWidget* m_canvas = nullptr;
    QComboBox* m_smooth = nullptr;
    QComboBox* m_cursorMode = nullptr;
    QToolButton* m_onlyCurrent = nullptr;
    QToolButton* m_play = nullptr;
    QWidget* m_header = nullptr;
    QLineEdit* m_edHeader = nullptr;
    QLabel* m_readout = nullptr;
    QLabel* m_positions = nullptr;
    QLineEdit* m_edyfmax = nullptr;
    QLineEdit* m_edyfmin = nullptr;
    QLineEdit* m_edKanalTxt = nullptr;
    std::array<QToolButton*, 7> m_channelButtons{}; // s1..s6 (index 0 unused)
    QLineEdit* m_Editfmin = nullptr;
    QLineEdit* m_edfmaxlin = nullptr;
    QLabel* m_fmaxUnit = nullptr;
    QComboBox* m_cbxyDekaden = nullptr;
    QToolButton* m_sbxLog = nullptr;
    QToolButton* m_sbxlin = nullptr;
    bool m_refreshing = false; // controls are being filled from the chart
};

} // namespace z5::charts
