/*
 * Builds and drives the main window's chart and file keys in two rows of a margin-free column.
 * Every key reports to a callback in the Actions struct given to the constructor. The public
 * setters only change what the keys show: which view key is down, their colours, and the captions
 * and enabled state of F1..F6. A widget-level event filter on each F key turns a plain
 * right-button press into presetRightClicked.
 */
#include "shell/ChartKeysWidget.h"

#include "core/Instrument.h"
#include "core/QtText.h"
#include "shell/PanelWidgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace z5::shell {

ChartKeysWidget::ChartKeysWidget(core::Instrument& instrument, Actions actions, QWidget* parent)
    : QWidget(parent), m_instrument(instrument), m_actions(std::move(actions)) {
    // The column must exist before the two build steps, because both fetch it through layout() and
    // cast it to QVBoxLayout.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    buildViewRow();
    buildPresetRow();
}

void ChartKeysWidget::buildViewRow() {
    auto* row = new QHBoxLayout();
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    auto* viewCaption = numbered(new QLabel(QStringLiteral("XY view"), this), 106);
    viewCaption->setObjectName(QStringLiteral("Label3"));
    row->addWidget(viewCaption);
    // `slot` is 1-based. It fills m_viewButtons[slot - 1] and is passed unchanged to showView, so
    // "ma" reports 1 and "mi" reports 2.
    const auto viewButton = [&](const char* name, const char* caption, const char* hint, int slot,
                                int tag) {
        auto* button = numbered(new QPushButton(QString::fromLatin1(caption), this), tag);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(QString::fromLatin1(hint));
        // The key only toggles its own check state on a click. showViewPressed is what makes one
        // key down and the other up.
        button->setCheckable(true);
        m_viewButtons[static_cast<std::size_t>(slot - 1)] = button;
        connect(button, &QPushButton::clicked, this, [this, slot] {
            if (m_actions.showView) {
                m_actions.showView(slot);
            }
        });
        row->addWidget(button);
    };
    viewButton("ma", "Resp./FFT", "View frequency response or FFT spectrum", 1, 231);
    viewButton("mi", "Impedance", "View impedance graph", 2, 232);

    // `command` is bound to the member of m_actions, so the lambda reads that member when clicked.
    // A null member at that time makes the click do nothing.
    const auto commandButton = [&](const char* name, const std::string& caption, const char* hint,
                                   const std::function<void()>& command) {
        auto* button = new QPushButton(qs(caption), this);
        button->setObjectName(QString::fromLatin1(name));
        if (hint != nullptr) {
            button->setToolTip(QString::fromLatin1(hint));
        }
        connect(button, &QPushButton::clicked, this, [&command] {
            if (command) {
                command();
            }
        });
        row->addWidget(button);
    };
    // No text number: a built-in pair.
    commandButton("pnNeuMess", m_instrument.texts.pick("Clear all", "Alle löschen"), nullptr,
                  m_actions.clearAll);
    commandButton("pnFileOPen", m_instrument.texts.pick("Open", "Öffnen"),
                  "Open a measurement file (Ctrl+O)", m_actions.open);
    commandButton("pnFileSave", m_instrument.texts.pick("Save", "Speichern"),
                  "Save the measurements to a file (Ctrl+S)", m_actions.save);
    row->addStretch(1);
}

