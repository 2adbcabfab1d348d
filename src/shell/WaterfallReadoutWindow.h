#pragma once

#include "charts/WaterfallChart.h"
#include "charts/WaterfallCursor.h"

#include <QWidget>
#include <array>
#include <functional>

class QButtonGroup;
class QLabel;

namespace z5::shell {

// The waterfall's cursor read-out `Tmesswxyz` (object name "messwxyz", caption "xyz"): the
// panels "Cursor", "Pos. 1", "Pos. 2" and "Differenz", each with an x and a y value, and the
// radio group "x/y" that chooses the cursor. Showing it colours it in the chart's line colour
// and names the slice read; closing it turns the cursor off. Two hidden step buttons choose the
// slice read. The chart is borrowed.
class WaterfallReadoutWindow : public QWidget {
    Q_OBJECT
public:
    // The panels, in their order.
    enum Panel { CursorPanel = 0, Position1 = 1, Position2 = 2, Difference = 3 };

    WaterfallReadoutWindow(charts::WaterfallChart& chart, QWidget* parent = nullptr);

    void setTexts(Panel panel, const charts::waterfall::ReadoutTexts& texts);
    charts::waterfall::ReadoutTexts texts(Panel panel) const;
    // The two positions and their difference blanked.
    void blankPositions();
    // The caption: the slice read and its text, "1 <text>".
    void refreshCaption();

    // An item of "x/y" is chosen (0 = "x", 1 = "y"): called before the window closes and shows
    // again and the cursor's mode becomes item + 1.
    std::function<void(int item)> onCursorChosen;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildPanel(Panel panel, const QString& title, const char* name);
    void stepSlice(int step);

    charts::WaterfallChart& m_chart;
    std::array<QLabel*, 4> m_x{};
    std::array<QLabel*, 4> m_y{};
    QButtonGroup* m_cursorChoice = nullptr;
};

} // namespace z5::shell
