/*
 * A top-level Qt window around one shared XyChart: it builds the tool bars, the channel column,
 * the x range bar and the cursor read-out around a ChartCanvasWidget, and turns each click or edit
 * into a call on the chart. Actions that return ChangedChannels go through changed(), which
 * reports each channel through data_to_mess and repaints. View-only actions go straight to
 * repaintChart(). refreshControls() copies the chart back into the widgets, and m_refreshing keeps
 * that write-back from feeding rangeBarChanged(). Questions and messages go through m_dialogs,
 * which is the window's own MessageBoxes unless setDialogs() replaces it.
 */
#include "charts/XyWindow.h"

#include "charts/ChartCanvasWidget.h"
#include "charts/ChartNumberText.h"
#include "charts/ChartPicture.h"
#include "charts/RangeControls.h"
#include "charts/XyChart.h"
#include "core/QtText.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace z5::charts {

namespace {

// Start size, set in the constructor; the least size comes from XyWindow::kLeastSize and is only
// enforced in showEvent.
constexpr int kStartWidth = 600;
constexpr int kStartHeight = 500;
constexpr int kLeastWidth = XyWindow::kLeastSize.width();
constexpr int kLeastHeight = XyWindow::kLeastSize.height();
// Fixed width of every number and text box in the channel column and the range bar.
constexpr int kBoxWidth = 56;
// Channel text limit: setMaxLength stops typing past it, and channelTextTaken cuts to it again
// with left().
constexpr int kMaxChannelText = 100;

// The button is parented to `parent`, so Qt deletes it with that widget; callers connect it
// themselves.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& text,
                        const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    return button;
}

} // namespace

