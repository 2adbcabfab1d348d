#pragma once

#include "charts/ChartRenderer.h"
#include "charts/CursorTracker.h"

#include <QImage>
#include <QWidget>
#include <optional>

namespace z5::charts {

class XyChart;

// The chart's paint box. The chart is drawn completely into an image only when it changed
// (`refresh`, a new size); the tracking cursor is a line laid over that image, so a mouse move
// repaints just the strips under the old and the new line. The chart is borrowed.
class ChartCanvasWidget : public QWidget {
    Q_OBJECT
public:
    ChartCanvasWidget(XyChart& chart, char decimalSeparator, QWidget* parent = nullptr);

    // The chart as drawn now, at the widget's size (without the tracking cursor).
    QImage picture();
    // The chart changed: draw it anew at the next paint.
    void refresh();
    // The tracking cursor's line (none: removed). Repaints only where it was and is.
    void setTrackingLine(const std::optional<TrackingLine>& line);
    const std::optional<TrackingLine>& trackingLine() const { return m_line; }

signals:
    void mouseMoved(QPoint position);
    void mousePressed(QPoint position);
    // Delete typed while the canvas has the focus (not while typing in a box).
    void deletePressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void render();
    QRect lineRect(const TrackingLine& line) const;

    XyChart& m_chart;
    ChartRenderer m_renderer;
    QImage m_image; // the chart as last drawn
    bool m_dirty = true;
    std::optional<TrackingLine> m_line;
};

} // namespace z5::charts
