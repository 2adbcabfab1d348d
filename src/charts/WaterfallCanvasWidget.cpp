/*
 * A Qt paint box that keeps the waterfall drawing in a premultiplied ARGB image. render redraws
 * the whole chart when the chart is marked dirty or the size changed. moveCursorLine restores the
 * pixels under the old cursor line, saves those under the new one, draws it, and asks for a
 * repaint of just the two line rectangles. paintEvent copies the requested rectangles from the
 * image. Mouse events become signals; a click needs a left press and a release inside the widget.
 */
#include "charts/WaterfallCanvasWidget.h"

#include "charts/ChartRenderer.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace z5::charts {

namespace {
constexpr int kLineMargin = 1; // pixels around a line that its repaint covers
} // namespace

WaterfallCanvasWidget::WaterfallCanvasWidget(WaterfallChart& chart, char decimalSeparator,
                                             QWidget* parent)
    : QWidget(parent), m_chart(chart), m_renderer(decimalSeparator) {
    setObjectName(QStringLiteral("paintbox"));
    // paintEvent fills every requested rectangle from the image, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events then arrive with no button held, which the cursor line needs.
    setMouseTracking(true);
}

void WaterfallCanvasWidget::render() {
    // The buffer is replaced only on a size change; at the same size the renderer paints over the
    // old image.
    if (m_image.size() != size()) {
        m_image = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    }
    QPainter painter(&m_image);
    m_renderer.paint(m_chart, painter, width(), height());
    m_dirty = false;
    // The full redraw wiped the cursor line, so nothing saved may be restored; xold 0 marks that.
    m_grafikcursor.xold = 0;
}

QImage WaterfallCanvasWidget::picture() {
    // The redraw drops the cursor line from the image, and update makes the screen match it.
    render();
    update();
    return m_image;
}

void WaterfallCanvasWidget::paintChart(QPainter& painter) {
    m_renderer.paint(m_chart, painter, width(), height());
}

void WaterfallCanvasWidget::refresh() {
    m_dirty = true;
    update();
}

QRect WaterfallCanvasWidget::lineRect(const waterfall::CursorLine& line) const {
    const QRect rect = line.vertical ? QRect(QPoint(line.at, line.from), QPoint(line.at, line.to))
                                     : QRect(QPoint(line.from, line.at), QPoint(line.to, line.at));
    // A QRect built from two points includes both of them; the margin adds one pixel on every
    // side.
    return rect.adjusted(-kLineMargin, -kLineMargin, kLineMargin, kLineMargin);
}

void WaterfallCanvasWidget::moveCursorLine() {
    if (m_dirty || m_image.size() != size()) {
        render();
    }
    QRegion changed;
    // The target counts in 32-bit words, so each row holds bytesPerLine / 4 words. The non-const
    // bits() gives the widget its own pixels if an image from picture() still shares them.
    const auto target = RasterTarget{reinterpret_cast<std::uint32_t*>(m_image.bits()),
                                     static_cast<int>(m_image.bytesPerLine() / 4), m_image.width(),
                                     m_image.height()};
    // Restores only when pixels were saved; after a redraw or forgetCursorLine there are none.
    if (m_grafikcursor.xold != 0) {
        waterfall::RestoreCursor(m_grafikcursor, target);
        changed += lineRect(m_grafikcursor.line);
    }
    const waterfall::CursorLine line = waterfall::cursorLine(m_chart);
    // Saves before drawing, so the stored pixels are the chart without the line.
    waterfall::SaveCursor(m_grafikcursor, target, line);
    {
        // The painter ends with the block, so the image is no longer being painted when the
        // repaint reads it.
        QPainter painter(&m_image);
        WaterfallRenderer::SetCursor(painter, m_chart, line);
    }
    changed += lineRect(line);
    update(changed);
}

void WaterfallCanvasWidget::paintEvent(QPaintEvent* event) {
    if (m_dirty || m_image.size() != size()) {
        render();
    }
    QPainter painter(this);
    // Copies only the rectangles Qt asked for, which after a cursor move are the two line areas.
    for (const QRect& rect : event->region()) {
        painter.drawImage(rect, m_image, rect);
    }
}

void WaterfallCanvasWidget::resizeEvent(QResizeEvent* event) {
    // Only marks the image; the redraw waits for the next paint or cursor move.
    m_dirty = true;
    QWidget::resizeEvent(event);
}

void WaterfallCanvasWidget::mouseMoveEvent(QMouseEvent* event) {
    emit mouseMoved(event->position().toPoint());
}

void WaterfallCanvasWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        emit mousePressed(event->position().toPoint());
    }
    QWidget::mousePressEvent(event);
}

void WaterfallCanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs a press this widget saw and a release over its own rectangle; any release
    // clears the press.
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click) {
        emit clicked(event->position().toPoint());
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace z5::charts
