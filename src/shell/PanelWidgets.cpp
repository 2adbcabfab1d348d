/*
 * Builds the small controls that parameter pages share: named sliders, a slider wrapped with a
 * live value label, checkable tool buttons, captions tagged with a text number, and the key text
 * colour switch.
 */
#include "shell/PanelWidgets.h"

#include "core/StatusView.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <algorithm>

namespace z5::shell {

QSlider* slider(QWidget* parent, const char* name, int low, int high, int value) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(low, high);
    // The start value is clamped into the range first, so 150 on 0..100 starts at 100.
    s->setValue(std::clamp(value, low, high));
    return s;
}

QWidget* showingValue(QSlider* slider, const char* unit) {
    const QString suffix = QString::fromLatin1(unit);
    return showingText(slider,
                       [suffix](int position) { return QString::number(position) + suffix; });
}

QWidget* showingText(QSlider* slider, std::function<QString(int position)> text) {
    // The wrapper takes the slider's old parent and the slider moves into it, so the caller places
    // the returned field where the slider would have gone.
    auto* field = new QWidget(slider->parentWidget());
    auto* row = new QHBoxLayout(field);
    row->setContentsMargins(0, 0, 0, 0);
    slider->setParent(field);
    row->addWidget(slider, 1);
    auto* value = new QLabel(field);
    value->setObjectName(slider->objectName() + QStringLiteral("Value"));
    // Sized for a wide sample text so that the label, and with it the slider, keeps its width as
    // the value changes.
    value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("-000 dB")));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(value);
    const auto show = [value, text = std::move(text)](int position) {
        value->setText(text(position));
    };
    // Filled once now, since valueChanged fires only on later moves; with the label as the
    // connection's context, the updates end when the label is destroyed.
    show(slider->value());
    QObject::connect(slider, &QSlider::valueChanged, value, show);
    return field;
}

QToolButton* toggle(QWidget* parent, const char* name, const char* caption, bool down) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromLatin1(caption));
    b->setCheckable(true);
    b->setChecked(down);
    return b;
}

QLabel* numberedCaption(QWidget* parent, const char* name, const char* english, int tag) {
    auto* label = new QLabel(QString::fromLatin1(english), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setProperty("tag", tag);
    return label;
}

void paintKeyText(QAbstractButton* key, bool active) {
    if (key == nullptr) {
        return;
    }
    // The colour is packed with red in the low byte, then green, then blue, and is unpacked in
    // that order; a null key returned above.
    const core::KeyTextColours colours = core::keyTextColours(1);
    const std::uint32_t bgr = active ? colours.active : colours.normal;
    QPalette p = key->palette();
    p.setColor(QPalette::ButtonText,
               QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                      static_cast<int>((bgr >> 16) & 0xFF)));
    key->setPalette(p);
}

} // namespace z5::shell
