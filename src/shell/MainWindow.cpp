#include "shell/MainWindow.h"

#include "charts/ChartTransfer.h"
#include "core/AudioPort.h"
#include "core/ClearData.h"
#include "core/FrequencyRules.h"
#include "core/Instrument.h"
#include "core/QtText.h"
#include "procedures/ElectricPhase.h"
#include "procedures/ThdSweep.h"
#include "shell/CaptionLanguage.h"
#include "shell/FftPanel.h"
#include "shell/FrequencyResponsePanel.h"
#include "shell/MainMenus.h"
#include "shell/MessageDialog.h"
#include "shell/SegmentDisplayWidget.h"
#include "shell/StatusBarWidget.h"
#include "shell/ThsPanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <utility>

namespace z5::shell {

namespace {

const QColor kIndicatorGrey(0x80, 0x80, 0x80);
// What the lower status bar calls the electric phase, measured on the impedance page.
const QString kElectricPhaseCaption = QStringLiteral("Electric phase");
const QString kDistortionCaption = QStringLiteral("THD vs. frequency");

void paintLabel(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::Window, colour);
    label->setPalette(p);
}

// Marks a control with its text number: its caption comes from the language file.
template <typename Control> Control* numbered(Control* control, int tag) {
    control->setProperty("tag", tag);
    return control;
}

} // namespace

MainWindow::MainWindow(Services services, bool headless, QWidget* parent)
    : QMainWindow(parent), m_instrument(services.instrument), m_audio(services.audio),
      m_chart(services.chart),
      m_runDriver(services.instrument, services.procedures,
                  core::RunDriver::Ports{*this, services.chart, services.audio, services.mixer,
                                         services.log}),
      m_modeSelection(services.instrument, *this, m_runDriver, m_stepTimer), m_headless(headless),
      m_fx(services.instrument, *this,
           [this] { m_modeSelection.checkAndKeepRange(m_instrument.currentMode()); }),
      m_fileDialogs(this, headless, services.instrument.texts),
      m_files(services.instrument, *this, services.chart, services.log, m_fileDialogs),
      m_shutdown(services.instrument, *this),
      m_statusTimer(services.instrument, m_runDriver, m_remoteRequests, *this) {
    setObjectName(QStringLiteral("Main"));
    MainMenuHooks menuHooks;
    menuHooks.close = [this] {
        // "Close" leaves a running measurement alone (the window's close button stops it).
        releaseSignalCheck();
        if (!m_instrument.messenbusy) {
            setAutoChecked(false);
            close();
        }
    };
    menuHooks.open = [this] { m_files.pnFileOPenClick(); };
    menuHooks.save = [this] { m_files.pnFileSaveClick(); };
    menuHooks.showError = [this](const std::string& text) { core::FehlerMeldung(*this, text); };
    m_shutdown.setSaveQuestion([this] { return m_files.offerToSave(); });
    m_menus = buildMainMenus(*menuBar(), std::move(menuHooks));
    m_statusTicks.setSingleShot(true);
    m_statusTicks.setInterval(core::StatusTimer::kIntervalMs);
    connect(&m_statusTicks, &QTimer::timeout, this, [this] {
        if (m_shutdown.isClosing()) {
            return; // the program is ending: nothing to refresh, nothing to start
        }
        try {
            m_statusTimer.tick();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "[z5Analyzer] status refresh: %s\n", error.what());
        }
        m_statusTicks.start();
    });
    m_closeWatch.setInterval(50);
    connect(&m_closeWatch, &QTimer::timeout, this, [this] {
        if (m_shutdown.runEnded()) {
            m_closeWatch.stop();
            close();
        }
    });
    setWindowTitle(QStringLiteral("z5Analyzer"));

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    m_upperBar = new StatusBarWidget(5, central);
    m_upperBar->setObjectName(QStringLiteral("StatusBar1"));
    column->addWidget(m_upperBar);
    buildRunPanel(central);
    buildViewAndPresetKeys(central);
    buildModeTabs(central);
    m_lowerBar = new StatusBarWidget(1, central);
    m_lowerBar->setObjectName(QStringLiteral("StatusBar2"));
    column->addWidget(m_lowerBar);
    setCentralWidget(central);

    const core::tinidata& ini = m_instrument.inidata;
    move(ini.main_left, ini.main_top);
    resize(ini.iMainScreenWidth, ini.iMainScreenHeigth);

    m_runDriver.ShowInfoString({}, core::InfoColour::Black);
    m_modeSelection.followSampleRate(m_audio.sampleRate());
    selectStartMode();
    m_modeSelection.ViewAutoChannelLabel(m_instrument.inidata.boAutoIncChannel);
    m_modeSelection.ShowAudioInterfaceSettings();
    translateCaptions(this, m_instrument.texts);
    // The window sees its keys before its focused control does (Ctrl+digit, typed frequencies,
    // ESC); the filter passes on the keys of other windows.
    qApp->installEventFilter(this);
}

