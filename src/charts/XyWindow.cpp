#include "charts/XyWindow.h"

#include "charts/ChartCanvasWidget.h"
#include "charts/RangeControls.h"
#include "charts/XyChart.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace z5::charts {

namespace {

constexpr int kStartWidth = 600;
constexpr int kStartHeight = 500;
constexpr int kLeastWidth = 600;
constexpr int kLeastHeight = 400;
constexpr int kBoxWidth = 56;
constexpr int kMaxChannelText = 100;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QToolButton* toolButton(QWidget* parent, const char* name, const QString& text,
                        const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    return button;
}

} // namespace

XyWindow::XyWindow(XyChart& chart, char decimalSeparator, QWidget* parent)
    : QWidget(parent, Qt::Window), m_chart(chart) {
    setObjectName(QStringLiteral("xy"));
    setWindowTitle(QStringLiteral("xy"));
    m_canvas = new ChartCanvasWidget(chart, decimalSeparator, this);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(buildChannelBar());
    middle->addWidget(m_canvas, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(middle, 1);
    layout->addWidget(buildRangeBar());
    resize(kStartWidth, kStartHeight);
    refreshControls();
}

void XyWindow::setGermanHints(bool german) {
    findChild<QToolButton*>(QStringLiteral("lbChTExt"))
        ->setToolTip(german ? QStringLiteral("Texteingabe zum aktuellen Kanal")
                            : QStringLiteral("Text input for current channel"));
    findChild<QToolButton*>(QStringLiteral("sbDefaultx"))
        ->setToolTip(german ? QStringLiteral("x Achse auf Standard setzen: 3 Dekaden, Min=20Hz")
                            : QStringLiteral("Set x axis to default setting: 3 decades, Min= 20 "));
}

XyWindow::~XyWindow() {
    // A focused box reports "editing finished" while the children are torn down, when this
    // window is no longer one: its handlers must not run then.
    for (QLineEdit* box : findChildren<QLineEdit*>()) {
        box->disconnect(this);
    }
}

QWidget* XyWindow::buildChannelBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("toolbarkanal"));
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(2, 2, 2, 2);

    m_edyfmax = new QLineEdit(bar);
    m_edyfmax->setObjectName(QStringLiteral("edyfmax"));
    m_edyfmax->setFixedWidth(kBoxWidth);
    connect(m_edyfmax, &QLineEdit::editingFinished, this, [this] { yBoxLeft(true); });
    column->addWidget(m_edyfmax);

    for (int k = 1; k <= kChartChannels; ++k) {
        auto* button = toolButton(bar, "", QString::number(k), QString());
        button->setObjectName(QStringLiteral("s%1").arg(k));
        button->setCheckable(true);
        connect(button, &QToolButton::clicked, this,
                [this, k](bool down) { channelButtonClicked(k, down); });
        m_channelButtons[k] = button;
        column->addWidget(button);
    }

    auto* automatic = toolButton(bar, "pgauto", QStringLiteral("100%"), QStringLiteral("100%"));
    connect(automatic, &QToolButton::clicked, this, [this] {
        m_chart.yautostart();
        m_chart.xAchseAufMax();
        repaintChart();
    });
    column->addWidget(automatic);
    // Channel math: its window is not part of this chart yet.
    auto* option = toolButton(bar, "pngOption", QStringLiteral("..."), QStringLiteral("Setting"));
    option->setEnabled(false);
    column->addWidget(option);

    m_edKanalTxt = new QLineEdit(bar);
    m_edKanalTxt->setObjectName(QStringLiteral("edKanalTxt"));
    m_edKanalTxt->setFixedWidth(kBoxWidth);
    m_edKanalTxt->setMaxLength(kMaxChannelText);
    column->addWidget(m_edKanalTxt);
    auto* takeText = toolButton(bar, "lbChTExt", QStringLiteral("T"),
                                QStringLiteral("Text input for current channel"));
    connect(takeText, &QToolButton::clicked, this, &XyWindow::channelTextTaken);
    column->addWidget(takeText);

    column->addStretch(1);
    m_edyfmin = new QLineEdit(bar);
    m_edyfmin->setObjectName(QStringLiteral("edyfmin"));
    m_edyfmin->setFixedWidth(kBoxWidth);
    connect(m_edyfmin, &QLineEdit::editingFinished, this, [this] { yBoxLeft(false); });
    column->addWidget(m_edyfmin);
    return bar;
}

