/*
 * Builds a two-row run panel from the instrument's current panel and mode state and then only
 * mirrors state pushed in by its setters. Every user action (clicks, presses, releases, display
 * clicks) is forwarded to the matching callback in `Actions`, and an empty callback is simply
 * skipped. The step buttons and the channel label are also watched through `eventFilter`, which
 * reports label presses and pointer movement over a step button. Step buttons sit in
 * `m_stepButtons` at their `StepButton` index and channel keys in `m_channelKeys` at channel minus
 * one, so every lookup goes through those indices.
 */
#include "shell/RunPanelWidget.h"

#include "core/Instrument.h"
#include "core/Modes.h"
#include "core/QtText.h"
#include "shell/PanelWidgets.h"
#include "shell/SegmentDisplayWidget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace z5::shell {

namespace {

const QColor kIndicatorGrey(0x80, 0x80, 0x80);

// Sets only the Window role, so the colour shows only on labels with auto-fill background turned
// on, as the level indicators are.
void paintLabel(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::Window, colour);
    label->setPalette(p);
}

// Lets every connection forward to an optional action without testing it first; an unset
// `std::function` does nothing.
void call(const std::function<void()>& action) {
    if (action) {
        action();
    }
}

} // namespace

// `m_instrument` is initialised before the body runs, so the initial Auto Repeat state, frequency
// texts and pressed channel key can be read from it while the controls are built.
RunPanelWidget::RunPanelWidget(core::Instrument& instrument, Actions actions, QWidget* parent)
    : QWidget(parent), m_instrument(instrument), m_actions(std::move(actions)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto* row = new QHBoxLayout();
    column->addLayout(row);
    m_start = new QPushButton(QStringLiteral("Start"), this);
    m_start->setObjectName(QStringLiteral("messen"));
    m_start->setToolTip(QStringLiteral("Start measurement"));
    // Checkable, so a click toggles the checked state before the start action runs, and that
    // action can read the new state through `isStartDown` or reset it with `setStartDown`.
    m_start->setCheckable(true);
    connect(m_start, &QPushButton::clicked, this, [this] { call(m_actions.start); });
    row->addWidget(m_start);

    m_auto = numbered(new QCheckBox(QStringLiteral("Auto Repeat"), this), 102);
    m_auto->setObjectName(QStringLiteral("auto"));
    m_auto->setChecked(m_instrument.panel.autoRepeat);
    row->addWidget(m_auto);

    // Builds the frequency displays and step buttons into this first row, after Start and Auto
    // Repeat.
    buildFrequencyInputs(row);
    row->addStretch(1);

    // The channel keys and the rest on a second line, so the window leaves room for the chart
    // beside it.
    row = new QHBoxLayout();
    column->addLayout(row);
    buildChannelRow(row);
}

void RunPanelWidget::buildChannelRow(QHBoxLayout* row) {
    m_channelLabel = numbered(new QLabel(QStringLiteral("XY channel"), this), 104);
    m_channelLabel->setObjectName(QStringLiteral("lbxyChannel"));
    m_channelLabel->setCursor(Qt::PointingHandCursor);
    m_channelLabel->installEventFilter(this);
    row->addWidget(m_channelLabel);

    m_channelGroup = new QButtonGroup(this);
    m_channelGroup->setExclusive(true);
    // Button ids in the group are the 1-based channel numbers, while the array slot is channel
    // minus one; channel 1 is id 1 in slot 0.
    for (int channel = 1; channel <= core::kChannelCount; ++channel) {
        auto* key = new QPushButton(QString::number(channel), this);
        key->setObjectName(QStringLiteral("k%1").arg(channel));
        key->setProperty("tag", channel);
        key->setToolTip(QStringLiteral("Write measurement in channel %1").arg(channel));
        key->setCheckable(true);
        key->setFixedWidth(32);
        m_channelGroup->addButton(key, channel);
        m_channelKeys[channel - 1] = key;
        row->addWidget(key);
    }
    // `idClicked` fires only on user clicks, so pressing a key from code, as `pressChannelKey`
    // does below, never reaches `chooseChannel`.
    connect(m_channelGroup, &QButtonGroup::idClicked, this, [this](int channel) {
        if (m_actions.chooseChannel) {
            m_actions.chooseChannel(channel);
        }
    });
    // Marks the stored channel after the group exists; because the group is exclusive, checking
    // one key unchecks the others. A stored channel that fails `isValidChannel` leaves no key
    // pressed.
    pressChannelKey(m_instrument.mode.lspindex);

    m_levelLow = new QLabel(QStringLiteral("Lo"), this);
    m_levelLow->setObjectName(QStringLiteral("rpegelunder"));
    m_levelHigh = new QLabel(QStringLiteral("Hi"), this);
    m_levelHigh->setObjectName(QStringLiteral("rpegelover"));
    // Both indicators start grey; `showLevelAlarm` turns one yellow and `setLevelIndicatorsGrey`
    // resets both.
    for (QLabel* label : {m_levelLow, m_levelHigh}) {
        label->setAutoFillBackground(true);
        label->setAlignment(Qt::AlignCenter);
        label->setFixedWidth(28);
        paintLabel(label, kIndicatorGrey);
        row->addWidget(label);
    }

    auto* bench = new QPushButton(qs(m_instrument.texts.pick("Bench...", "Messplatz...")), this);
    bench->setObjectName(QStringLiteral("sbBench"));
    bench->setToolTip(QStringLiteral("Virtual bench: sound card, adapter and device under test"));
    connect(bench, &QPushButton::clicked, this, [this] { call(m_actions.bench); });
    row->addWidget(bench);

    m_testTone = new QPushButton(qs(m_instrument.texts.pick("Test tone", "Testton")), this);
    m_testTone->setObjectName(QStringLiteral("sbTestTone"));
    m_testTone->setToolTip(qs(m_instrument.texts.pick(
        "Play a 1 kHz test tone on both outputs", "1-kHz-Testton auf beiden Ausgängen ausgeben")));
    // Only `setStartEnabled` turns it on, and only when both of its arguments are true.
    m_testTone->setEnabled(false); // until there is something to play through
    connect(m_testTone, &QPushButton::clicked, this, [this] { call(m_actions.testTone); });
    row->addWidget(m_testTone);

    m_xvalue = new SegmentDisplayWidget(this);
    m_xvalue->setObjectName(QStringLiteral("lcdxvalue"));
    m_xunit = new QLabel(this);
    m_xunit->setObjectName(QStringLiteral("lbxeinheit"));
    m_xunit->setMinimumWidth(36);
    row->addWidget(m_xvalue);
    row->addWidget(m_xunit);
    row->addStretch(1);
}

