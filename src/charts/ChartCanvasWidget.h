#pragma once

#include "charts/ChartRenderer.h"

#include <QImage>
#include <QWidget>

namespace z5::charts {

class XyChart;

// The chart's paint box: every paint is a complete redraw of the chart into an image of the
// widget's size, which is then put on screen. The chart is borrowed.
class ChartCanvasWidget : public QWidget {
    Q_OBJECT
public:
    ChartCanvasWidget(XyChart& chart, char decimalSeparator, QWidget* parent = nullptr);

    // The chart as drawn now, at the widget's size.
    QImage picture();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    XyChart& m_chart;
    ChartRenderer m_renderer;
    QImage m_image; // reused while the size stays
};

} // namespace z5::charts