void MainWindow::languageApplied() {
    selectStartMode();
    m_modeSelection.ViewAutoChannelLabel(m_instrument.inidata.boAutoIncChannel);
}

void MainWindow::setInterfaceSampleRate(int sampleRate) {
    if (sampleRate <= 0) {
        return;
    }
    m_instrument.inidata.ActiveAudioInterface.iSamplerate = sampleRate;
    m_modeSelection.followSampleRate(sampleRate);
    m_modeSelection.ShowAudioInterfaceSettings();
}

void MainWindow::setTestTonePlayer(TestTone::Player player) {
    m_tone = std::make_unique<TestTone>(m_instrument, *this, m_audio, std::move(player));
    m_testTone->setEnabled(m_start->isEnabled());
}

void MainWindow::testToneClick() {
    if (m_tone != nullptr) {
        m_tone->play();
    }
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    while (m_busyCursorDepth > 0) {
        setBusyCursor(false);
    }
}

void MainWindow::buildModeTabs(QWidget* parent) {
    struct Page {
        const char* objectName;
        int mode;
    };
    // Page order as the mode selection expects it.
    constexpr std::array<Page, 7> kPages = {{{"tspAA", core::kModeAMPLA},
                                             {"tsAE", core::kModeAMPLE},
                                             {"tsZ", core::kModeZ},
                                             {"tsFFT", core::kModeFFT},
                                             {"tsTS", core::kModeTHS},
                                             {"tsExtern", core::kModeEXTERN},
                                             {"tsRLC", core::kModeRLC}}};
    static_assert(kPages.size() == core::kModeTabOrder.size());
    m_modeTabs = new QTabWidget(parent);
    m_modeTabs->setObjectName(QStringLiteral("PageControlMode"));
    for (std::size_t i = 0; i < kPages.size(); ++i) {
        const core::ModeInfo* info = core::modeInfo(kPages[i].mode);
        Q_ASSERT(core::kModeTabOrder[i] == kPages[i].mode);
        // Each page holds the parameters of its mode.
        auto* page = new QWidget(m_modeTabs);
        page->setObjectName(QString::fromLatin1(kPages[i].objectName));
        page->setProperty("tag", core::modeTabTag(kPages[i].mode));
        auto* pageLayout = new QVBoxLayout(page);
        if (QWidget* parameters = buildParameterPanel(kPages[i].mode, page)) {
            pageLayout->addWidget(parameters);
        }
        pageLayout->addStretch(1);
        m_modeTabs->addTab(page, qs(std::string(info->tabCaption)));
    }
    static_cast<QVBoxLayout*>(parent->layout())->addWidget(m_modeTabs, 1);
    connect(m_modeTabs, &QTabWidget::currentChanged, this,
            [this](int index) { modeTabShown(index); });
}

