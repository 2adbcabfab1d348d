#include "shell/MainWindow.h"

#include "core/Instrument.h"
#include "shell/SegmentDisplayWidget.h"
#include "shell/StatusBarWidget.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace z5::shell {

namespace {

const QColor kIndicatorGrey(0x80, 0x80, 0x80);

void paintLabel(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::Window, colour);
    label->setPalette(p);
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QMessageBox::Icon iconOf(core::MsgDlgType kind) {
    switch (kind) {
    case core::MsgDlgType::Warning:
        return QMessageBox::Warning;
    case core::MsgDlgType::Error:
        return QMessageBox::Critical;
    case core::MsgDlgType::Information:
        return QMessageBox::Information;
    case core::MsgDlgType::Confirmation:
        return QMessageBox::Question;
    case core::MsgDlgType::Custom:
        break;
    }
    return QMessageBox::NoIcon;
}

QString captionOf(core::MsgDlgType kind) {
    switch (kind) {
    case core::MsgDlgType::Warning:
        return QStringLiteral("Warning");
    case core::MsgDlgType::Error:
        return QStringLiteral("Error");
    case core::MsgDlgType::Information:
        return QStringLiteral("Information");
    case core::MsgDlgType::Confirmation:
        return QStringLiteral("Confirmation");
    case core::MsgDlgType::Custom:
        break;
    }
    return QStringLiteral("z5Analyzer");
}

struct ButtonMapping {
    core::DlgButton ours;
    QMessageBox::StandardButton qt;
};
constexpr std::array kButtonMap = {
    ButtonMapping{core::kButtonYes, QMessageBox::Yes},
    ButtonMapping{core::kButtonNo, QMessageBox::No},
    ButtonMapping{core::kButtonOk, QMessageBox::Ok},
    ButtonMapping{core::kButtonCancel, QMessageBox::Cancel},
    ButtonMapping{core::kButtonAbort, QMessageBox::Abort},
};

} // namespace

MainWindow::MainWindow(Services services, QWidget* parent)
    : QMainWindow(parent), m_instrument(services.instrument),
      m_runDriver(services.instrument, services.procedures,
                  core::RunDriver::Ports{*this, services.chart, services.audio, services.mixer,
                                         services.log}) {
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("z5Analyzer"));

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    m_upperBar = new StatusBarWidget(5, central);
    m_upperBar->setObjectName(QStringLiteral("StatusBar1"));
    column->addWidget(m_upperBar);
    buildRunPanel(central);
    column->addStretch(1);
    m_lowerBar = new StatusBarWidget(1, central);
    m_lowerBar->setObjectName(QStringLiteral("StatusBar2"));
    column->addWidget(m_lowerBar);
    setCentralWidget(central);

    m_runDriver.ShowInfoString({}, core::InfoColour::Black);
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    while (m_busyCursorDepth > 0) {
        setBusyCursor(false);
    }
}

void MainWindow::buildRunPanel(QWidget* parent) {
    auto* row = new QHBoxLayout();
    static_cast<QVBoxLayout*>(parent->layout())->addLayout(row);

    m_start = new QPushButton(QStringLiteral("Start"), parent);
    m_start->setObjectName(QStringLiteral("messen"));
    m_start->setToolTip(QStringLiteral("Start measurement "));
    m_start->setCheckable(true);
    connect(m_start, &QPushButton::clicked, this, [this] { messenClick(); });
    row->addWidget(m_start);

    m_auto = new QCheckBox(QStringLiteral("Auto Repeat"), parent);
    m_auto->setObjectName(QStringLiteral("auto"));
    row->addWidget(m_auto);

    m_fmin = new SegmentDisplayWidget(parent);
    m_fmin->setObjectName(QStringLiteral("fmin"));
    m_fmin->setText(QStringLiteral("20"));
    m_fmax = new SegmentDisplayWidget(parent);
    m_fmax->setObjectName(QStringLiteral("fmax"));
    m_fmax->setText(QStringLiteral("20000"));
    row->addWidget(new QLabel(QStringLiteral("fmin/Hz"), parent));
    row->addWidget(m_fmin);
    row->addWidget(new QLabel(QStringLiteral("fmax/Hz"), parent));
    row->addWidget(m_fmax);

    m_channelGroup = new QButtonGroup(this);
    m_channelGroup->setExclusive(true);
    for (int channel = 1; channel <= core::kChannelCount; ++channel) {
        auto* key = new QPushButton(QString::number(channel), parent);
        key->setObjectName(QStringLiteral("k%1").arg(channel));
        key->setProperty("tag", channel);
        key->setToolTip(QStringLiteral("Write measurement in channel %1").arg(channel));
        key->setCheckable(true);
        key->setFixedWidth(32);
        m_channelGroup->addButton(key, channel);
        m_channelKeys[channel - 1] = key;
        row->addWidget(key);
    }
    connect(m_channelGroup, &QButtonGroup::idClicked, this,
            [this](int channel) { channelKeyClicked(channel); });
    pressChannelKey(m_instrument.mode.lspindex);

    m_levelLow = new QLabel(QStringLiteral("Lo"), parent);
    m_levelLow->setObjectName(QStringLiteral("rpegelunder"));
    m_levelHigh = new QLabel(QStringLiteral("Hi"), parent);
    m_levelHigh->setObjectName(QStringLiteral("rpegelover"));
    for (QLabel* label : {m_levelLow, m_levelHigh}) {
        label->setAutoFillBackground(true);
        label->setAlignment(Qt::AlignCenter);
        label->setFixedWidth(28);
        paintLabel(label, kIndicatorGrey);
        row->addWidget(label);
    }
    row->addStretch(1);
}

