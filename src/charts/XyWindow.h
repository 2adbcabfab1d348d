#pragma once

#include "charts/ChartDisplay.h"

#include <QWidget>
#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace z5::charts {

class ChartCanvasWidget;
class XyChart;

// The XY chart window `Txy` (object name "xy"): the paint box, the channel tool bar
// `toolbarkanal` (y range boxes, channel buttons, automatic scaling, channel text) and the
// x-range bar `Panel1`. It shows the chart and forwards the controls to the chart's range
// logic; the chart is borrowed and outlives the window.
class XyWindow : public QWidget, public ChartDisplay {
    Q_OBJECT
public:
    XyWindow(XyChart& chart, char decimalSeparator, QWidget* parent = nullptr);
    ~XyWindow() override;
    // The hints of the channel-text and standard-range buttons in German (else English).
    void setGermanHints(bool german);

    // Called after chart data changed here (the chart's `data_to_mess`).
    std::function<void()> data_to_mess;

    // The chart as drawn now.
    QImage picture();
    // The controls from the chart: range bar, y boxes, channel buttons, channel text.
    void refreshControls();

    // ChartDisplay
    void restoreIfMinimised() override;
    void showChart() override;
    void repaintChart() override;
    void nudgeSize() override;
    void closeChart() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildChannelBar();
    QWidget* buildRangeBar();
    void rangeBarChanged();
    void defaultRange();
    void yBoxLeft(bool upper);
    void channelButtonClicked(int channel, bool down);
    void channelTextTaken();

    XyChart& m_chart;
    // Owned by the Qt object tree.
    ChartCanvasWidget* m_canvas = nullptr;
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