QWidget* MainWindow::buildParameterPanel(int mode, QWidget* page) {
    switch (mode) {
    case core::kModeAMPLA:
        m_acousticPanel = new AcousticPanel(m_instrument, page);
        return m_acousticPanel;
    case core::kModeAMPLE:
        return new ElectricPanel(
            m_instrument,
            [this](const std::string& text) { setStatusPanel(core::StatusBar::Upper, 3, text); },
            page);
    case core::kModeZ:
        m_impedancePanel =
            new ImpedancePanel(m_instrument,
                               {[this](bool phase) { chooseImpedancePageCurve(phase); },
                                [this] { groupDelayClick(); }},
                               page);
        return m_impedancePanel;
    case core::kModeEXTERN:
        m_externalPanel = new ExternalPanel(m_instrument, page);
        return m_externalPanel;
    case core::kModeFFT:
        m_fftPanel = new FftPanel(
            m_instrument,
            {[this](bool) { fftPageModeChosen(); }, [this] { clearPeakChart(); },
             [this] {
                 m_chart.setChannelVisible(core::nextChannel(m_instrument.mode.lspindex), false);
                 m_chart.redraw();
             },
             [this] {
                 if (m_distortion != nullptr && !m_instrument.messenbusy) {
                     m_distortion->showCurves();
                 }
             },
             [this] {
                 if (m_instrument.messenbusy ||
                     !core::clearSlot(m_instrument, *this,
                                      m_instrument.inidata.MessagesConfirmXYOverwriting,
                                      core::kSlotDistortion)) {
                     return false;
                 }
                 if (m_instrument.currentMode() == core::kModeTHD) {
                     m_chart.showSlot(core::kSlotDistortion);
                 }
                 return true;
             },
             [this](const std::string& text) { setStatusPanel(core::StatusBar::Upper, 3, text); }},
            page);
        return m_fftPanel;
    case core::kModeTHS:
        m_thsPanel = new ThsPanel(
            m_instrument,
            [this](const std::string& text) { showInfoLine(text, core::InfoColour::Black); }, page);
        return m_thsPanel;
    default:
        return nullptr;
    }
}

void MainWindow::attachFrequencyResponse(procedures::FrequencyResponse* procedures) {
    m_acousticPanel->attach(procedures);
}

void MainWindow::attachElectricPhase(procedures::ElectricPhase* phase) {
    m_electricPhase = phase;
}

void MainWindow::attachThieleSmall(procedures::ThieleSmallRun* run) {
    m_thsPanel->attach(run);
}

void MainWindow::attachDistortion(procedures::ThdSweep* sweep) {
    m_distortion = sweep;
}

void MainWindow::fftPageModeChosen() {
    QWidget* page = m_modeTabs->currentWidget();
    if (page != nullptr && page->property("tag").toInt() == core::modeTabTag(core::kModeFFT)) {
        modeTabShown(m_modeTabs->currentIndex()); // it reads the page's choice
    }
}

void MainWindow::clearPeakChart() {
    m_runDriver.FFT_ClearPeakMessung();
    if (m_instrument.currentMode() == core::kModeFFT && m_instrument.inidata.boFFTViewPeak &&
        !m_instrument.messenbusy) {
        m_chart.showSlot(core::kSlotAmplitude);
    }
}

void MainWindow::setCalibrateAction(std::function<void()> calibrate) {
    bindAction(*m_menus.calibrate, std::move(calibrate));
}

void MainWindow::setImportMicAction(std::function<void()> importMic) {
    bindAction(*m_menus.importMic, std::move(importMic));
}

void MainWindow::chooseImpedancePageCurve(bool phase) {
    QWidget* page = m_modeTabs->currentWidget();
    if (page == nullptr || page->property("tag").toInt() != core::modeTabTag(core::kModeZ)) {
        return;
    }
    if (phase) {
        m_modeSelection.m1Click(core::kModeTabTagOffset + core::kModePHIE,
                                kElectricPhaseCaption.toStdString());
    } else {
        modeTabShown(m_modeTabs->currentIndex());
    }
}

void MainWindow::groupDelayClick() {
    if (m_electricPhase == nullptr || m_instrument.messenbusy || m_runDriver.isStarting()) {
        return;
    }
    m_electricPhase->MessenGruppenLaufzeit(m_instrument.mode.lspindex);
}

void MainWindow::storeState() {
    core::PanelState& panel = m_instrument.panel;
    // The user's own range, not the one the acoustic mode forces.
    const bool forced = m_instrument.currentMode() == core::kModeAMPLA;
    const std::string& fminKept = m_modeSelection.fminMerker();
    const std::string& fmaxKept = m_modeSelection.fmaxMerker();
    panel.fmin = forced && !fminKept.empty() ? fminKept : fminText();
    panel.fmax = forced && !fmaxKept.empty() ? fmaxKept : fmaxText();
    panel.autoRepeat = isAutoChecked();
    core::tinidata& ini = m_instrument.inidata;
    ini.main_left = x();
    ini.main_top = y();
    ini.iMainScreenWidth = width();
    ini.iMainScreenHeigth = height();
}