// The window's own questions and messages: message boxes over it.
// The chart is brought up to date first: a question is about what the chart shows.
class XyWindow::MessageBoxes : public ChartDialogs {
public:
    // `owner` must outlive these boxes; `showChart` runs only before a confirm question.
    MessageBoxes(QWidget& owner, std::function<void()> showChart)
        : m_owner(owner), m_showChart(std::move(showChart)) {}
    void setTranslator(std::function<std::string(const std::string&)> translate) {
        m_translate = std::move(translate);
    }
    // The chart is redrawn before asking. Any answer but Yes, including closing the box, counts as
    // a refusal.
    bool confirm(const std::string& text) override {
        m_showChart();
        return QMessageBox::warning(&m_owner, m_owner.windowTitle(), shown(text),
                                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    // Unlike confirm, error and information show at once without redrawing the chart.
    void error(const std::string& text) override {
        QMessageBox::critical(&m_owner, m_owner.windowTitle(), shown(text));
    }
    void information(const std::string& text) override {
        QMessageBox::information(&m_owner, m_owner.windowTitle(), shown(text));
    }

private:
    // With no translator set, the text is shown exactly as given.
    QString shown(const std::string& text) const {
        return qs(m_translate ? m_translate(text) : text);
    }

    QWidget& m_owner;
    std::function<void()> m_showChart;
    std::function<std::string(const std::string&)> m_translate;
};

XyWindow::XyWindow(XyChart& chart, char decimalSeparator, QWidget* parent)
    : QWidget(parent, Qt::Window), m_chart(chart), m_tracker(chart), m_separator(decimalSeparator),
      m_messageBoxes(std::make_unique<MessageBoxes>(*this,
                                                    [this] {
                                                        // m_canvas is assigned only in the constructor body,
                                                        // but this lambda runs only when a confirm question
                                                        // is asked, which is after construction.
                                                        m_canvas->refresh();
                                                        m_canvas->repaint();
                                                    })),
      m_dialogs(m_messageBoxes.get()) {
    setObjectName(QStringLiteral("xy"));
    setWindowTitle(QStringLiteral("xy"));
    // The canvas paints the same chart object that the buttons change, so a refresh shows the
    // edits directly.
    m_canvas = new ChartCanvasWidget(chart, decimalSeparator, this);
    connect(m_canvas, &ChartCanvasWidget::mouseMoved, this, &XyWindow::mouseMovedTo);
    connect(m_canvas, &ChartCanvasWidget::mousePressed, this, &XyWindow::mousePressedAt);
    // The Delete key takes the same path as the Del button, with the same `true` argument.
    connect(m_canvas, &ChartCanvasWidget::deletePressed, this,
            [this] { changed(del(m_chart, *m_dialogs, true)); });

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    // From top to bottom: the chart bar, the title bar (hidden), the channel column beside the
    // stretching canvas, the x range bar and the read-out.
    middle->addWidget(buildChannelBar());
    middle->addWidget(m_canvas, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildChartBar());
    layout->addWidget(buildHeaderBar());
    layout->addLayout(middle, 1);
    layout->addWidget(buildRangeBar());
    layout->addWidget(buildReadoutBar());
    resize(kStartWidth, kStartHeight);
    // This is the default file question, and a caller may replace it. An empty path means
    // cancelled, and the Save button then does nothing.
    askPictureFile = [this] {
        const QString folder = pictureFolder ? qs(pictureFolder()) : QString();
        return QFileDialog::getSaveFileName(
                   this, qs(translated("Save picture")), folder,
                   QStringLiteral("PNG picture (*.png);;SVG drawing (*.svg)"))
            .toStdString();
    };
    // Fills the boxes from the chart so the first show does not display the built-in texts.
    refreshControls();
}

QWidget* XyWindow::buildChartBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ToolBarXY"));
    // Two rows: the channel's data and the picture above, the view below.
    auto* rows = new QVBoxLayout(bar);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(2);
    auto* dataRow = new QHBoxLayout;
    auto* viewRow = new QHBoxLayout;
    for (QHBoxLayout* r : {dataRow, viewRow}) {
        r->setSpacing(2);
        rows->addLayout(r);
    }
    // `add` captures `row` by reference, so reassigning it sends the following buttons to the
    // other row. Copy through All and the smooth box go on the data row; y+ through the cursor box
    // go on the view row; Title through Play are appended to the data row after the smooth box.
    QHBoxLayout* row = dataRow;
    const auto add = [this, bar, &row](const char* name, const QString& text, const QString& hint,
                                       auto action) {
        auto* button = toolButton(bar, name, text, hint);
        connect(button, &QToolButton::clicked, this, action);
        row->addWidget(button);
        return button;
    };
    // Each data action returns the channels it changed; changed() passes them on and repaints.
    add("pngCopy", QStringLiteral("Copy"), QStringLiteral("Copy"),
        [this] { changed(kop(m_chart, *m_dialogs)); });
    add("pngCut", QStringLiteral("Cut"), QStringLiteral("Cut"),
        [this] { changed(cutChannel(m_chart, *m_dialogs)); });
    add("pngpaste", QStringLiteral("Paste"), QStringLiteral("Paste"),
        [this] { changed(einf(m_chart, *m_dialogs)); });
    add("PngSpeedButton9", QStringLiteral("Del"), QStringLiteral("Channel"),
        [this] { changed(del(m_chart, *m_dialogs, true)); });
    add("sbClearAll", QStringLiteral("All"), QStringLiteral("All"),
        [this] { changed(clearAllChannels(m_chart, *m_dialogs)); });

    m_smooth = new QComboBox(bar);
    m_smooth->setObjectName(QStringLiteral("smoothbox"));
    m_smooth->setToolTip(QStringLiteral("Smooth"));
    // The item index goes to smoothproc unchanged; index 0 is "off".
    m_smooth->addItems({"off", "1/3", "1/6", "1/9", "1/12", "1/16", "1/32"});
    m_smooth->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated fires only on a user's choice, so setSmoothingItem() never starts smoothing.
    connect(m_smooth, &QComboBox::activated, this, &XyWindow::smoothChosen);
    row->addWidget(m_smooth);

    row = viewRow;

    // Axis shifts change only the view: they repaint without reporting channels through changed().
    add("PngSpeedButton3", QStringLiteral("y+"), QStringLiteral("y+"), [this] {
        shiftYAxis(m_chart, 5.0f);
        repaintChart();
    });
    add("PngSpeedButton2", QStringLiteral("y-"), QStringLiteral("y-"), [this] {
        shiftYAxis(m_chart, -5.0f);
        repaintChart();
    });
    add("PngSpeedButton4", QStringLiteral("x-"), QStringLiteral("x-"), [this] {
        stepXAxis(m_chart, false);
        repaintChart();
    });
    add("PngSpeedButton5", QStringLiteral("x+"), QStringLiteral(" x+"), [this] {
        stepXAxis(m_chart, true);
        repaintChart();
    });
    add("PngSpeedButton7", QStringLiteral("+1"), QStringLiteral("Chart+"),
        [this] { changed(offsetChannel(m_chart, 1.0f)); });
    add("PngSpeedButton1", QStringLiteral("-1"), QStringLiteral("Chart-"),
        [this] { changed(offsetChannel(m_chart, -1.0f)); });
    add("PngSpeedButton14", QStringLiteral("y1/y2"), QStringLiteral(" y1 <=> y2 "), [this] {
        swapChannelAxis(m_chart);
        repaintChart();
    });
    // clicked(bool) passes the new check state. setCheckable is set right after creation, before
    // any click can happen.
    m_onlyCurrent = add("sbZeigeNurAktuellKanal", QStringLiteral("All-Ch"),
                        QStringLiteral("View only selected channel"), [this](bool down) {
                            ZeigeNurAktuellKanal(m_chart, down);
                            repaintChart();
                        });
    m_onlyCurrent->setCheckable(true);

    m_cursorMode = new QComboBox(bar);
    m_cursorMode->setObjectName(QStringLiteral("cbCursorMode"));
    m_cursorMode->setToolTip(QStringLiteral("Cursor: off, reading y at x, or x at y"));
    m_cursorMode->addItems({"Cursor off", "x cursor", "y cursor"});
    m_cursorMode->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The chosen index 0..2 is stored as the cursor mode.
    connect(m_cursorMode, &QComboBox::activated, this, &XyWindow::cursorModeChosen);
    row->addWidget(m_cursorMode);
    row->addStretch(1);

    row = dataRow;

    // The box is reloaded from the shown title on every click, so reopening it drops any untaken
    // edit.
    add("pngViewEdit", QStringLiteral("Title"), QStringLiteral("Chart title"), [this] {
        m_edHeader->setText(qs(m_chart.shownTitle()));
        m_header->setVisible(!m_header->isVisible());
    });
    add("PngSpeedButton11", QStringLiteral("Clip"), QStringLiteral("Clipboard"),
        [this] { copyPicture(); });
    add("sbSavePicture", QStringLiteral("Save..."), QStringLiteral("Save the chart as a picture"),
        [this] {
            // askPictureFile can be cleared by a caller; then Save does nothing.
            if (askPictureFile) {
                if (const std::string path = askPictureFile(); !path.empty()) {
                    savePicture(path);
                }
            }
        });
    // Play stays hidden until setStartAction() gives it an action.
    m_play = add("start", QStringLiteral("Play"), QStringLiteral("Play"), [this] {
        if (m_start) {
            m_start();
        }
    });
    m_play->setVisible(false);
    row->addStretch(1);
    return bar;
}

QWidget* XyWindow::buildReadoutBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("CursorReadout"));
    // Two lines: the tracking read-out, then the fixed positions and their difference, which
    // wrap rather than run out of the window.
    auto* rows = new QVBoxLayout(bar);
    rows->setContentsMargins(4, 0, 4, 2);
    rows->setSpacing(0);
    m_readout = new QLabel(bar);
    m_readout->setObjectName(QStringLiteral("lbCursorReadout"));
    rows->addWidget(m_readout);
    m_positions = new QLabel(bar);
    m_positions->setObjectName(QStringLiteral("lbCursorPositions"));
    // Word wrap keeps long position and difference texts inside the window.
    m_positions->setWordWrap(true);
    rows->addWidget(m_positions);
    return bar;
}

