/*
 * Lays out a row of plain-text labels, one per panel, all parented to the frame. The first label
 * takes up the free width. An out-of-range index reads as an empty string and is ignored on
 * writes. Colours go through the frame's palette; auto-fill makes the Window colour paint the
 * background.
 */
#include "shell/StatusBarWidget.h"

#include <QHBoxLayout>
#include <QLabel>

namespace z5::shell {

StatusBarWidget::StatusBarWidget(int panelCount, QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 1, 4, 1);
    for (int i = 0; i < panelCount; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("panel%1").arg(i));
        label->setTextFormat(Qt::PlainText);
        // Stretch 1 for panel 0 and 0 for the rest, so only the first panel grows with the window.
        layout->addWidget(label, i == 0 ? 1 : 0);
        m_panels.push_back(label);
    }
    setColours(Qt::black, Qt::white);
}

QString StatusBarWidget::panelText(int panel) const {
    return (panel >= 0 && panel < panelCount()) ? m_panels[panel]->text() : QString();
}

void StatusBarWidget::setPanelText(int panel, const QString& text) {
    if (panel >= 0 && panel < panelCount()) {
        m_panels[panel]->setText(text);
    }
}

void StatusBarWidget::setColours(const QColor& background, const QColor& text) {
    // The background is kept separately so background() can report it without reading the palette.
    m_background = background;
    QPalette p = palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, text);
    setPalette(p);
}

} // namespace z5::shell