void MainWindow::modeTabShown(int index) {
    QWidget* page = m_modeTabs->widget(index);
    if (page == nullptr) {
        return;
    }
    m_acousticPanel->selectNoise();
    const int tag = page->property("tag").toInt();
    if (tag == core::modeTabTag(core::kModeZ) && m_impedancePanel->phaseChosen()) {
        m_modeSelection.m1Click(core::kModeTabTagOffset + core::kModePHIE,
                                kElectricPhaseCaption.toStdString());
    } else if (tag == core::modeTabTag(core::kModeFFT) && m_fftPanel->thdChosen()) {
        m_modeSelection.m1Click(core::kModeTabTagOffset + core::kModeTHD,
                                kDistortionCaption.toStdString());
    } else {
        m_modeSelection.m1Click(tag, m_modeTabs->tabText(index).toStdString());
    }
    if (tag == core::modeTabTag(core::kModeFFT)) {
        m_fftPanel->refresh(); // the page's own connection text
    }
}

void MainWindow::selectStartMode() {
    // The stored start mode picks the first tab shown; a mode without a tab starts as the
    // acoustic one.
    m_modeSelection.setStarting(true);
    // The electric phase is measured on the impedance page.
    const bool phase = m_instrument.inidata.modeindex == core::kModePHIE;
    m_impedancePanel->choosePhase(phase);
    // Distortion against frequency is measured on the FFT page.
    const bool distortion = m_instrument.inidata.modeindex == core::kModeTHD;
    m_fftPanel->chooseThd(distortion);
    const int startMode = phase        ? core::kModeZ
                          : distortion ? core::kModeFFT
                                       : m_modeSelection.resolveStartMode();
    const auto* it = std::find(core::kModeTabOrder.begin(), core::kModeTabOrder.end(), startMode);
    const int index =
        it == core::kModeTabOrder.end() ? 0 : static_cast<int>(it - core::kModeTabOrder.begin());
    {
        const QSignalBlocker blocker(m_modeTabs);
        m_modeTabs->setCurrentIndex(index);
    }
    modeTabShown(index);
    m_modeSelection.setStarting(false);
}

void MainWindow::buildRunPanel(QWidget* parent) {
    auto* row = new QHBoxLayout();
    static_cast<QVBoxLayout*>(parent->layout())->addLayout(row);

    m_start = new QPushButton(QStringLiteral("Start"), parent);
    m_start->setObjectName(QStringLiteral("messen"));
    m_start->setToolTip(QStringLiteral("Start measurement"));
    m_start->setCheckable(true);
    connect(m_start, &QPushButton::clicked, this, [this] { messenClick(); });
    row->addWidget(m_start);

    m_auto = numbered(new QCheckBox(QStringLiteral("Auto Repeat"), parent), 102);
    m_auto->setObjectName(QStringLiteral("auto"));
    m_auto->setChecked(m_instrument.panel.autoRepeat);
    row->addWidget(m_auto);

    buildFrequencyInputs(parent, row);
    row->addStretch(1);

    // The channel keys and the rest on a second line, so the window leaves room for the chart
    // beside it.
    row = new QHBoxLayout();
    static_cast<QVBoxLayout*>(parent->layout())->addLayout(row);
    m_channelLabel = numbered(new QLabel(QStringLiteral("XY channel"), parent), 104);
    m_channelLabel->setObjectName(QStringLiteral("lbxyChannel"));
    m_channelLabel->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_channelLabel);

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
            [this](int channel) { m_runDriver.k1Click(channel); });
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

    auto* bench = new QPushButton(qs(m_instrument.texts.pick("Bench...", "Messplatz...")), parent);
    bench->setObjectName(QStringLiteral("sbBench"));
    bench->setToolTip(QStringLiteral("Virtual bench: sound card, adapter and device under test"));
    connect(bench, &QPushButton::clicked, this, [this] {
        // The bench's converter is the audio interface: not while it plays.
        if (!m_instrument.messenbusy) {
            emit benchRequested();
        }
    });
    row->addWidget(bench);

    m_testTone = new QPushButton(qs(m_instrument.texts.pick("Test tone", "Testton")), parent);
    m_testTone->setObjectName(QStringLiteral("sbTestTone"));
    m_testTone->setToolTip(qs(m_instrument.texts.pick(
        "Play a 1 kHz test tone on both outputs", "1-kHz-Testton auf beiden Ausgängen ausgeben")));
    m_testTone->setEnabled(false); // until there is something to play through
    connect(m_testTone, &QPushButton::clicked, this, [this] { testToneClick(); });
    row->addWidget(m_testTone);

    m_xvalue = new SegmentDisplayWidget(parent);
    m_xvalue->setObjectName(QStringLiteral("lcdxvalue"));
    m_xunit = new QLabel(parent);
    m_xunit->setObjectName(QStringLiteral("lbxeinheit"));
    m_xunit->setMinimumWidth(36);
    row->addWidget(m_xvalue);
    row->addWidget(m_xunit);
    row->addStretch(1);
}