void MainWindow::messenClick() {
    m_runDriver.MessTaste();
}

void MainWindow::channelKeyClicked(int channel) {
    m_runDriver.k1Click(channel);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The window sees keys before the focused control, wherever the focus is. Key events
    // reach the filter once per widget they propagate through; only the first is handled.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (handleKey(key->key(), key->modifiers())) {
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::handleKey(int key, Qt::KeyboardModifiers modifiers) {
    if (key == Qt::Key_Escape) {
        m_runDriver.abortByUser();
        return false; // dialogs still close on ESC
    }
    if (!(modifiers & Qt::ControlModifier)) {
        return false;
    }
    if (key == Qt::Key_0) {
        m_start->setChecked(true);
        messenClick();
        return true;
    }
    if (key >= Qt::Key_1 && key <= Qt::Key_6) {
        const int channel = key - Qt::Key_0;
        pressChannelKey(channel);
        m_instrument.mode.lspindex = static_cast<std::uint8_t>(channel);
        return true;
    }
    return false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A measurement in progress pumps events from inside the run; closing under it would end
    // the program in the middle of a recording.
    if (m_instrument.messenbusy) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

core::DlgButton MainWindow::message(core::MsgDlgType kind, const std::string& text,
                                    core::DlgButtons buttons) {
    QMessageBox box(iconOf(kind), captionOf(kind), qs(text), QMessageBox::NoButton, this);
    for (const auto& mapping : kButtonMap) {
        if (buttons & mapping.ours) {
            box.addButton(mapping.qt);
        }
    }
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const auto& mapping : kButtonMap) {
        if (mapping.qt == pressed) {
            return mapping.ours;
        }
    }
    // Closed without a button: the most cautious answer offered.
    for (const auto fallback : {core::kButtonNo, core::kButtonAbort, core::kButtonCancel}) {
        if (buttons & fallback) {
            return fallback;
        }
    }
    return core::kButtonOk;
}

void MainWindow::showInfoLine(const std::string& text, core::InfoColour colour) {
    QColor background = Qt::black;
    QColor foreground = Qt::white;
    if (colour == core::InfoColour::Red) {
        background = Qt::red;
    } else if (colour == core::InfoColour::Yellow) {
        background = Qt::yellow;
        foreground = Qt::black;
    }
    m_lowerBar->setPanelText(0, qs(text));
    m_lowerBar->setColours(background, foreground);
    m_upperBar->setColours(background, foreground);
}

void MainWindow::processEvents() {
    QCoreApplication::processEvents();
}

void MainWindow::delay(int ms) {
    if (ms <= 0) {
        processEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void MainWindow::setBusyCursor(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_busyCursorDepth;
    } else if (m_busyCursorDepth > 0) {
        QApplication::restoreOverrideCursor();
        --m_busyCursorDepth;
    }
}

void MainWindow::setProgress(int) {
    // No progress gauge on the panel yet; the procedures that report progress bring it.
}

bool MainWindow::isStartDown() const {
    return m_start->isChecked();
}
void MainWindow::setStartDown(bool down) {
    m_start->setChecked(down);
}
void MainWindow::setStartEnabled(bool enabled) {
    m_start->setEnabled(enabled);
}
bool MainWindow::isAutoChecked() const {
    return m_auto->isChecked();
}
void MainWindow::setAutoChecked(bool checked) {
    m_auto->setChecked(checked);
}
std::string MainWindow::fminText() const {
    return m_fmin->text().toStdString();
}
void MainWindow::setFminText(const std::string& text) {
    m_fmin->setText(qs(text));
}
std::string MainWindow::fmaxText() const {
    return m_fmax->text().toStdString();
}
void MainWindow::setFmaxText(const std::string& text) {
    m_fmax->setText(qs(text));
}

void MainWindow::pressChannelKey(int channel) {
    if (core::isValidChannel(channel)) {
        m_channelKeys[channel - 1]->setChecked(true);
    }
}

void MainWindow::setLevelIndicatorsGrey() {
    paintLabel(m_levelLow, kIndicatorGrey);
    paintLabel(m_levelHigh, kIndicatorGrey);
}

// The signal-check button arrives with the acoustic level check; until then it is never down.
bool MainWindow::isSignalCheckDown() const {
    return false;
}
void MainWindow::releaseSignalCheck() {}
void MainWindow::setSignalCheckCaption(const std::string&) {}

// The numeric value display arrives with the frequency-input panel.
void MainWindow::clearNumericDisplay() {}

// The setup dialog is not built yet; message 167 already names the page and the button.
void MainWindow::openSetupOnAudioPage() {}

} // namespace z5::shell
