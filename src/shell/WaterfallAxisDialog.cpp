/*
 * Edits the waterfall chart's x and y1 axes as text fields, leaving every rule to
 * charts::waterfall. showEvent() loads the fields from the chart and starts a timer. Each timeout
 * runs checkFields(), which shows the corrected fields and blinks the failing one. An x-range
 * change corrects the decade limit at once and restarts the timer with the shorter interval, while
 * a y change only restarts the normal interval. done() refuses to close while the check fails,
 * otherwise it writes the fields into the chart and stops the timer. The timer's running state
 * also tells logSwitched() whether the dialog is open.
 */
#include "shell/WaterfallAxisDialog.h"

#include "core/QtText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace z5::shell {

namespace {

using charts::waterfall::AxisField;
using charts::waterfall::AxisFields;

// The up-downs' ranges and steps: x in Hz, y in dB.
struct UpDownRange {
    int low;
    int high;
    int step;
};
// The highest x minimum is one step below the highest x maximum.
constexpr UpDownRange kXMinRange{0, 19990, 10};
constexpr UpDownRange kXMaxRange{20, 20000, 10};
constexpr UpDownRange kYRange{-32767, 32767, 10};

constexpr int kFieldWidth = 64;

// A field with its up-down: the arrows step the field's number within the range (a text that
// is no number starts from the range's lower end) and report the change as typing does.
QWidget* upDownField(QWidget* parent, const char* name, UpDownRange range, QLineEdit*& field,
                     const std::function<void()>& changed) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    field = new QLineEdit(row);
    field->setObjectName(QString::fromLatin1(name));
    field->setFixedWidth(kFieldWidth);
    layout->addWidget(field);
    QLineEdit* edit = field;
    for (const int direction : {+1, -1}) {
        auto* arrow = new QToolButton(row);
        arrow->setObjectName(
            QStringLiteral("ud%1%2")
                .arg(QString::fromLatin1(name))
                .arg(direction > 0 ? QStringLiteral("Up") : QStringLiteral("Down")));
        arrow->setArrowType(direction > 0 ? Qt::UpArrow : Qt::DownArrow);
        // Holding an arrow keeps emitting clicked, so the value runs on in steps.
        arrow->setAutoRepeat(true);
        QObject::connect(arrow, &QToolButton::clicked, row, [edit, range, direction, changed] {
            const auto now = charts::waterfall::integerText(edit->text().toStdString());
            // Example with the x-min range: "abc" stepped up gives 0 + 10 = 10. "19995" stepped up
            // gives 20005, clamped to 19990. "5" stepped down gives -5, clamped to 0.
            const long next = std::clamp<long>(now.value_or(range.low) + direction * range.step,
                                               range.low, range.high);
            edit->setText(QString::number(next));
            // setText does not emit textEdited, so the change is reported by hand, just as typing
            // would report it.
            changed();
        });
        layout->addWidget(arrow);
    }
    QObject::connect(field, &QLineEdit::textEdited, row, [changed] { changed(); });
    return row;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Without auto-default, Enter in a field does not press this button. Only Close, made the
    // default below, reacts to Enter.
    b->setAutoDefault(false);
    return b;
}

} // namespace