void MainWindow::attachChart(charts::ChartTransfer* transfer) {
    m_chartTransfer = transfer;
    if (transfer != nullptr) {
        transfer->setViewButtonHook([this](int slot) { showViewPressed(slot); });
        showViewPressed(1);
        bindAction(*m_menus.chart, [transfer] { transfer->bringUp(); });
    } else {
        bindAction(*m_menus.chart, {});
    }
}

void MainWindow::showViewPressed(int slot) {
    for (std::size_t i = 0; i < m_viewButtons.size(); ++i) {
        m_viewButtons[i]->setChecked(static_cast<int>(i) + 1 == slot);
    }
}

void MainWindow::buildViewAndPresetKeys(QWidget* parent) {
    auto* row = new QHBoxLayout();
    static_cast<QVBoxLayout*>(parent->layout())->addLayout(row);
    auto* viewCaption = numbered(new QLabel(QStringLiteral("XY view"), parent), 106);
    viewCaption->setObjectName(QStringLiteral("Label3"));
    row->addWidget(viewCaption);
    const auto viewButton = [&](const char* name, const char* caption, const char* hint, int slot,
                                int tag) {
        auto* button = numbered(new QPushButton(QString::fromLatin1(caption), parent), tag);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(QString::fromLatin1(hint));
        button->setCheckable(true);
        m_viewButtons[static_cast<std::size_t>(slot - 1)] = button;
        connect(button, &QPushButton::clicked, this, [this, slot] {
            if (m_chartTransfer != nullptr) {
                m_chartTransfer->showView(slot);
            } else {
                showViewPressed(slot);
            }
        });
        row->addWidget(button);
    };
    viewButton("ma", "Resp./FFT", "View frequency response or FFT spectrum", 1, 231);
    viewButton("mi", "Impedance", "View impedance graph", 2, 232);

    // No text number: a built-in pair.
    auto* clearAll =
        new QPushButton(qs(m_instrument.texts.pick("Clear all", "Alle löschen")), parent);
    clearAll->setObjectName(QStringLiteral("pnNeuMess"));
    connect(clearAll, &QPushButton::clicked, this, [this] {
        if (m_chartTransfer != nullptr && !m_instrument.messenbusy) {
            core::cleardata(m_instrument, *this, *m_chartTransfer,
                            m_instrument.inidata.MessagesConfirmXYOverwriting, 0);
        }
    });
    row->addWidget(clearAll);
    const auto fileButton = [&](const char* name, const std::string& caption, const char* hint,
                                void (procedures::MeasurementFiles::*command)()) {
        auto* button = new QPushButton(qs(caption), parent);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(QString::fromLatin1(hint));
        connect(button, &QPushButton::clicked, this, [this, command] { (m_files.*command)(); });
        row->addWidget(button);
    };
    fileButton("pnFileOPen", m_instrument.texts.pick("Open", "Öffnen"),
               "Open a measurement file (Ctrl+O)", &procedures::MeasurementFiles::pnFileOPenClick);
    fileButton("pnFileSave", m_instrument.texts.pick("Save", "Speichern"),
               "Save the measurements to a file (Ctrl+S)",
               &procedures::MeasurementFiles::pnFileSaveClick);
    row->addStretch(1);
    // A row of its own for the companions and the frequency keys: in one row with the view and
    // file keys the window was about 1000 pixels wide (1100 in German) and left no room for the
    // chart beside it on common screens.
    row = new QHBoxLayout();
    static_cast<QVBoxLayout*>(parent->layout())->addLayout(row);
    // The chart assistant and the data editor are separate windows still to come.
    struct Companion {
        const char* name;
        const char* english;
        const char* german;
    };
    for (const Companion& c : {Companion{"pnAddxyText", "Open xy assistant", "XY-Assistent öffnen"},
                               Companion{"pnEDIT", "Data editor", "Dateneditor"}}) {
        auto* companion = new QPushButton(qs(m_instrument.texts.pick(c.english, c.german)), parent);
        companion->setObjectName(QString::fromLatin1(c.name));
        companion->setEnabled(false);
        row->addWidget(companion);
    }
    row->addSpacing(12);

    for (int k = 1; k <= 6; ++k) {
        auto* key = new QToolButton(parent);
        key->setObjectName(QStringLiteral("f%1").arg(k));
        key->setText(QStringLiteral("F%1").arg(k));
        key->setProperty("tag", k);
        key->setToolTip(QStringLiteral("Frequency range %1 (right button: delete)").arg(k));
        connect(key, &QToolButton::clicked, this, [this, k] {
            m_fx.click(k);
            m_storePreset->setChecked(m_fx.isStoreArmed());
        });
        m_presetKeys[static_cast<std::size_t>(k - 1)] = key;
        row->addWidget(key);
    }
    m_storePreset = numbered(new QToolButton(parent), 105);
    m_storePreset->setObjectName(QStringLiteral("setfx"));
    m_storePreset->setText(QStringLiteral("Store Fx"));
    m_storePreset->setToolTip(
        QStringLiteral("Store the frequency range: press this first, then the key F1..F6"));
    m_storePreset->setCheckable(true);
    connect(m_storePreset, &QToolButton::toggled, this,
            [this](bool down) { m_fx.setStoreArmed(down); });
    row->addWidget(m_storePreset);
    row->addStretch(1);
}

