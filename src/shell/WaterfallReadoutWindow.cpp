/*
 * A tool window of four value panels (cursor, two positions and their difference), each an x and a
 * y label filled from outside through setTexts(). The "x/y" radio group sets the chart cursor's
 * mode to 1 or 2, and closing the window sets it back to 0. The two step buttons move the cursor's
 * slice index, wrapping round, and refresh the caption. On each show the window takes the chart's
 * line colour and the name of the slice being read.
 */
#include "shell/WaterfallReadoutWindow.h"

#include "charts/ChartRenderer.h"
#include "core/QtText.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace z5::shell {

namespace {
constexpr int kValueWidth = 70; // pixels of a value label
} // namespace

WaterfallReadoutWindow::WaterfallReadoutWindow(charts::WaterfallChart& chart, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_chart(chart) {
    setObjectName(QStringLiteral("messwxyz"));
    setWindowTitle(QStringLiteral("xyz"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildPanel(CursorPanel, QStringLiteral("Cursor"), "Cursor"));
    layout->addWidget(buildPanel(Position1, QStringLiteral("Pos. 1"), "Pos1"));
    layout->addWidget(buildPanel(Position2, QStringLiteral("Pos. 2"), "Pos2"));
    layout->addWidget(buildPanel(Difference, QStringLiteral("Differenz"), "Differenz"));

    auto* choice = new QGroupBox(QStringLiteral("x/y"), this);
    choice->setObjectName(QStringLiteral("rgxy"));
    choice->setAutoFillBackground(true);
    // The application palette is set explicitly, so this group does not inherit the line colour
    // given to the window in showEvent().
    choice->setPalette(QApplication::palette());
    auto* items = new QHBoxLayout(choice);
    m_cursorChoice = new QButtonGroup(choice);
    for (const int item : {0, 1}) {
        auto* radio =
            new QRadioButton(item == 0 ? QStringLiteral("x") : QStringLiteral("y"), choice);
        radio->setObjectName(item == 0 ? QStringLiteral("rgxyx") : QStringLiteral("rgxyy"));
        m_cursorChoice->addButton(radio, item);
        items->addWidget(radio);
    }
    // Only the button is checked here. The chart's cursor mode changes on the first click.
    m_cursorChoice->button(0)->setChecked(true);
    connect(m_cursorChoice, &QButtonGroup::idClicked, this, [this](int item) {
        if (onCursorChosen) {
            onCursorChosen(item);
        }
        // close() runs closeEvent(), which sets the mode to 0, and show() recolours and
        // re-captions the window. The mode is set afterwards, so it survives; for example,
        // choosing "y" leaves mode 2.
        close();
        show();
        m_chart.Cursor.mode = static_cast<std::uint8_t>(item + 1);
    });
    layout->addWidget(choice);

    // The slice the cursor reads steps through these (wrapping round 1 .. 255).
    for (const int step : {-1, +1}) {
        auto* stepButton = new QToolButton(this);
        stepButton->setObjectName(step > 0 ? QStringLiteral("sbSliceUp")
                                           : QStringLiteral("sbSliceDown"));
        stepButton->setArrowType(step > 0 ? Qt::RightArrow : Qt::LeftArrow);
        stepButton->setToolTip(step > 0 ? QStringLiteral("Next slice")
                                        : QStringLiteral("Previous slice"));
        connect(stepButton, &QToolButton::clicked, this, [this, step] { stepSlice(step); });
        layout->addWidget(stepButton);
    }
    blankPositions();
    setTexts(CursorPanel, {});
}

QWidget* WaterfallReadoutWindow::buildPanel(Panel panel, const QString& title, const char* name) {
    auto* box = new QGroupBox(title, this);
    box->setObjectName(QStringLiteral("pn%1").arg(QString::fromLatin1(name)));
    // The window takes the chart's line colour; the panels keep the usual one, so their values
    // stay readable.
    box->setAutoFillBackground(true);
    // Each panel's labels are stored by panel index in m_x and m_y, which is why the Panel values
    // run 0..3.
    box->setPalette(QApplication::palette());
    auto* row = new QHBoxLayout(box);
    for (const bool isX : {true, false}) {
        auto* value = new QLabel(box);
        value->setObjectName(QStringLiteral("lb%1%2")
                                 .arg(QString::fromLatin1(name))
                                 .arg(isX ? QStringLiteral("x") : QStringLiteral("y")));
        value->setMinimumWidth(kValueWidth);
        row->addWidget(value);
        (isX ? m_x : m_y)[panel] = value;
    }
    return box;
}

void WaterfallReadoutWindow::setTexts(Panel panel, const charts::waterfall::ReadoutTexts& texts) {
    m_x[panel]->setText(qs(texts.x));
    m_y[panel]->setText(qs(texts.y));
}

charts::waterfall::ReadoutTexts WaterfallReadoutWindow::texts(Panel panel) const {
    // Reads back the labels' current texts.
    return {m_x[panel]->text().toStdString(), m_y[panel]->text().toStdString()};
}

void WaterfallReadoutWindow::blankPositions() {
    for (const Panel panel : {Position1, Position2, Difference}) {
        setTexts(panel, {});
    }
}

void WaterfallReadoutWindow::refreshCaption() {
    const int index = m_chart.Cursor.index;
    setWindowTitle(QString::number(index) + QStringLiteral(" <") +
                   qs(m_chart.slice(index).DATASHORTTXT) + QStringLiteral(">"));
}

void WaterfallReadoutWindow::stepSlice(int step) {
    // Example with 10 slices: stepping up from 10 gives 11, which is greater than 10, so the index
    // becomes 1; stepping down from 1 gives 0, so it becomes 10.
    const int index = m_chart.Cursor.index + step;
    // Around from the last slice shown (all 255 while none is) to the first and back.
    const int last = m_chart.sliceCount() > 0 ? m_chart.sliceCount() : charts::waterfall::kSlices;
    m_chart.Cursor.index = static_cast<std::uint8_t>(index > last ? 1 : (index < 1 ? last : index));
    refreshCaption();
}

void WaterfallReadoutWindow::showEvent(QShowEvent* event) {
    QPalette coloured = palette();
    // The colour is read on every show, so a changed line colour appears the next time the window
    // opens.
    coloured.setColor(QPalette::Window, charts::colourOf(m_chart.DataLineColor));
    setAutoFillBackground(true);
    setPalette(coloured);
    refreshCaption();
    QWidget::showEvent(event);
}

void WaterfallReadoutWindow::closeEvent(QCloseEvent* event) {
    // Every close switches the cursor off, including the close inside the radio handler.
    m_chart.Cursor.mode = 0;
    QWidget::closeEvent(event);
}

} // namespace z5::shell
