/*
 * Keeps a cached image of the chart and redraws it through ChartRenderer only when it is marked
 * dirty or its size no longer matches the widget. Paint events then copy just the damaged region
 * from that image and draw the dotted tracking line over it. `refresh` and `resizeEvent` set the
 * dirty flag and drop the tracking line, so the line has to be set again after every chart change
 * or resize. Mouse moves, left presses and the Delete key are only passed on as signals.
 */
#include "charts/ChartCanvasWidget.h"

#include "charts/XyChart.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace z5::charts {

namespace {
constexpr int kLeastWidth = 200;
constexpr int kLeastHeight = 150;
constexpr int kLineMargin = 2; // pixels around a line that its repaint covers
} // namespace

ChartCanvasWidget::ChartCanvasWidget(XyChart& chart, char decimalSeparator, QWidget* parent)
    : QWidget(parent), m_chart(chart), m_renderer(decimalSeparator) {
    setObjectName(QStringLiteral("paintbox"));
    setMinimumSize(kLeastWidth, kLeastHeight);
    // paintEvent covers every pixel from the image, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, mouseMoved would fire only while a button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

void ChartCanvasWidget::render() {
    // The buffer is reallocated only on a size change; otherwise it is reused, and the renderer
    // fills the background itself.
    if (m_image.size() != size()) {
        m_image = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    }
    QPainter painter(&m_image);
    m_renderer.paint(m_chart, painter, width(), height());
    m_dirty = false;
}

QImage ChartCanvasWidget::picture() {
    // Renders even when not dirty, so the picture always reflects the chart's current state.
    render();
    return m_image;
}

void ChartCanvasWidget::refresh() {
    m_dirty = true;
    m_line.reset(); // a new chart: the line is placed again at the next mouse move
    update();
}

QRect ChartCanvasWidget::lineRect(const TrackingLine& line) const {
    return QRect(QPoint(std::min(line.x1, line.x2), std::min(line.y1, line.y2)),
                 QPoint(std::max(line.x1, line.x2), std::max(line.y1, line.y2)))
        .adjusted(-kLineMargin, -kLineMargin, kLineMargin, kLineMargin);
}

void ChartCanvasWidget::setTrackingLine(const std::optional<TrackingLine>& line) {
    if (line == m_line) {
        return;
    }
    // The old line's rectangle is repainted from the image, which erases it; the new one's gets
    // the line drawn.
    QRegion region;
    if (m_line) {
        region += lineRect(*m_line);
    }
    if (line) {
        region += lineRect(*line);
    }
    m_line = line;
    update(region);
}

void ChartCanvasWidget::paintEvent(QPaintEvent* event) {
    if (m_dirty || m_image.size() != size()) {
        render();
    }
    QPainter painter(this);
    // Only the damaged rectangles are copied, which keeps a tracking-line move cheap.
    for (const QRect& rect : event->region()) {
        painter.drawImage(rect, m_image, rect);
    }
    if (m_line) {
        QPen pen(colourOf(m_line->colour), 1);
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.drawLine(m_line->x1, m_line->y1, m_line->x2, m_line->y2);
    }
}

void ChartCanvasWidget::resizeEvent(QResizeEvent* event) {
    m_dirty = true;
    // No region is queued for the old line because the whole widget is repainted after a resize.
    m_line.reset();
    QWidget::resizeEvent(event);
}

void ChartCanvasWidget::mouseMoveEvent(QMouseEvent* event) {
    emit mouseMoved(event->position().toPoint());
}

void ChartCanvasWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit mousePressed(event->position().toPoint());
    }
    QWidget::mousePressEvent(event);
}

void ChartCanvasWidget::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        emit deletePressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChartCanvasWidget::leaveEvent(QEvent* event) {
    // Leaving the canvas removes the line, repainting only the strip it covered.
    setTrackingLine(std::nullopt);
    QWidget::leaveEvent(event);
}

} // namespace z5::charts