void MainWindow::buildFrequencyInputs(QWidget* parent, QHBoxLayout* row) {
    const auto stepButton = [&](core::StepButton which, const char* name, Qt::ArrowType arrow,
                                const char* hint) {
        auto* button = new QToolButton(parent);
        button->setObjectName(QString::fromLatin1(name));
        button->setArrowType(arrow);
        button->setToolTip(QString::fromLatin1(hint));
        connect(button, &QToolButton::pressed, this,
                [this, which] { m_modeSelection.stepPressed(which); });
        connect(button, &QToolButton::released, this, [this] { m_modeSelection.stepReleased(); });
        m_stepButtons[static_cast<std::size_t>(which)] = button;
        return button;
    };
    const auto display = [&](const char* name, const char* initial, core::FrequencyInput which) {
        auto* lcd = new SegmentDisplayWidget(parent);
        lcd->setObjectName(QString::fromLatin1(name));
        lcd->setText(QString::fromUtf8(initial));
        lcd->setAutoFillBackground(true);
        connect(lcd, &SegmentDisplayWidget::clicked, this,
                [this, which] { m_modeSelection.beginEntry(which); });
        return lcd;
    };

    m_fminCaption = new QLabel(QStringLiteral("fmin/Hz"), parent);
    m_fmin = display("fmin", m_instrument.panel.fmin.c_str(), core::FrequencyInput::Lower);
    m_fmaxCaption = new QLabel(QStringLiteral("fmax/Hz"), parent);
    m_fmax = display("fmax", m_instrument.panel.fmax.c_str(), core::FrequencyInput::Upper);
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
    setFrequencyDisplayLook(core::FrequencyInput::Lower, core::DisplayLook::On);
    setFrequencyDisplayLook(core::FrequencyInput::Upper, core::DisplayLook::On);
}