QWidget* XyWindow::buildHeaderBar() {
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("ToolBarXYHeaderTXT"));
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(2, 2, 2, 2);
    m_edHeader = new QLineEdit(m_header);
    m_edHeader->setObjectName(QStringLiteral("edHeader"));
    row->addWidget(m_edHeader, 1);
    auto* take = toolButton(m_header, "PngSpeedButton6", QStringLiteral("OK"),
                            QStringLiteral("Take the chart title"));
    connect(take, &QToolButton::clicked, this, [this] {
        m_chart.Longtxt = m_edHeader->text().toStdString();
        m_chart.LongtxtView = 0; // the user's title stands over every view
        repaintChart();
    });
    // Return in the title box clicks OK, so both routes set the title the same way.
    connect(m_edHeader, &QLineEdit::returnPressed, take, &QToolButton::click);
    row->addWidget(take);
    // Shown only through the Title button.
    m_header->setVisible(false);
    return m_header;
}

void XyWindow::setTranslator(std::function<std::string(const std::string&)> translate) {
    // Copied here before the move below, so the window and its message boxes each keep a
    // translator.
    m_translate = translate;
    m_messageBoxes->setTranslator(std::move(translate));
}

std::string XyWindow::translated(const std::string& english) const {
    return m_translate ? m_translate(english) : english;
}