QWidget* XyWindow::buildRangeBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Panel1"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);

    m_Editfmin = new QLineEdit(QStringLiteral("20"), bar);
    m_Editfmin->setObjectName(QStringLiteral("Editfmin"));
    m_Editfmin->setFixedWidth(kBoxWidth);
    m_edfmaxlin = new QLineEdit(QStringLiteral("20000"), bar);
    m_edfmaxlin->setObjectName(QStringLiteral("edfmaxlin"));
    m_edfmaxlin->setFixedWidth(kBoxWidth);
    m_fmaxUnit = new QLabel(QStringLiteral("Hz"), bar);
    m_cbxyDekaden = new QComboBox(bar);
    m_cbxyDekaden->setObjectName(QStringLiteral("cbxyDekaden"));
    m_cbxyDekaden->addItems({"1", "2", "3", "4"});
    m_sbxLog = toolButton(bar, "sbxLog", QStringLiteral("Log"), QString());
    m_sbxLog->setCheckable(true);
    auto* standard =
        toolButton(bar, "sbDefaultx", QStringLiteral("Std"),
                   QStringLiteral("Set x axis to default setting: 3 decades, Min= 20 "));
    m_sbxlin = toolButton(bar, "sbxlin", QStringLiteral("lin"), QString());
    m_sbxlin->setCheckable(true);
    m_sbxlin->setVisible(false);

    connect(m_Editfmin, &QLineEdit::textEdited, this, &XyWindow::rangeBarChanged);
    connect(m_edfmaxlin, &QLineEdit::textEdited, this, &XyWindow::rangeBarChanged);
    connect(m_cbxyDekaden, &QComboBox::currentIndexChanged, this, &XyWindow::rangeBarChanged);
    connect(m_sbxLog, &QToolButton::toggled, this, &XyWindow::rangeBarChanged);
    connect(standard, &QToolButton::clicked, this, &XyWindow::defaultRange);
    connect(m_sbxlin, &QToolButton::toggled, this, [this](bool down) {
        m_chart.xAchse.LOGMODE = !down;
        repaintChart();
    });

    for (QWidget* control : std::initializer_list<QWidget*>{
             m_Editfmin, m_edfmaxlin, m_fmaxUnit, m_cbxyDekaden, m_sbxLog, standard, m_sbxlin}) {
        row->addWidget(control);
    }
    row->addStretch(1);
    return bar;
}

void XyWindow::rangeBarChanged() {
    if (m_refreshing) {
        return;
    }
    const XRangeInput input{m_Editfmin->text().toStdString(), m_edfmaxlin->text().toStdString(),
                            m_cbxyDekaden->currentIndex(), m_sbxLog->isChecked()};
    // The log switch shows its controls whether or not the typed range is usable.
    m_edfmaxlin->setVisible(!input.logDown);
    m_fmaxUnit->setVisible(!input.logDown);
    m_cbxyDekaden->setVisible(input.logDown);
    if (cbxyDekadenChange(m_chart, input)) {
        m_canvas->update();
    }
}

void XyWindow::defaultRange() {
    const XRangeInput input = defaultXRangeInput();
    cbxyDekadenChange(m_chart, input);
    repaintChart();
}

void XyWindow::yBoxLeft(bool upper) {
    QLineEdit* box = upper ? m_edyfmax : m_edyfmin;
    const YRangeEdit edit = upper ? edyfmaxExit(m_chart, box->text().toStdString())
                                  : edyfminExit(m_chart, box->text().toStdString());
    if (edit.otherBoxText) {
        (upper ? m_edyfmin : m_edyfmax)->setText(QString::number(*edit.otherBoxText));
    }
    if (edit.applied) {
        m_canvas->update();
    }
}

void XyWindow::channelButtonClicked(int channel, bool down) {
    m_chart.Data[channel].DATAVISIBLE = down;
    m_canvas->update();
}

void XyWindow::channelTextTaken() {
    m_chart.Data[m_chart.xykanal].DATASHORTTXT =
        m_edKanalTxt->text().left(kMaxChannelText).toStdString();
    m_canvas->update();
}

void XyWindow::refreshControls() {
    m_refreshing = true;
    const XRangeInput input = xRangeInputOf(m_chart);
    m_Editfmin->setText(qs(input.fmin));
    m_edfmaxlin->setText(qs(input.fmaxlin));
    m_cbxyDekaden->setCurrentIndex(input.decadeIndex);
    m_sbxLog->setChecked(input.logDown);
    m_edfmaxlin->setVisible(!input.logDown);
    m_fmaxUnit->setVisible(!input.logDown);
    m_cbxyDekaden->setVisible(input.logDown);
    const tachse& y = m_chart.YAchse[m_chart.channelAxis(m_chart.xykanal)];
    m_edyfmax->setText(QString::number(y.MAX));
    m_edyfmin->setText(QString::number(y.MIN));
    for (int k = 1; k <= kChartChannels; ++k) {
        m_channelButtons[k]->setChecked(m_chart.Data[k].DATAVISIBLE);
    }
    m_edKanalTxt->setText(qs(m_chart.Data[m_chart.xykanal].DATASHORTTXT));
    m_refreshing = false;
}

QImage XyWindow::picture() {
    return m_canvas->picture();
}

void XyWindow::restoreIfMinimised() {
    if (isMinimized()) {
        showNormal();
    }
}

void XyWindow::showChart() {
    const QPoint position = pos();
    refreshControls();
    show();
    move(position);
    m_canvas->update();
}

void XyWindow::repaintChart() {
    refreshControls();
    m_canvas->update();
}

void XyWindow::nudgeSize() {
    resize(width() - 1, height());
    resize(width() + 1, height());
}

void XyWindow::closeChart() {
    close();
}

void XyWindow::showEvent(QShowEvent* event) {
    if (width() < kLeastWidth || height() < kLeastHeight) {
        resize(std::max(width(), kLeastWidth), std::max(height(), kLeastHeight));
    }
    // Once shown at its least size, it cannot be made smaller.
    setMinimumSize(kLeastWidth, kLeastHeight);
    refreshControls();
    QWidget::showEvent(event);
}

} // namespace z5::charts