void RunPanelWidget::buildFrequencyInputs(QHBoxLayout* row) {
    // Each step button reports press and release separately, so the action side can repeat a step
    // while the button is held; the button is stored at its enum index for `eventFilter` and
    // `setFrequencyInputs`.
    const auto stepButton = [&](core::StepButton which, const char* name, Qt::ArrowType arrow,
                                const char* hint) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setArrowType(arrow);
        button->setToolTip(QString::fromLatin1(hint));
        button->installEventFilter(this);
        connect(button, &QToolButton::pressed, this, [this, which] {
            if (m_actions.stepPressed) {
                m_actions.stepPressed(which);
            }
        });
        connect(button, &QToolButton::released, this, [this] { call(m_actions.stepReleased); });
        m_stepButtons[static_cast<std::size_t>(which)] = button;
        return button;
    };
    // A frequency display starts from the given text and asks to begin typed entry for its input
    // when clicked.
    const auto display = [&](const char* name, const char* initial, core::FrequencyInput which) {
        auto* lcd = new SegmentDisplayWidget(this);
        lcd->setObjectName(QString::fromLatin1(name));
        lcd->setText(QString::fromUtf8(initial));
        lcd->setAutoFillBackground(true);
        connect(lcd, &SegmentDisplayWidget::clicked, this, [this, which] {
            if (m_actions.beginEntry) {
                m_actions.beginEntry(which);
            }
        });
        return lcd;
    };

    m_fminCaption = new QLabel(QStringLiteral("fmin/Hz"), this);
    // The initial texts come from the instrument's panel state; later changes arrive through
    // `setFminText` and `setFmaxText`.
    m_fmin = display("fmin", m_instrument.panel.fmin.c_str(), core::FrequencyInput::Lower);
    m_fmaxCaption = new QLabel(QStringLiteral("fmax/Hz"), this);
    m_fmax = display("fmax", m_instrument.panel.fmax.c_str(), core::FrequencyInput::Upper);
    // Each frequency reads left to right as caption, down arrow, display, up arrow.
    row->addWidget(m_fminCaption);
    row->addWidget(stepButton(core::StepButton::Bmin_down, "Bmin_down", Qt::LeftArrow,
                              "lower frequency down"));
    row->addWidget(m_fmin);
    row->addWidget(
        stepButton(core::StepButton::Amin_up, "Amin_up", Qt::RightArrow, "lower frequency up"));
    row->addWidget(m_fmaxCaption);
    row->addWidget(stepButton(core::StepButton::Dmax_down, "Dmax_down", Qt::LeftArrow,
                              "upper frequency down"));
    row->addWidget(m_fmax);
    row->addWidget(
        stepButton(core::StepButton::Cmax_up, "Cmax_up", Qt::RightArrow, "upper frequency up"));
    // Must follow the creation of both displays, since it writes to `m_fmin` and `m_fmax`.
    setFrequencyDisplayLook(core::FrequencyInput::Lower, core::DisplayLook::On);
    setFrequencyDisplayLook(core::FrequencyInput::Upper, core::DisplayLook::On);
}

// A press on the channel label is consumed here and does not reach the label. Mouse moves over a
// step button still pass on to the base filter after the release action has been called.
bool RunPanelWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && watched == m_channelLabel) {
        call(m_actions.channelLabelClicked);
        return true;
    }
    if (event->type() == QEvent::MouseMove &&
        std::find(m_stepButtons.begin(), m_stepButtons.end(), watched) != m_stepButtons.end()) {
        // Moving over a step button ends its repetition after the current step.
        call(m_actions.stepReleased);
    }
    return QWidget::eventFilter(watched, event);
}