WaterfallAxisDialog::WaterfallAxisDialog(charts::WaterfallChart& chart, QWidget* parent)
    : QDialog(parent), m_chart(chart) {
    setObjectName(QStringLiteral("xyzoption"));
    setWindowTitle(QStringLiteral("xyz-parameter"));
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(kCheckInterval);
    connect(m_timer, &QTimer::timeout, this, [this] { checkFields(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildXGroup());
    layout->addWidget(buildYGroup());
    auto* close = button(this, "close", QStringLiteral("Close"));
    close->setDefault(true);
    // accept() goes through the overridden done(), so closing with this button is checked and
    // committed like any other close.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
}

QWidget* WaterfallAxisDialog::buildXGroup() {
    m_xGroup = new QGroupBox(QStringLiteral("x"), this);
    m_xGroup->setObjectName(QStringLiteral("gbx"));
    auto* grid = new QGridLayout(m_xGroup);
    grid->addWidget(new QLabel(QStringLiteral("min"), m_xGroup), 0, 0);
    grid->addWidget(
        upDownField(m_xGroup, "edxmin", kXMinRange, m_xMin, [this] { xRangeChanged(); }), 0, 1);
    m_xMaxRow = new QWidget(m_xGroup);
    auto* maxRow = new QHBoxLayout(m_xMaxRow);
    maxRow->setContentsMargins(0, 0, 0, 0);
    maxRow->addWidget(new QLabel(QStringLiteral("max"), m_xMaxRow));
    // Typing in x max reports nothing, so it is only checked at the next timer tick or on closing.
    maxRow->addWidget(upDownField(m_xMaxRow, "edxmax", kXMaxRange, m_xMax, [] {}));
    grid->addWidget(m_xMaxRow, 1, 0, 1, 2);

    m_xLog = new QCheckBox(QStringLiteral("x log"), m_xGroup);
    m_xLog->setObjectName(QStringLiteral("cbxlog"));
    // clicked fires only for the user, not for setChecked in showFields(), so loading the fields
    // never commits them.
    connect(m_xLog, &QCheckBox::clicked, this, &WaterfallAxisDialog::logSwitched);
    grid->addWidget(m_xLog, 2, 0, 1, 2);

    m_decadeGroup = new QGroupBox(QStringLiteral("decade"), m_xGroup);
    m_decadeGroup->setObjectName(QStringLiteral("rgdecade"));
    auto* decadeRow = new QHBoxLayout(m_decadeGroup);
    m_decades = new QButtonGroup(m_decadeGroup);
    // The button ids equal the decade counts, so checkedId() is the number of decades itself.
    for (int d = 1; d <= charts::waterfall::kMostDialogDecades; ++d) {
        auto* item = new QRadioButton(QString::number(d), m_decadeGroup);
        item->setObjectName(QStringLiteral("decade%1").arg(d));
        m_decades->addButton(item, d);
        decadeRow->addWidget(item);
    }
    connect(m_decades, &QButtonGroup::idClicked, this, [this] { xRangeChanged(); });
    grid->addWidget(m_decadeGroup, 3, 0, 1, 2);

    m_Labeldekademax = new QLabel(m_xGroup);
    m_Labeldekademax->setObjectName(QStringLiteral("Labeldekademax"));
    grid->addWidget(m_Labeldekademax, 4, 0, 1, 2);
    return m_xGroup;
}

QWidget* WaterfallAxisDialog::buildYGroup() {
    m_yGroup = new QGroupBox(QStringLiteral("y1"), this);
    m_yGroup->setObjectName(QStringLiteral("gby1"));
    auto* grid = new QGridLayout(m_yGroup);
    grid->addWidget(new QLabel(QStringLiteral("max"), m_yGroup), 0, 0);
    grid->addWidget(upDownField(m_yGroup, "edy1max", kYRange, m_y1Max, [this] { yRangeChanged(); }),
                    0, 1);
    grid->addWidget(new QLabel(QStringLiteral("min"), m_yGroup), 1, 0);
    grid->addWidget(upDownField(m_yGroup, "edy1min", kYRange, m_y1Min, [this] { yRangeChanged(); }),
                    1, 1);
    auto* symmetric = button(m_yGroup, "sbsym", QStringLiteral("&sym"));
    connect(symmetric, &QPushButton::clicked, this, [this] {
        // Only the y1 minimum is taken from the result; y1 max stays as typed.
        AxisFields f = fields();
        charts::waterfall::symmetricY(f);
        m_y1Min->setText(qs(f.y1Min));
        yRangeChanged();
    });
    auto* standard = button(m_yGroup, "sbstd", QStringLiteral("&std"));
    connect(standard, &QPushButton::clicked, this, [this] {
        AxisFields f = fields();
        charts::waterfall::standardY(f, m_chart);
        m_y1Max->setText(qs(f.y1Max));
        m_y1Min->setText(qs(f.y1Min));
        yRangeChanged();
    });
    grid->addWidget(symmetric, 2, 0);
    grid->addWidget(standard, 2, 1);
    return m_yGroup;
}

AxisFields WaterfallAxisDialog::fields() const {
    AxisFields f;
    f.xMin = m_xMin->text().toStdString();
    f.xMax = m_xMax->text().toStdString();
    f.xLog = m_xLog->isChecked();
    // checkedId() is -1 while no decade is chosen, which becomes 1.
    f.decades = std::max(m_decades->checkedId(), 1);
    f.y1Max = m_y1Max->text().toStdString();
    f.y1Min = m_y1Min->text().toStdString();
    return f;
}

void WaterfallAxisDialog::showFields(const AxisFields& f) {
    m_xMin->setText(qs(f.xMin));
    m_xMax->setText(qs(f.xMax));
    {
        // Keeps the box's signals silent while its state is loaded from the fields.
        const QSignalBlocker blocker(m_xLog);
        m_xLog->setChecked(f.xLog);
    }
    // A decade count that has no button leaves the current choice as it is.
    if (QAbstractButton* item = m_decades->button(f.decades)) {
        item->setChecked(true);
    }
    m_y1Max->setText(qs(f.y1Max));
    m_y1Min->setText(qs(f.y1Min));
    m_Labeldekademax->setText(qs(charts::waterfall::decadeEndText(f)));
    // The log flag decides whether the max field or the decade choice is visible.
    showLogControls(f.xLog);
}

// A logarithmic axis ends after its decades, a linear one at its typed upper end.
void WaterfallAxisDialog::showLogControls(bool logarithmic) {
    m_xMaxRow->setVisible(!logarithmic);
    m_decadeGroup->setVisible(logarithmic);
}

void WaterfallAxisDialog::showEvent(QShowEvent* event) {
    // The group titles are rebuilt on each show, so they follow the axes' current INFO texts.
    m_xGroup->setTitle(qs("x <" + m_chart.xAchse.INFO + ">"));
    m_yGroup->setTitle(qs("y1 <" + m_chart.YAchse[1].INFO + ">"));
    // Each show discards whatever was left in the fields and reads the chart again.
    showFields(charts::waterfall::axisFieldsOf(m_chart));
    m_timer->start(kCheckInterval);
    QDialog::showEvent(event);
}

void WaterfallAxisDialog::logSwitched() {
    // An inactive timer means the dialog is not open, that is before its first show or after
    // done(). In that case only the controls switch.
    if (!m_timer->isActive()) {
        showLogControls(m_xLog->isChecked());
        return;
    }
    // While the dialog is open, the switch is committed to the chart at once and read back, so the
    // fields show what the chart makes of the new scale.
    charts::waterfall::writeAxisFields(fields(), m_chart);
    showFields(charts::waterfall::axisFieldsOf(m_chart));
}

void WaterfallAxisDialog::xRangeChanged() {
    m_timer->stop();
    AxisFields f = fields();
    const charts::waterfall::DecadeLimit limit = charts::waterfall::limitDecades(f, m_chart);
    // limitDecades changed f's minimum or decade count. Both are shown again and the decade choice
    // flashes red.
    if (limit.corrections > 0) {
        m_xMin->setText(qs(f.xMin));
        if (QAbstractButton* item = m_decades->button(f.decades)) {
            item->setChecked(true);
        }
        blink(m_decadeGroup);
    }
    m_Labeldekademax->setText(qs(limit.label));
    // The restart resets the countdown, so the check follows 2.5 s after the last x change.
    m_timer->start(kCheckIntervalAfterXChange);
}

void WaterfallAxisDialog::yRangeChanged() {
    // Each y edit pushes the next check 5 s later, so half-typed numbers are not corrected
    // mid-entry.
    m_timer->start(kCheckInterval);
}

QLineEdit* WaterfallAxisDialog::fieldOf(AxisField field) const {
    switch (field) {
    case AxisField::XMin:
        return m_xMin;
    case AxisField::XMax:
        return m_xMax;
    case AxisField::Y1Min:
        return m_y1Min;
    case AxisField::Y1Max:
        return m_y1Max;
    // A failure with no field to blame returns null, so nothing blinks.
    case AxisField::None:
        break;
    }
    return nullptr;
}

bool WaterfallAxisDialog::checkFields() {
    AxisFields f = fields();
    const charts::waterfall::AxisCheck check = charts::waterfall::checkAxisFields(f, m_chart);
    if (check.passed) {
        return true;
    }
    // Rewrites every field with the corrected set, not only the failing one.
    showFields(f);
    if (QLineEdit* field = fieldOf(check.blinking)) {
        blink(field);
    }
    return false;
}

// Red for a moment, then white (a field) or as before (the decade choice).
void WaterfallAxisDialog::blink(QWidget* widget) {
    const QPalette before = widget->palette();
    QPalette red = before;
    red.setColor(QPalette::Base, Qt::red);
    red.setColor(QPalette::Window, Qt::red);
    widget->setAutoFillBackground(true);
    widget->setPalette(red);
    // The widget is the context object, so the restore is dropped if the widget is destroyed
    // first.
    QTimer::singleShot(kBlinkTime, widget, [widget, before] {
        QPalette after = before;
        after.setColor(QPalette::Base, Qt::white);
        // A line edit ends up with a white background. Any other widget, such as the decade group,
        // returns to its earlier palette.
        widget->setPalette(qobject_cast<QLineEdit*>(widget) != nullptr ? after : before);
    });
}

void WaterfallAxisDialog::done(int result) {
    if (!checkFields()) {
        return; // the corrected field shows; the dialog stays open
    }
    // Commits only after a passing check. The timer is then stopped, so a later log switch no
    // longer writes to the chart.
    charts::waterfall::writeAxisFields(fields(), m_chart);
    m_timer->stop();
    QDialog::done(result);
}

} // namespace z5::shell