XyWindow::~XyWindow() {
    // A focused box reports "editing finished" while the children are torn down, when this
    // window is no longer one: its handlers must not run then.
    for (QLineEdit* box : findChildren<QLineEdit*>()) {
        // disconnect(this) removes every connection from the box to this window, including the
        // lambdas that use this window as context.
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
    // editingFinished fires on Return or on focus loss. `true` selects the upper box.
    connect(m_edyfmax, &QLineEdit::editingFinished, this, [this] { yBoxLeft(true); });
    column->addWidget(m_edyfmax);

    // Buttons are stored from index 1 so that a channel number indexes m_channelButtons directly.
    for (int k = 1; k <= kChartChannels; ++k) {
        auto* button = toolButton(bar, "", QString::number(k), QString());
        button->setObjectName(QStringLiteral("s%1").arg(k));
        button->setCheckable(true);
        button->setToolTip(QStringLiteral("Show or hide; right button: current channel"));
        // A left click toggles the channel's visibility with the new check state.
        connect(button, &QToolButton::clicked, this,
                [this, k](bool down) { channelButtonClicked(k, down); });
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        // A right click arrives as a context-menu request and makes the channel current instead of
        // toggling it.
        connect(button, &QToolButton::customContextMenuRequested, this,
                [this, k] { makeCurrent(k); });
        m_channelButtons[k] = button;
        column->addWidget(button);
    }

    auto* automatic = toolButton(bar, "pgauto", QStringLiteral("100%"), QStringLiteral("100%"));
    connect(automatic, &QToolButton::clicked, this, [this] {
        // Both scalings work from the current channel; repaintChart then shows the new ends in the
        // y boxes.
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

    // These start texts are replaced by the chart's values in the constructor's refreshControls().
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
    // Hidden, but its toggle still sets LOGMODE directly (down means linear) without going through
    // cbxyDekadenChange.
    m_sbxlin = toolButton(bar, "sbxlin", QStringLiteral("lin"), QString());
    m_sbxlin->setCheckable(true);
    m_sbxlin->setVisible(false);

    // textEdited fires only on typing, but currentIndexChanged and toggled also fire on
    // setCurrentIndex and setChecked. That is why rangeBarChanged checks m_refreshing.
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
    // Skips the signals that refreshControls() causes while it writes the chart's own values.
    if (m_refreshing) {
        return;
    }
    const XRangeInput input{m_Editfmin->text().toStdString(), m_edfmaxlin->text().toStdString(),
                            m_cbxyDekaden->currentIndex(), m_sbxLog->isChecked()};
    // The log switch shows its controls whether or not the typed range is usable.
    m_edfmaxlin->setVisible(!input.logDown);
    m_fmaxUnit->setVisible(!input.logDown);
    m_cbxyDekaden->setVisible(input.logDown);
    // Only a range the chart accepted is drawn. The controls are not refreshed, so the typed text
    // stays in the boxes.
    if (cbxyDekadenChange(m_chart, input)) {
        m_canvas->refresh();
    }
}

void XyWindow::defaultRange() {
    const XRangeInput input = defaultXRangeInput();
    // The accepted flag is not needed here: repaintChart refreshes the controls either way, under
    // the m_refreshing guard.
    cbxyDekadenChange(m_chart, input);
    repaintChart();
}

void XyWindow::yBoxLeft(bool upper) {
    QLineEdit* box = upper ? m_edyfmax : m_edyfmin;
    // Each exit function checks the typed text against the chart. It may also hand back a number
    // for the opposite box.
    const YRangeEdit edit = upper ? edyfmaxExit(m_chart, box->text().toStdString())
                                  : edyfminExit(m_chart, box->text().toStdString());
    if (edit.otherBoxText) {
        (upper ? m_edyfmin : m_edyfmax)->setText(QString::number(*edit.otherBoxText));
    }
    if (edit.applied) {
        m_canvas->refresh();
    }
}

// Writes visibility straight into the channel, then counts visible channels. For example, with
// channels 1 and 3 shown, the count is 2 and the only-current toggle is unchecked. setChecked does
// not emit clicked, so ZeigeNurAktuellKanal is not called.
void XyWindow::channelButtonClicked(int channel, bool down) {
    m_chart.Data[channel].DATAVISIBLE = down;
    int visible = 0;
    for (int k = 1; k <= kChartChannels; ++k) {
        visible += m_chart.Data[k].DATAVISIBLE ? 1 : 0;
    }
    if (visible > 1) {
        m_onlyCurrent->setChecked(false);
    }
    // Only the canvas is redrawn; the button texts and boxes are left as they are.
    m_canvas->refresh();
}

void XyWindow::makeCurrent(int channel) {
    m_chart.xykanal = channel;
    // The cursor follows the current channel; the channel number fits std::uint8_t for
    // 1..kChartChannels.
    m_chart.xyCursor.index = static_cast<std::uint8_t>(channel);
    // repaintChart refreshes the y boxes to the axis of the new current channel.
    repaintChart();
}

void XyWindow::channelTextTaken() {
    m_chart.Data[m_chart.xykanal].DATASHORTTXT =
        m_edKanalTxt->text().left(kMaxChannelText).toStdString();
    // The text gets view 0, as the title from the OK button gets LongtxtView 0.
    m_chart.Data[m_chart.xykanal].textView = 0;
    m_canvas->refresh();
}

void XyWindow::changed(const ChangedChannels& channels) {
    // data_to_mess is called once per listed channel in list order, and skipped when unset. The
    // repaint below happens even for an empty list.
    for (const int k : channels) {
        if (data_to_mess) {
            data_to_mess(k);
        }
    }
    repaintChart();
}

void XyWindow::setStartAction(std::function<void()> start) {
    m_start = std::move(start);
    // An empty function hides Play again.
    m_play->setVisible(static_cast<bool>(m_start));
}

void XyWindow::setDialogs(ChartDialogs* dialogs) {
    // The pointer is not owned. Null falls back to the window's own message boxes.
    m_dialogs = dialogs != nullptr ? dialogs : m_messageBoxes.get();
}

void XyWindow::smoothChosen(int item) {
    // Smooths the current channel with the chosen item. For example, choosing "1/6" (item 2) and
    // then answering No gives an empty list, so the box returns to "off"; changed() still
    // repaints.
    const ChangedChannels smoothed = smoothproc(m_chart, *m_dialogs, m_chart.xykanal, item, true);
    if (smoothed.empty()) {
        m_smooth->setCurrentIndex(0); // refused or answered No: nothing is smoothed
    }
    changed(smoothed);
}

void XyWindow::setSmoothingItem(int item) {
    // The item is clamped to 0..count-1, so it always falls in 0..6 for the seven items.
    // setCurrentIndex does not emit activated, so nothing is smoothed.
    m_smooth->setCurrentIndex(std::clamp(item, 0, m_smooth->count() - 1));
}

int XyWindow::smoothingItem() const {
    return m_smooth->currentIndex();
}

void XyWindow::cursorModeChosen(int mode) {
    // A new mode drops the fixed positions (sindex 0) and blanks both read-out lines.
    m_chart.xyCursor.mode = static_cast<std::uint8_t>(mode);
    m_chart.xyCursor.sindex = 0;
    m_readout->clear();
    m_positions->clear();
    m_canvas->refresh();
}

void XyWindow::mouseMovedTo(QPoint position) {
    // The tracker maps the pixel to a channel reading. No view means the read-out and the line
    // stay as they were.
    const std::optional<CursorView> view = m_tracker.move(position.x(), position.y());
    if (!view) {
        return;
    }
    const tdata& read = m_chart.Data[view->channel];
    // The line reads "channel: reading", using the x axis INFO and the channel's unit.
    m_readout->setText(
        QStringLiteral("%1: ").arg(view->channel) +
        qs(cursorReadoutText(view->reading, m_chart.xAchse.INFO, read.dataeinheit, m_separator)));
    m_canvas->setTrackingLine(view->line);
}

void XyWindow::mousePressedAt(QPoint position) {
    // A press may fix a position or change the cursor mode in the chart.
    const bool redraw = m_tracker.press(position.x(), position.y());
    {
        // The blocker keeps the combo silent while it is set to the mode the press left, so
        // cursorModeChosen does not reset sindex.
        const QSignalBlocker blocker(m_cursorMode);
        m_cursorMode->setCurrentIndex(m_chart.xyCursor.mode);
    }
    CalcCursor();
    if (redraw) {
        m_canvas->refresh();
    }
    // Updates the tracking read-out for the same point after the press.
    mouseMovedTo(position);
}

void XyWindow::CalcCursor() {
    const tCursordata& cursor = m_chart.xyCursor;
    // Positions are read on readoutChannel's channel, not necessarily the current one.
    const tdata& read = m_chart.Data[readoutChannel(m_chart)];
    const bool logX = m_chart.xAchse.LOGMODE;
    std::array<CursorReading, 3> at{};
    QString text;
    // At most two fixed positions, s[1] and s[2], are shown. In mode 1 each s is an x and the
    // channel gives its y; otherwise s is a y and the channel gives the x.
    for (int k = 1; k <= std::min<int>(cursor.sindex, 2); ++k) {
        const float s = cursor.s[static_cast<std::size_t>(k)];
        at[static_cast<std::size_t>(k)] = cursor.mode == 1
                                              ? CursorReading{s, channelYAtX(read, s, logX)}
                                              : CursorReading{channelXAtY(read, s, s, logX), s};
        text += QStringLiteral("C%1: ").arg(k) +
                qs(cursorReadoutText(at[static_cast<std::size_t>(k)], m_chart.xAchse.INFO,
                                     read.dataeinheit, m_separator)) +
                QStringLiteral("   ");
    }
    // The difference needs both readings complete. For example, C1 at (100, 3) and C2 at (1000, 9)
    // give Δ (900, 6). It is printed with no axis info and no unit.
    if (cursor.sindex >= 2 && at[1].x && at[2].x && at[1].y && at[2].y) {
        const CursorReading delta{*at[2].x - *at[1].x, *at[2].y - *at[1].y};
        text += QStringLiteral("Δ ") + qs(cursorReadoutText(delta, {}, {}, m_separator));
    }
    m_positions->setText(text);
}

QImage XyWindow::picture() {
    return m_canvas->picture();
}

void XyWindow::copyPicture() {
    QGuiApplication::clipboard()->setImage(picture());
    // The message is the untranslated English text; the window's own message boxes translate it
    // when a translator is set.
    m_dialogs->information("XY screen copied into the clipboard");
}

bool XyWindow::savePicture(const std::string& path) {
    // saveChartPicture gets the path, the canvas size, the shown title and two ways to draw: the
    // canvas picture, or a fresh ChartRenderer painting the chart at the canvas size on a given
    // painter.
    const SavedPicture file = saveChartPicture(
        qs(path), m_canvas->size(), qs(m_chart.shownTitle()), [this] { return picture(); },
        [this](QPainter& painter) {
            ChartRenderer renderer(m_separator);
            renderer.paint(m_chart, painter, m_canvas->width(), m_canvas->height());
        });
    if (!file.saved) {
        // On failure the error names the file that saveChartPicture reports.
        m_dialogs->error(translated("Picture not saved: ") + file.file.toStdString());
    }
    return file.saved;
}

void XyWindow::refreshControls() {
    // While set, the signals from setCurrentIndex and setChecked below return early in
    // rangeBarChanged.
    m_refreshing = true;
    const XRangeInput input = xRangeInputOf(m_chart);
    m_Editfmin->setText(qs(input.fmin));
    m_edfmaxlin->setText(qs(input.fmaxlin));
    m_cbxyDekaden->setCurrentIndex(input.decadeIndex);
    m_sbxLog->setChecked(input.logDown);
    m_edfmaxlin->setVisible(!input.logDown);
    m_fmaxUnit->setVisible(!input.logDown);
    m_cbxyDekaden->setVisible(input.logDown);
    // The y boxes show the axis of the current channel, y1 or y2.
    const tachse& y = m_chart.YAchse[m_chart.channelAxis(m_chart.xykanal)];
    m_edyfmax->setText(QString::number(y.MAX));
    m_edyfmin->setText(QString::number(y.MIN));
    for (int k = 1; k <= kChartChannels; ++k) {
        // "1." in red for a channel with points, "1" in grey for an empty one.
        QToolButton* button = m_channelButtons[k];
        const bool filled = m_chart.hasPoints(k);
        // setChecked does not emit clicked, so channelButtonClicked does not run from here.
        button->setChecked(m_chart.Data[k].DATAVISIBLE);
        button->setText(QString::number(k) + (filled ? QStringLiteral(".") : QString()));
        button->setStyleSheet(filled ? QStringLiteral("color: #FF0000")
                                     : QStringLiteral("color: #808080"));
    }
    // Only the text for the view shown is loaded; a text left for another view gives the shown
    // one.
    m_edKanalTxt->setText(qs(m_chart.shownChannelText(m_chart.xykanal)));
    m_refreshing = false;
}

void XyWindow::restoreIfMinimised() {
    if (isMinimized()) {
        showNormal();
    }
}

void XyWindow::showChart() {
    // The position is taken before show() and restored after it, so showing keeps the window where
    // it was.
    const QPoint position = pos();
    refreshControls();
    show();
    move(position);
    m_canvas->refresh();
}

void XyWindow::repaintChart() {
    refreshControls();
    m_canvas->refresh();
}

void XyWindow::nudgeSize() {
    // Shrinking by one pixel and growing back ends at the same size but causes two resize passes
    // through the layouts.
    resize(width() - 1, height());
    resize(width() + 1, height());
}

void XyWindow::closeChart() {
    close();
}

void XyWindow::bringToFront() {
    raise();
    activateWindow();
}

void XyWindow::showEvent(QShowEvent* event) {
    // A window still smaller than the least size grows to it; a larger one keeps its size.
    if (width() < kLeastWidth || height() < kLeastHeight) {
        resize(std::max(width(), kLeastWidth), std::max(height(), kLeastHeight));
    }
    // Once shown at its least size, it cannot be made smaller.
    setMinimumSize(kLeastWidth, kLeastHeight);
    // Each show reloads the controls from the chart, which may have changed while the window was
    // hidden.
    refreshControls();
    QWidget::showEvent(event);
}

} // namespace z5::charts
