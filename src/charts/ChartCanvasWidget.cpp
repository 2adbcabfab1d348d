#include "charts/ChartCanvasWidget.h"

#include "charts/XyChart.h"

#include <QPainter>

namespace z5::charts {

namespace {
constexpr int kLeastWidth = 200;
constexpr int kLeastHeight = 150;
} // namespace

ChartCanvasWidget::ChartCanvasWidget(XyChart& chart, char decimalSeparator, QWidget* parent)
    : QWidget(parent), m_chart(chart), m_renderer(decimalSeparator) {
    setObjectName(QStringLiteral("paintbox"));
    setMinimumSize(kLeastWidth, kLeastHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage ChartCanvasWidget::picture() {
    if (m_image.size() != size()) {
        m_image = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    }
    QPainter painter(&m_image);
    m_renderer.paint(m_chart, painter, width(), height());
    return m_image;
}

void ChartCanvasWidget::paintEvent(QPaintEvent*) {
    const QImage image = picture();
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

} // namespace z5::charts