bool RunPanelWidget::isStartDown() const {
    return m_start->isChecked();
}
void RunPanelWidget::setStartDown(bool down) {
    m_start->setChecked(down);
}
bool RunPanelWidget::isStartEnabled() const {
    return m_start->isEnabled();
}
// The test tone can be enabled only while Start is; disabling Start always disables the test tone
// too.
void RunPanelWidget::setStartEnabled(bool enabled, bool testToneAvailable) {
    m_start->setEnabled(enabled);
    m_testTone->setEnabled(enabled && testToneAvailable);
}
bool RunPanelWidget::isAutoChecked() const {
    return m_auto->isChecked();
}
void RunPanelWidget::setAutoChecked(bool checked) {
    m_auto->setChecked(checked);
}
std::string RunPanelWidget::fminText() const {
    return m_fmin->text().toStdString();
}
void RunPanelWidget::setFminText(const std::string& text) {
    m_fmin->setText(qs(text));
}
std::string RunPanelWidget::fmaxText() const {
    return m_fmax->text().toStdString();
}
void RunPanelWidget::setFmaxText(const std::string& text) {
    m_fmax->setText(qs(text));
}

// Out-of-range channels are ignored, so an unset stored channel leaves the current key pressed.
void RunPanelWidget::pressChannelKey(int channel) {
    if (core::isValidChannel(channel)) {
        m_channelKeys[channel - 1]->setChecked(true);
    }
}

// Checks against the array size rather than `isValidChannel`; channels outside 1 to 6 change
// nothing.
void RunPanelWidget::setChannelKeyActive(int channel, bool active) {
    if (channel >= 1 && channel <= static_cast<int>(m_channelKeys.size())) {
        paintKeyText(m_channelKeys[static_cast<std::size_t>(channel - 1)], active);
    }
}

void RunPanelWidget::setChannelLabel(const std::string& text) {
    m_channelLabel->setText(qs(text));
}

void RunPanelWidget::setLevelIndicatorsGrey() {
    paintLabel(m_levelLow, kIndicatorGrey);
    paintLabel(m_levelHigh, kIndicatorGrey);
}

// Colours only the indicator named by `over`; the other one keeps whatever colour it already had.
void RunPanelWidget::showLevelAlarm(bool over) {
    paintLabel(over ? m_levelHigh : m_levelLow, QColor(Qt::yellow));
}

void RunPanelWidget::showNumericValue(const std::string& value, const std::string& unit) {
    m_xvalue->setText(qs(value));
    m_xunit->setText(qs(unit));
}

// `visible` applies to both frequency groups and their captions at once, while enabling is set per
// group.
void RunPanelWidget::setFrequencyInputs(bool lowerEnabled, bool upperEnabled, bool visible) {
    using core::StepButton;
    for (QWidget* lower : {static_cast<QWidget*>(m_fmin),
                           static_cast<QWidget*>(m_stepButtons[int(StepButton::Amin_up)]),
                           static_cast<QWidget*>(m_stepButtons[int(StepButton::Bmin_down)])}) {
        lower->setEnabled(lowerEnabled);
        lower->setVisible(visible);
    }
    for (QWidget* upper : {static_cast<QWidget*>(m_fmax),
                           static_cast<QWidget*>(m_stepButtons[int(StepButton::Cmax_up)]),
                           static_cast<QWidget*>(m_stepButtons[int(StepButton::Dmax_down)])}) {
        upper->setEnabled(upperEnabled);
        upper->setVisible(visible);
    }
    m_fminCaption->setVisible(visible);
    m_fmaxCaption->setVisible(visible);
}

// Every look starts from a dark background with white segments: Entry turns the segments amber,
// FixedRange greys them, and Dark also lightens the background.
void RunPanelWidget::setFrequencyDisplayLook(core::FrequencyInput which, core::DisplayLook look) {
    SegmentDisplayWidget* lcd = which == core::FrequencyInput::Lower ? m_fmin : m_fmax;
    QColor background(0x20, 0x20, 0x20);
    QColor segments(0xFF, 0xFF, 0xFF);
    switch (look) {
    case core::DisplayLook::On:
        break;
    case core::DisplayLook::Entry:
        segments = QColor(0xFF, 0xD0, 0x00);
        break;
    case core::DisplayLook::FixedRange:
        segments = QColor(0x80, 0x80, 0x80);
        break;
    case core::DisplayLook::Dark:
        background = QColor(0x50, 0x50, 0x50);
        segments = QColor(0x80, 0x80, 0x80);
        break;
    }
    QPalette p = lcd->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, segments);
    lcd->setPalette(p);
    // Records the chosen look as an int property on the display, readable through
    // `QObject::property("look")`.
    lcd->setProperty("look", static_cast<int>(look));
}

} // namespace z5::shell