void MainWindow::messenClick() {
    m_runDriver.MessTaste();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // A preset key pressed with the right button alone offers to delete its range.
    if (event->type() == QEvent::MouseButtonPress) {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        const auto key = std::find(m_presetKeys.begin(), m_presetKeys.end(), watched);
        if (key != m_presetKeys.end() && mouse.button() == Qt::RightButton &&
            mouse.buttons() == Qt::RightButton && mouse.modifiers() == Qt::NoModifier) {
            m_fx.rightClick(static_cast<int>(key - m_presetKeys.begin()) + 1);
            return true;
        }
    }
    // The window sees its keys before the focused control, wherever its focus is. A key event
    // reaches the filter once per widget it propagates through; the handlers consume what
    // they use.
    if (event->type() == QEvent::KeyPress && ownsKeysOf(watched)) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (handleKeyDown(key.key(), key.modifiers()) || handleKeyPress(key)) {
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress && watched == m_channelLabel) {
        m_modeSelection.lbxyChannelClick();
        return true;
    } else if (event->type() == QEvent::MouseMove &&
               std::find(m_stepButtons.begin(), m_stepButtons.end(), watched) !=
                   m_stepButtons.end()) {
        // Moving over a step button ends its repetition after the current step.
        m_modeSelection.stepReleased();
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::ownsKeysOf(const QObject* target) const {
    const auto* widget = qobject_cast<const QWidget*>(target);
    return widget != nullptr && widget->window() == this;
}

bool MainWindow::handleKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (!(modifiers & Qt::ControlModifier)) {
        return false;
    }
    if (key == Qt::Key_0) {
        if (!m_start->isEnabled()) {
            return true; // a run or the test tone is going on: Start is not to be pressed
        }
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

bool MainWindow::handleKeyPress(const QKeyEvent& event) {
    char key = 0;
    switch (event.key()) {
    case Qt::Key_Backspace:
        key = 8;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = 13;
        break;
    case Qt::Key_Escape:
        key = 27;
        break;
    default:
        if (event.text().size() == 1 && event.text().at(0).unicode() < 128) {
            key = static_cast<char>(event.text().at(0).unicode());
        }
        break;
    }
    if (key == 27) {
        m_runDriver.abortByUser();
    }
    if (!m_modeSelection.isEntering()) {
        return false; // dialogs still close on ESC
    }
    m_modeSelection.entryKey(core::NumKeyChar(key));
    return true;
}

// A measurement in progress pumps events from inside the run; the window closes only once the
// run has returned, so nothing it uses goes away under it.
void MainWindow::closeEvent(QCloseEvent* event) {
    const auto decision = m_headless ? m_shutdown.quietClose() : m_shutdown.userClose();
    if (decision != core::Shutdown::Decision::Close) {
        if (decision == core::Shutdown::Decision::WaitForRun) {
            m_closeWatch.start();
        }
        event->ignore();
        return;
    }
    m_closeWatch.stop();
    QMainWindow::closeEvent(event);
    emit closed();
}

void MainWindow::requestQuietClose() {
    const auto decision = m_shutdown.quietClose();
    if (decision == core::Shutdown::Decision::Close) {
        close();
    } else if (decision == core::Shutdown::Decision::WaitForRun) {
        m_closeWatch.start();
    }
}

core::DlgButton MainWindow::message(core::MsgDlgType kind, const std::string& text,
                                    core::DlgButtons buttons) {
    if (m_headless) {
        const core::DlgButton answer = cautiousAnswer(buttons);
        std::fprintf(stderr, "[z5Analyzer] %s: %s\n",
                     qPrintable(messageCaption(kind, m_instrument.texts)), text.c_str());
        return answer;
    }
    const auto box = makeMessageDialog(kind, text, buttons, m_instrument.texts, this);
    box->exec();
    return answerOf(*box, buttons);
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
    // Texts without a number come in English from the logic; their German is built in.
    m_lowerBar->setPanelText(0, qs(m_instrument.texts.translate(text, 0)));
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

void MainWindow::beep() {
    if (!m_headless) {
        QApplication::beep();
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
    // The test tone plays through the same interface: usable exactly when Start is.
    m_testTone->setEnabled(enabled && m_tone != nullptr);
    m_fftPanel->setRunning(!enabled);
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

void MainWindow::showLevelAlarm(bool over) {
    paintLabel(over ? m_levelHigh : m_levelLow, QColor(Qt::yellow));
}

bool MainWindow::isSignalCheckDown() const {
    return m_acousticPanel->isSignalCheckDown();
}
void MainWindow::releaseSignalCheck() {
    m_acousticPanel->releaseSignalCheck();
}
void MainWindow::setSignalCheckCaption(const std::string& caption) {
    m_acousticPanel->setSignalCheckCaption(caption);
}
void MainWindow::setExternalSignalPanel(std::uint32_t colour) {
    m_externalPanel->setSignalColour(colour);
}
void MainWindow::setSignalCheckGauge(int digits, std::uint32_t colour) {
    m_acousticPanel->setSignalCheckGauge(digits, colour);
}

void MainWindow::showNumericValue(const std::string& value, const std::string& unit) {
    m_xvalue->setText(qs(value));
    m_xunit->setText(qs(unit));
}

// The setup dialog is not built yet; message 167 already names the page and the button.
void MainWindow::openSetupOnAudioPage() {}

void MainWindow::showModeTab(int index) {
    m_modeTabs->setCurrentIndex(index);
}

void MainWindow::setFrequencyInputs(bool lowerEnabled, bool upperEnabled, bool visible) {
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

void MainWindow::setFrequencyDisplayLook(core::FrequencyInput which, core::DisplayLook look) {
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
    lcd->setProperty("look", static_cast<int>(look));
}

// The frequency-window keys F1..F6 arrive with the chart's frequency memories.
void MainWindow::setFrequencyPresetsEnabled(bool enabled) {
    for (QToolButton* key : m_presetKeys) {
        key->setEnabled(enabled);
    }
    m_storePreset->setEnabled(enabled);
}

void MainWindow::setStatusPanel(core::StatusBar bar, int panel, const std::string& text) {
    (bar == core::StatusBar::Upper ? m_upperBar : m_lowerBar)->setPanelText(panel, qs(text));
}

void MainWindow::setChannelLabel(const std::string& text) {
    m_channelLabel->setText(qs(text));
}

// The status timer arrives with the application shell's start-up.
// The refresh keeps running while a frequency is typed: it touches nothing the entry uses,
// and an entry the user walks away from would otherwise stop it for good.
void MainWindow::setStatusTimerRunning(bool) {}

void MainWindow::startStatusTimer() {
    m_statusTicks.start();
}

bool MainWindow::isModalDialogOpen() const {
    return QApplication::activeModalWidget() != nullptr;
}

void MainWindow::setSignalCheckEnabled(bool enabled) {
    if (auto* check = findChild<QAbstractButton*>(QStringLiteral("sbamplacheck"))) {
        check->setEnabled(enabled);
    }
}

void MainWindow::showTitle(const std::string& title) {
    setWindowTitle(qs(title));
}

namespace {

// The keys' text colours of the program's light style.
void paintKeyText(QAbstractButton* key, bool active) {
    if (key == nullptr) {
        return;
    }
    const core::KeyTextColours colours = core::keyTextColours(1);
    const std::uint32_t bgr = active ? colours.active : colours.normal;
    QPalette p = key->palette();
    p.setColor(QPalette::ButtonText,
               QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                      static_cast<int>((bgr >> 16) & 0xFF)));
    key->setPalette(p);
}

} // namespace

void MainWindow::setPresetKey(int key, const std::string& caption, const std::string& hint,
                              bool active) {
    if (key < 1 || key > static_cast<int>(m_presetKeys.size())) {
        return;
    }
    QToolButton* button = m_presetKeys[static_cast<std::size_t>(key - 1)];
    button->setText(qs(caption));
    button->setToolTip(qs(hint));
    paintKeyText(button, active);
}

void MainWindow::setChannelKeyActive(int channel, bool active) {
    if (channel >= 1 && channel <= static_cast<int>(m_channelKeys.size())) {
        paintKeyText(m_channelKeys[static_cast<std::size_t>(channel - 1)], active);
    }
}

void MainWindow::setViewKeyActive(int slot, bool active) {
    if (slot >= 1 && slot <= static_cast<int>(m_viewButtons.size())) {
        paintKeyText(m_viewButtons[static_cast<std::size_t>(slot - 1)], active);
    }
}

void MainWindow::selectMode(int mode) {
    // A mode word names its mode, whatever curve the page last measured: "Z" is the impedance,
    // not the electric phase, and "FFT" the spectrum, not the distortion.
    if (mode == core::kModeZ && m_impedancePanel != nullptr) {
        m_impedancePanel->choosePhase(false);
    } else if (mode == core::kModeFFT && m_fftPanel != nullptr) {
        m_fftPanel->chooseThd(false);
    }
    const int before = m_modeTabs->currentIndex();
    m_modeSelection.SelectMessMode(mode);
    if (m_modeTabs->currentIndex() == before) {
        modeTabShown(before); // the tab was current already: select its mode all the same
    }
}

void MainWindow::pressStart() {
    setStartDown(true);
    m_runDriver.MessTaste();
}

} // namespace z5::shell