// A row of its own for the companions and the frequency keys: in one row with the view and
// file keys the window was about 1000 pixels wide (1100 in German) and left no room for the
// chart beside it on common screens.
void ChartKeysWidget::buildPresetRow() {
    auto* row = new QHBoxLayout();
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    // The chart assistant and the data editor are separate windows still to come.
    struct Companion {
        const char* name;
        const char* english;
        const char* german;
    };
    for (const Companion& c : {Companion{"pnAddxyText", "Open xy assistant", "XY-Assistent öffnen"},
                               Companion{"pnEDIT", "Data editor", "Dateneditor"}}) {
        // These keys stay disabled and have no click connection.
        auto* companion = new QPushButton(qs(m_instrument.texts.pick(c.english, c.german)), this);
        companion->setObjectName(QString::fromLatin1(c.name));
        companion->setEnabled(false);
        row->addWidget(companion);
    }
    row->addSpacing(12);

    // k runs 1..6, giving names f1..f6, captions F1..F6, a "tag" property k, and m_presetKeys[k -
    // 1].
    for (int k = 1; k <= 6; ++k) {
        auto* key = new QToolButton(this);
        key->setObjectName(QStringLiteral("f%1").arg(k));
        key->setText(QStringLiteral("F%1").arg(k));
        key->setProperty("tag", k);
        key->setToolTip(QStringLiteral("Frequency range %1 (right button: delete)").arg(k));
        // The filter is this widget's eventFilter, which catches the right-button press before the
        // key sees it.
        key->installEventFilter(this);
        connect(key, &QToolButton::clicked, this, [this, k] {
            if (m_actions.presetClicked) {
                // m_storePreset is created further down but only used at click time. If the
                // returned state differs from the current one, setChecked emits toggled, and that
                // in turn calls storeArmed. Example: "Store Fx" is down and presetClicked returns
                // false, so storeArmed(false) follows.
                m_storePreset->setChecked(m_actions.presetClicked(k));
            }
        });
        m_presetKeys[static_cast<std::size_t>(k - 1)] = key;
        row->addWidget(key);
    }
    m_storePreset = numbered(new QToolButton(this), 105);
    m_storePreset->setObjectName(QStringLiteral("setfx"));
    m_storePreset->setText(QStringLiteral("Store Fx"));
    m_storePreset->setToolTip(
        QStringLiteral("Store the frequency range: press this first, then the key F1..F6"));
    m_storePreset->setCheckable(true);
    // toggled fires both for user clicks and for the setChecked above, so storeArmed sees every
    // change of state.
    connect(m_storePreset, &QToolButton::toggled, this, [this](bool down) {
        if (m_actions.storeArmed) {
            m_actions.storeArmed(down);
        }
    });
    row->addWidget(m_storePreset);
    row->addStretch(1);
}

bool ChartKeysWidget::eventFilter(QObject* watched, QEvent* event) {
    // A preset key pressed with the right button alone offers to delete its range.
    if (event->type() == QEvent::MouseButtonPress) {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        const auto key = std::find(m_presetKeys.begin(), m_presetKeys.end(), watched);
        // Three conditions must all hold: the right button caused the press, no other button is
        // held, and no modifier is down. A right press with Ctrl, or one made while the left
        // button is held, passes through.
        if (key != m_presetKeys.end() && mouse.button() == Qt::RightButton &&
            mouse.buttons() == Qt::RightButton && mouse.modifiers() == Qt::NoModifier) {
            if (m_actions.presetRightClicked) {
                m_actions.presetRightClicked(static_cast<int>(key - m_presetKeys.begin()) + 1);
            }
            // The press is consumed even when presetRightClicked is unset, so the key never reacts
            // to it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChartKeysWidget::showViewPressed(int slot) {
    for (std::size_t i = 0; i < m_viewButtons.size(); ++i) {
        // Exactly the key with index + 1 == slot is checked. Any slot outside 1..2 leaves both
        // keys up.
        m_viewButtons[i]->setChecked(static_cast<int>(i) + 1 == slot);
    }
}

void ChartKeysWidget::setViewKeyActive(int slot, bool active) {
    if (slot >= 1 && slot <= static_cast<int>(m_viewButtons.size())) {
        paintKeyText(m_viewButtons[static_cast<std::size_t>(slot - 1)], active);
    }
}

void ChartKeysWidget::setPresetKey(int key, const std::string& caption, const std::string& hint,
                                   bool active) {
    // Keys outside 1..6 are ignored.
    if (key < 1 || key > static_cast<int>(m_presetKeys.size())) {
        return;
    }
    QToolButton* button = m_presetKeys[static_cast<std::size_t>(key - 1)];
    button->setText(qs(caption));
    button->setToolTip(qs(hint));
    paintKeyText(button, active);
}

// The view and file keys are not affected.
void ChartKeysWidget::setPresetsEnabled(bool enabled) {
    for (QToolButton* key : m_presetKeys) {
        key->setEnabled(enabled);
    }
    m_storePreset->setEnabled(enabled);
}

} // namespace z5::shell
