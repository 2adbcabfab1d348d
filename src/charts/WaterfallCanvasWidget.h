#pragma once

#include "charts/WaterfallCursor.h"
#include "charts/WaterfallRenderer.h"

#include <QImage>
#include <QWidget>

namespace z5::charts {

// The waterfall's paint box. The chart is drawn completely into an image only when it changed
// (`refresh`, a new size); the dotted cursor line is drawn into that image over the pixels it
// saved (`grafikcursor`), which go back when the line moves, so a pointer move repaints just
// the two lines. The chart is borrowed.
class WaterfallCanvasWidget : public QWidget {
    Q_OBJECT
public:
    WaterfallCanvasWidget(WaterfallChart& chart, char decimalSeparator, QWidget* parent = nullptr);

    // The chart as drawn now, at the widget's size, without the cursor line.
    QImage picture();
    // Paints the chart into `painter` (an SVG drawing) at the widget's size.
    void paintChart(QPainter& painter);
    // The chart changed: draw it anew at the next paint (the cursor line is gone with it).
    void refresh();
    // The cursor line moves to the chart's cursor: `RestoreCursor`, `SaveCursor`, `SetCursor`.
    void moveCursorLine();
    // Nothing is saved under a cursor line any more (`xold` = 0): the line stays in the picture
    // until the next redraw.
    void forgetCursorLine() { m_grafikcursor.xold = 0; }
    const waterfall::cursorsave& grafikcursor() const { return m_grafikcursor; }

signals:
    void mouseMoved(QPoint position);
    void mousePressed(QPoint position);
    // Released over the paint box after a press on it.
    void clicked(QPoint position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void render();
    QRect lineRect(const waterfall::CursorLine& line) const;

    WaterfallChart& m_chart;
    WaterfallRenderer m_renderer;
    QImage m_image; // the chart as last drawn, with the cursor line
    bool m_dirty = true;
    bool m_pressed = false;
    waterfall::cursorsave m_grafikcursor;
};

} // namespace z5::charts
