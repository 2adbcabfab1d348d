/*
 * Builds the waterfall chart window: a tool bar above a canvas that paints the window's own chart,
 * plus a read-out window and an axis dialog that work on the same chart. Pointer signals from the
 * canvas go to pointerMoved, pointerPressed and clicked. These get cursor texts from the
 * charts::waterfall functions and write them into the read-out panels. Work outside the window
 * runs through std::function members. The constructor fills in runAxisDialog, showMessage and
 * askPictureFile; the other hooks start empty, so their buttons do nothing until they are set.
 * Position and size are read from and written back to the settings' xyz fields.
 */
#include "shell/WaterfallWindow.h"

#include "charts/ChartPicture.h"
#include "charts/WaterfallCanvasWidget.h"
#include "charts/WaterfallCursor.h"
#include "core/IniData.h"
#include "core/QtText.h"
#include "shell/WaterfallAxisDialog.h"
#include "shell/WaterfallReadoutWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace z5::shell {

namespace {

// Size on construction, before applyGeometry places the window.
constexpr int kStartWidth = 640;
constexpr int kStartHeight = 480;

// Passed to showMessage as is, not through translate; both languages are already in the text.
constexpr const char* kCopiedMessage =
    "copy graphic into the clipboard\nGrafik in die Zwischenablage kopiert";

// The object name lets each button be found through findChild.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& text,
                        const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    return button;
}

} // namespace

// m_chart is created first because the canvas, read-out and dialog made in the body each take a
// reference to it.
WaterfallWindow::WaterfallWindow(char decimalSeparator, QWidget* parent)
    : QWidget(parent, Qt::Window), m_chart(std::make_unique<charts::WaterfallChart>()),
      m_separator(decimalSeparator) {
    setObjectName(QStringLiteral("xyz"));
    setWindowTitle(QStringLiteral("xyz"));
    m_canvas = new charts::WaterfallCanvasWidget(*m_chart, decimalSeparator, this);
    connect(m_canvas, &charts::WaterfallCanvasWidget::mouseMoved, this,
            &WaterfallWindow::pointerMoved);
    connect(m_canvas, &charts::WaterfallCanvasWidget::mousePressed, this,
            &WaterfallWindow::pointerPressed);
    connect(m_canvas, &charts::WaterfallCanvasWidget::clicked, this, &WaterfallWindow::clicked);
    m_readout = new WaterfallReadoutWindow(*m_chart, this);
    // A cursor chosen in the read-out makes the canvas drop its remembered cursor line; the index
    // is not used here.
    m_readout->onCursorChosen = [this](int) { m_canvas->forgetCursorLine(); };
    m_axisDialog = new WaterfallAxisDialog(*m_chart, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildToolBar());
    layout->addWidget(m_canvas, 1);
    setMinimumSize(kLeastSize);
    resize(kStartWidth, kStartHeight);

    // These defaults can be replaced after construction; runAxisDialog runs the dialog modally.
    runAxisDialog = [](WaterfallAxisDialog& dialog) { dialog.exec(); };
    showMessage = [this](const std::string& text) {
        QMessageBox::information(this, windowTitle(), qs(text));
    };
    askPictureFile = [this] {
        // Without pictureFolder the file dialog opens in its own default folder; Cancel gives an
        // empty path, which the Save button skips.
        const QString folder = pictureFolder ? qs(pictureFolder()) : QString();
        return QFileDialog::getSaveFileName(
                   this, qs(translated("Save picture")), folder,
                   QStringLiteral("PNG picture (*.png);;SVG drawing (*.svg)"))
            .toStdString();
    };
}

WaterfallWindow::~WaterfallWindow() = default;

QWidget* WaterfallWindow::buildToolBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ToolBarxyz"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    // Each button is parented to the bar and its connection uses this as context, so a click never
    // reaches a destroyed window.
    const auto add = [this, bar, row](const char* name, const QString& text, const QString& hint,
                                      auto action) {
        auto* button = toolButton(bar, name, text, hint);
        connect(button, &QToolButton::clicked, this, action);
        row->addWidget(button);
    };
    add("option", QStringLiteral("Axes"), QStringLiteral("xyz-parameter"),
        [this] { openAxisDialog(); });
    add("SpeedButton1", QStringLiteral("Clip"), QStringLiteral("Clipboard"),
        [this] { copyPicture(); });
    add("sbSavePicture", QStringLiteral("Save..."), QStringLiteral("Save the chart as a picture"),
        [this] {
            if (askPictureFile) {
                if (const std::string path = askPictureFile(); !path.empty()) {
                    savePicture(path);
                }
            }
        });
    add("zeigemessen", QStringLiteral("Main"), QStringLiteral("Show the main window"), [this] {
        if (onShowMain) {
            onShowMain();
        }
    });
    add("start", QStringLiteral("Play"), QStringLiteral("Start measurement"), [this] {
        if (onStart) {
            onStart();
        }
    });
    add("wasserexport", QStringLiteral("Export"),
        QStringLiteral("Frequenzgang aus Wasserfalldiagramm exportieren"), [this] {
            if (onExportSlice) {
                // The slice is the cursor's index when the button is pressed.
                onExportSlice(m_chart->Cursor.index);
            }
        });
    row->addStretch(1);
    return bar;
}

