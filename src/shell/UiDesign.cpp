/*
 * Sets the application-wide Qt style and palette once, from the settings value. Design 0 gets a
 * dark Fusion palette and design 2 a gray one, both built by one helper from four colours. Every
 * other value leaves the desktop's own style and palette untouched.
 */
#include "shell/UiDesign.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace z5::shell {

namespace {

QPalette shaded(QColor window, QColor base, QColor text, QColor highlight) {
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    // Disabled text is light text darkened or dark text lightened. For example, white text divided
    // by 1.7 gives a mid gray of about 150.
    const QColor disabled = text.lightness() > 128 ? text.darker(170) : text.lighter(250);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabled);
    }
    return p;
}

} // namespace

void applyUiDesign(QApplication& app, int design) {
    // Values 1 and any unknown design return before touching the style, so the desktop look stays.
    if (design != 0 && design != 2) {
        return;
    }
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setPalette(
        design == 0
            ? shaded(QColor(53, 53, 53), QColor(35, 35, 35), Qt::white, QColor(42, 130, 218))
            : shaded(QColor(160, 160, 160), QColor(200, 200, 200), Qt::black, QColor(70, 90, 120)));
}

} // namespace z5::shell
