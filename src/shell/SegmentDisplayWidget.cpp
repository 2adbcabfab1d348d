/*
 * Holds the exact text given to a six-digit flat QLCDNumber so it can be read back, and emits
 * `clicked` on each mouse press.
 */
#include "shell/SegmentDisplayWidget.h"

namespace z5::shell {

SegmentDisplayWidget::SegmentDisplayWidget(QWidget* parent) : QLCDNumber(parent) {
    setDigitCount(6);
    setSegmentStyle(QLCDNumber::Flat);
    setMinimumSize(110, 36);
    setText({});
}

void SegmentDisplayWidget::mousePressEvent(QMouseEvent* event) {
    QLCDNumber::mousePressEvent(event);
    emit clicked();
}

void SegmentDisplayWidget::setText(const QString& text) {
    m_text = text;
    display(text);
}

} // namespace z5::shell