std::string WaterfallWindow::translated(const std::string& english) const {
    // With no translate set, the English text is returned unchanged.
    return translate ? translate(english) : english;
}

void WaterfallWindow::showSlices() {
    m_canvas->refresh();
    show();
    raise();
    activateWindow();
}

void WaterfallWindow::repaintChart() {
    m_canvas->refresh();
}

void WaterfallWindow::openAxisDialog() {
    if (runAxisDialog) {
        runAxisDialog(*m_axisDialog);
    }
    // The repaint and onAxesChanged run even when runAxisDialog is empty.
    repaintChart();
    if (onAxesChanged) {
        onAxesChanged();
    }
}

QImage WaterfallWindow::picture() {
    return m_canvas->picture();
}

void WaterfallWindow::copyPicture() {
    // The window is raised and pending events are handled before the picture is taken from the
    // canvas.
    raise();
    QApplication::processEvents();
    QGuiApplication::clipboard()->setImage(picture());
    if (showMessage) {
        showMessage(kCopiedMessage);
    }
}

bool WaterfallWindow::savePicture(const std::string& path) {
    // saveChartPicture gets both an image source and a painter callback, so it can write a raster
    // or a vector picture.
    const charts::SavedPicture file = charts::saveChartPicture(
        qs(path), m_canvas->size(), windowTitle(), [this] { return picture(); },
        [this](QPainter& painter) { m_canvas->paintChart(painter); });
    if (!file.saved && showMessage) {
        // The failure message names file.file, the name saveChartPicture reports, which can differ
        // from path.
        showMessage(translated("Picture not saved: ") + file.file.toStdString());
    }
    return file.saved;
}

void WaterfallWindow::pointerMoved(QPoint position) {
    const auto reading =
        charts::waterfall::cursorMoved(*m_chart, position.x(), position.y(), m_separator);
    // Without a reading, the read-out and the cursor line stay as they were.
    if (!reading) {
        return;
    }
    m_readout->setTexts(WaterfallReadoutWindow::CursorPanel, *reading);
    if (m_readout->isVisible()) {
        m_readout->raise();
    }
    m_canvas->moveCursorLine();
}

void WaterfallWindow::pointerPressed(QPoint position) {
    // Presses count only while the read-out is shown, so the first click (clicked) only opens it.
    if (!m_readout->isVisible()) {
        return;
    }
    const charts::waterfall::PressedPosition pressed =
        charts::waterfall::cursorPressed(*m_chart, position.x(), position.y(), m_separator);
    if (pressed.cleared) {
        m_readout->blankPositions();
    }
    // Any position other than 1 fills Position2.
    const auto panel = pressed.position == 1 ? WaterfallReadoutWindow::Position1
                                             : WaterfallReadoutWindow::Position2;
    m_readout->setTexts(panel, pressed.texts);
    if (pressed.position == 2) {
        // The difference is built from the panels' stored texts after Position2 was set, so it
        // always compares the two latest presses.
        m_readout->setTexts(WaterfallReadoutWindow::Difference,
                            charts::waterfall::differenceTexts(
                                m_readout->texts(WaterfallReadoutWindow::Position1),
                                m_readout->texts(WaterfallReadoutWindow::Position2), m_separator));
    }
    repaintChart();
}

void WaterfallWindow::clicked() {
    // Once the read-out is visible, later clicks change nothing here.
    if (m_readout->isVisible()) {
        return;
    }
    m_readout->show();
    m_chart->Cursor.mode = 1;
}

void WaterfallWindow::applyGeometry(const core::tinidata& ini) {
    // A stored height below the least is not applied. The shipped bounds (300 x 200) are such:
    // a window never placed by the user opens at a size that shows the picture.
    if (ini.xyz_height < kLeastSize.height()) {
        // Example: stored 300 x 200 gives 200 < 250, so the window opens at max(300, 900) x 600 =
        // 900 x 600 at the stored position.
        setGeometry(ini.xyz_left, ini.xyz_top, std::max(ini.xyz_width, kFirstSize.width()),
                    kFirstSize.height());
        return;
    }
    // Example: stored 280 x 400 is applied as 300 x 400; only the width is raised to the least.
    setGeometry(ini.xyz_left, ini.xyz_top, std::max(ini.xyz_width, kLeastSize.width()),
                ini.xyz_height);
}

void WaterfallWindow::storeGeometry(core::tinidata& ini) const {
    // geometry() leaves out the window frame, so the values written here are what applyGeometry
    // passes to setGeometry on the next start.
    const QRect frame = geometry();
    ini.xyz_left = frame.x();
    ini.xyz_top = frame.y();
    ini.xyz_width = frame.width();
    ini.xyz_height = frame.height();
}

} // namespace z5::shell
