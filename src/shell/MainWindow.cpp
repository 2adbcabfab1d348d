/*
 * Builds and serves the main measurement window: menus, an upper and a lower status bar, the run
 * panel, the chart keys and one tab page per measurement mode, each holding its mode's parameter
 * panel. Run controls, chart transfer, station actions and procedure objects are attached after
 * construction. The hooks that reach them check for null when they are called, so clicks made
 * before attachment do nothing. Every tab change goes through modeTabShown, which turns the page,
 * and on the impedance and FFT pages the panel's sub-choice, into a mode click on the mode
 * selection. Closing is decided by the run controls' shutdown logic; while a run still pumps
 * events the close is refused and retried by a 50 ms timer. The window also answers the
 * measurement logic's callbacks: message boxes, info line, busy cursor, delays and panel updates.
 */
#include "shell/MainWindow.h"

#include "charts/ChartTransfer.h"
#include "core/AudioPort.h"
#include "core/ClearData.h"
#include "core/FrequencyRules.h"
#include "core/Instrument.h"
#include "core/QtText.h"
#include "shell/AcousticPhasePanel.h"
#include "shell/CaptionLanguage.h"
#include "shell/ChartKeysWidget.h"
#include "shell/FftPanel.h"
#include "shell/FrequencyResponsePanel.h"
#include "shell/ImpulsePanel.h"
#include "shell/MainMenus.h"
#include "shell/MessageDialog.h"
#include "shell/PanelWidgets.h"
#include "shell/RunControls.h"
#include "shell/RunPanelWidget.h"
#include "shell/SegmentDisplayWidget.h"
#include "shell/StationActions.h"
#include "shell/StatusBarWidget.h"
#include "shell/ThsPanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <utility>

namespace z5::shell {

namespace {

// What the lower status bar calls the electric phase, measured on the impedance page.
const QString kElectricPhaseCaption = QStringLiteral("Electric phase");
// Caption passed with the THD mode when distortion is chosen on the FFT page.
const QString kDistortionCaption = QStringLiteral("THD vs. frequency");
// A control's action on the window's run controls (`controls`, the window's member): carried
// out once they are attached, nothing before.
template <typename Action> auto onControls(RunControls* const& controls, Action action) {
    // Captures the member pointer by reference, so the lambda sees a later attachControls; the
    // window must outlive every control holding such a lambda.
    return [&controls, action](auto... arguments) {
        if (controls != nullptr) {
            action(*controls, arguments...);
        }
    };
}

// Modal windows stacked on each other at most (a box over a dialog over a box ...).
constexpr int kMaxModalDepth = 16;

} // namespace

MainWindow::MainWindow(Services services, bool headless, QWidget* parent)
    : QMainWindow(parent), m_instrument(services.instrument), m_audio(services.audio),
      m_chart(services.chart), m_headless(headless),
      m_fileDialogs(this, headless, services.instrument.texts) {
    setObjectName(QStringLiteral("Main"));
    MainMenuHooks menuHooks;
    menuHooks.close = [this] {
        // "Close" leaves a running measurement alone (the window's close button stops it).
        releaseSignalCheck();
        if (!m_instrument.messenbusy) {
            // Auto repeat is switched off before close(), and stays off even if the close decision
            // then refuses.
            setAutoChecked(false);
            close();
        }
    };
    // Open and Save are non-empty hooks, so their entries are enabled from the start but do
    // nothing until run controls are attached.
    menuHooks.open = onControls(
        m_controls, [](RunControls& controls) { controls.measurementFiles().pnFileOPenClick(); });
    menuHooks.save = onControls(
        m_controls, [](RunControls& controls) { controls.measurementFiles().pnFileSaveClick(); });
    menuHooks.showError = [this](const std::string& text) { core::FehlerMeldung(*this, text); };
    // Setup opens on the general page. openSetup ignores the request without a station or while
    // measuring.
    menuHooks.setup = [this] { openSetup(false); };
    m_menus = buildMainMenus(*menuBar(), std::move(menuHooks));
    // The watch is started only by a postponed close. It polls every 50 ms and closes again once
    // the controls are detached or their run has ended.
    m_closeWatch.setInterval(50);
    connect(&m_closeWatch, &QTimer::timeout, this, [this] {
        // With no controls there is no run left to wait for, so that counts as ended too.
        if (m_controls == nullptr || m_controls->shutdown().runEnded()) {
            m_closeWatch.stop();
            close();
        }
    });
    setWindowTitle(QStringLiteral("z5Analyzer"));

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    // setStatusPanel writes to panel 3 of this upper bar for the electric and FFT pages' status
    // texts.
    m_upperBar = new StatusBarWidget(5, central);
    m_upperBar->setObjectName(QStringLiteral("StatusBar1"));
    column->addWidget(m_upperBar);
    // Build order is column order: upper bar, run panel, chart keys, mode tabs, lower bar.
    // buildModeTabs adds itself through parent->layout(), which is `column`.
    buildRunPanel(central, column);
    buildChartKeys(central, column);
    buildModeTabs(central);
    // showInfoLine writes its text to panel 0 of this lower bar.
    m_lowerBar = new StatusBarWidget(1, central);
    m_lowerBar->setObjectName(QStringLiteral("StatusBar2"));
    column->addWidget(m_lowerBar);
    setCentralWidget(central);

    // Position and size come from the ini data; storeState writes the current ones back.
    const core::tinidata& ini = m_instrument.inidata;
    move(ini.main_left, ini.main_top);
    resize(ini.iMainScreenWidth, ini.iMainScreenHeigth);

    // Captions are translated only after every widget and menu exists, so each tagged control is
    // reached.
    translateCaptions(this, m_instrument.texts);
    // The window sees its keys before its focused control does (Ctrl+digit, typed frequencies,
    // ESC); the filter passes on the keys of other windows.
    qApp->installEventFilter(this);
}

// Null detaches the controls and cancels a pending close watch. Otherwise the mode selection takes
// the interface's sample rate before the start mode is chosen, and the channel label and interface
// settings are shown afterwards.
void MainWindow::attachControls(RunControls* controls) {
    m_controls = controls;
    if (controls == nullptr) {
        m_closeWatch.stop();
        return;
    }
    core::ModeSelection& modes = controls->modeSelection();
    // Clears the run driver's info string in black before the start mode is shown.
    controls->runDriver().ShowInfoString({}, core::InfoColour::Black);
    modes.followSampleRate(m_audio.sampleRate());
    selectStartMode();
    modes.ViewAutoChannelLabel(m_instrument.inidata.boAutoIncChannel);
    modes.ShowAudioInterfaceSettings();
}

// The language pass overwrites captions built from translated parts. Reselecting the start mode
// and the auto channel label rebuilds them; nothing happens until controls are attached.
void MainWindow::languageApplied() {
    if (m_controls == nullptr) {
        return;
    }
    selectStartMode();
    m_controls->modeSelection().ViewAutoChannelLabel(m_instrument.inidata.boAutoIncChannel);
}

// Rates of zero or below are ignored. A valid rate is stored in the active interface settings even
// without controls, and only reaches the mode selection once controls are attached.
void MainWindow::setInterfaceSampleRate(int sampleRate) {
    if (sampleRate <= 0) {
        return;
    }
    m_instrument.inidata.ActiveAudioInterface.iSamplerate = sampleRate;
    if (m_controls != nullptr) {
        m_controls->modeSelection().followSampleRate(sampleRate);
        m_controls->modeSelection().ShowAudioInterfaceSettings();
    }
}

void MainWindow::setTestTonePlayer(TestTone::Player player) {
    // Replaces any earlier test tone. Passing Start's present enabled state again, now with true
    // for the tone, brings the test tone key in line with Start.
    m_tone = std::make_unique<TestTone>(m_instrument, *this, m_audio, std::move(player));
    m_runPanel->setStartEnabled(m_runPanel->isStartEnabled(), true);
}

void MainWindow::testToneClick() {
    // Without a player set through setTestTonePlayer, the test tone key does nothing.
    if (m_tone != nullptr) {
        m_tone->play();
    }
}

MainWindow::~MainWindow() {
    // The filter is removed first, so no key event reaches a half-destroyed window.
    qApp->removeEventFilter(this);
    // Each setBusyCursor(true) pushed one override cursor onto Qt's stack; this pops every one
    // still counted.
    while (m_busyCursorDepth > 0) {
        setBusyCursor(false);
    }
}

// Each page carries its mode's tab tag as property "tag", which modeTabShown, fftPageModeChosen
// and chooseImpedancePageCurve read, and which the language pass uses to translate the tab. A page
// whose mode has no panel holds only the stretch.
void MainWindow::buildModeTabs(QWidget* parent) {
    struct Page {
        const char* objectName;
        int mode;
    };
    // Page order as the mode selection expects it.
    constexpr std::array<Page, 9> kPages = {{{"tspAA", core::kModeAMPLA},
                                             {"tsAE", core::kModeAMPLE},
                                             {"tsZ", core::kModeZ},
                                             {"tsFFT", core::kModeFFT},
                                             {"tsTS", core::kModeTHS},
                                             {"tsExtern", core::kModeEXTERN},
                                             {"tsIS", core::kModeIS},
                                             {"tsPHIA", core::kModePHIA},
                                             {"tsRLC", core::kModeRLC}}};
    // Together with the Q_ASSERT below, this keeps the page list in the length and order of
    // core::kModeTabOrder. selectStartMode maps a mode to a tab index through that array.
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
    // Requires `parent` to carry a QVBoxLayout already. Stretch 1 gives the tabs the column's
    // spare height.
    static_cast<QVBoxLayout*>(parent->layout())->addWidget(m_modeTabs, 1);
    // Every change of the current tab runs modeTabShown, unless the tab widget's signals are
    // blocked as in selectStartMode.
    connect(m_modeTabs, &QTabWidget::currentChanged, this,
            [this](int index) { modeTabShown(index); });
}

// Only the panels the window calls later are kept in members. Electric, impulse and acoustic-phase
// panels live on their pages only, and RLC falls to default with no panel.
QWidget* MainWindow::buildParameterPanel(int mode, QWidget* page) {
    switch (mode) {
    case core::kModeAMPLA:
        m_acousticPanel = new AcousticPanel(m_instrument, page);
        return m_acousticPanel;
    case core::kModeAMPLE:
        // The electric panel's status text goes to panel 3 of the upper bar.
        return new ElectricPanel(
            m_instrument,
            [this](const std::string& text) { setStatusPanel(core::StatusBar::Upper, 3, text); },
            page);
    case core::kModeZ:
        // The impedance panel reports its curve choice (true for phase) and the group delay key.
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
        // FFT hooks in order: mode choice, clear peaks, hide the next channel, distortion curves,
        // clear the distortion slot, and status text to upper panel 3.
        m_fftPanel = new FftPanel(
            m_instrument,
            {[this](bool) { fftPageModeChosen(); }, [this] { clearPeakChart(); },
             [this] {
                 // Hides the channel after the current one in the chart, then redraws it.
                 m_chart.setChannelVisible(core::nextChannel(m_instrument.mode.lspindex), false);
                 m_chart.redraw();
             },
             [this] {
                 // Distortion curves are shown only with a station attached and no measurement
                 // running.
                 if (m_station != nullptr && !m_instrument.messenbusy) {
                     m_station->showDistortionCurves();
                 }
             },
             [this] {
                 // False while measuring or when clearing the distortion slot does not go ahead;
                 // after a clear, the slot is shown only in THD mode.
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
    case core::kModeIS:
        // Every impulse action goes through stationAction, so each runs on the current channel and
        // only when idle.
        return new ImpulsePanel(m_instrument,
                                {[this] { stationAction(&StationActions::showImpulse); },
                                 [this] { stationAction(&StationActions::stepResponse); },
                                 [this] { stationAction(&StationActions::energyTimeCurve); },
                                 [this] { stationAction(&StationActions::exportGatedResponse); },
                                 [this] { stationAction(&StationActions::exportImpulseWav); },
                                 [this] { stationAction(&StationActions::importImpulseWav); }},
                                page);
    case core::kModePHIA:
        return new AcousticPhasePanel(
            m_instrument, {[this] { stationAction(&StationActions::measureGroupDelay); }}, page);
    case core::kModeTHS:
        m_thsPanel = new ThsPanel(
            m_instrument,
            [this](const std::string& text) { showInfoLine(text, core::InfoColour::Black); }, page);
        return m_thsPanel;
    default:
        return nullptr;
    }
}

// m_acousticPanel is built in the constructor, so it exists when this is called.
void MainWindow::attachFrequencyResponse(procedures::FrequencyResponse* procedures) {
    m_acousticPanel->attach(procedures);
}

// m_thsPanel is likewise created by buildModeTabs in the constructor.
void MainWindow::attachThieleSmall(procedures::ThieleSmallRun* run) {
    m_thsPanel->attach(run);
}

// Calibrate and Import stay disabled until a non-null station arrives. Detaching sets m_station to
// null, which stops stationAction and openSetup, but leaves both entries bound.
void MainWindow::attachStation(StationActions* station) {
    m_station = station;
    if (station != nullptr) {
        bindAction(*m_menus.calibrate, [station] { station->calibrate(); });
        bindAction(*m_menus.importMic, [station] { station->importMicCorrection(); });
    }
}

// Acts only while the FFT page is current; re-running modeTabShown there turns the panel's new
// spectrum or THD choice into a mode click.
void MainWindow::fftPageModeChosen() {
    QWidget* page = m_modeTabs->currentWidget();
    if (page != nullptr && page->property("tag").toInt() == core::modeTabTag(core::kModeFFT)) {
        modeTabShown(m_modeTabs->currentIndex()); // it reads the page's choice
    }
}

// The peaks are cleared in any mode once controls exist. The amplitude slot is redrawn only in
// idle FFT mode with the peak view on.
void MainWindow::clearPeakChart() {
    if (m_controls == nullptr) {
        return;
    }
    m_controls->runDriver().FFT_ClearPeakMessung();
    if (m_instrument.currentMode() == core::kModeFFT && m_instrument.inidata.boFFTViewPeak &&
        !m_instrument.messenbusy) {
        m_chart.showSlot(core::kSlotAmplitude);
    }
}

// Only on the impedance page with controls attached. Phase clicks the electric phase mode
// directly; impedance re-runs modeTabShown, which reads the panel's choice again.
void MainWindow::chooseImpedancePageCurve(bool phase) {
    QWidget* page = m_modeTabs->currentWidget();
    if (m_controls == nullptr || page == nullptr ||
        page->property("tag").toInt() != core::modeTabTag(core::kModeZ)) {
        return;
    }
    if (phase) {
        // The electric phase has no tab of its own, so its tag is built from the tab tag offset
        // and the mode.
        m_controls->modeSelection().m1Click(core::kModeTabTagOffset + core::kModePHIE,
                                            kElectricPhaseCaption.toStdString());
    } else {
        modeTabShown(m_modeTabs->currentIndex());
    }
}

void MainWindow::groupDelayClick() {
    stationAction(&StationActions::measureGroupDelay);
}

// Each station action gets the current channel (mode.lspindex). It is skipped without station or
// controls, while measuring and while a run is starting.
void MainWindow::stationAction(void (StationActions::*action)(int channel)) {
    if (m_station == nullptr || m_controls == nullptr || m_instrument.messenbusy ||
        m_controls->runDriver().isStarting()) {
        return;
    }
    (m_station->*action)(m_instrument.mode.lspindex);
}

void MainWindow::storeState() {
    core::PanelState& panel = m_instrument.panel;
    // The user's own range, not the one the acoustic mode forces.
    const bool forced = m_instrument.currentMode() == core::kModeAMPLA;
    // In acoustic mode the fields show the forced range, so the mode selection's kept values are
    // stored instead. With fminMerker "20", panel.fmin becomes "20" whatever the field shows; an
    // empty kept value, or any other mode, stores the field's text.
    const std::string fminKept =
        m_controls != nullptr ? m_controls->modeSelection().fminMerker() : std::string();
    const std::string fmaxKept =
        m_controls != nullptr ? m_controls->modeSelection().fmaxMerker() : std::string();
    panel.fmin = forced && !fminKept.empty() ? fminKept : fminText();
    panel.fmax = forced && !fmaxKept.empty() ? fmaxKept : fmaxText();
    panel.autoRepeat = isAutoChecked();
    core::tinidata& ini = m_instrument.inidata;
    // Geometry goes back to the ini data that the constructor reads it from.
    ini.main_left = x();
    ini.main_top = y();
    ini.iMainScreenWidth = width();
    ini.iMainScreenHeigth = height();
}

// Turns the shown tab into a mode click. The impedance page yields the electric phase and the FFT
// page THD when their panels say so; any other page clicks its own tag with its tab text.
// selectNoise runs first on every change.
void MainWindow::modeTabShown(int index) {
    QWidget* page = m_modeTabs->widget(index);
    if (page == nullptr || m_controls == nullptr) {
        return;
    }
    core::ModeSelection& modes = m_controls->modeSelection();
    m_acousticPanel->selectNoise();
    const int tag = page->property("tag").toInt();
    if (tag == core::modeTabTag(core::kModeZ) && m_impedancePanel->phaseChosen()) {
        modes.m1Click(core::kModeTabTagOffset + core::kModePHIE,
                      kElectricPhaseCaption.toStdString());
    } else if (tag == core::modeTabTag(core::kModeFFT) && m_fftPanel->thdChosen()) {
        modes.m1Click(core::kModeTabTagOffset + core::kModeTHD, kDistortionCaption.toStdString());
    } else {
        modes.m1Click(tag, m_modeTabs->tabText(index).toStdString());
    }
    if (tag == core::modeTabTag(core::kModeFFT)) {
        m_fftPanel->refresh(); // the page's own connection text
    }
}

void MainWindow::selectStartMode() {
    // The stored start mode picks the first tab shown; a mode without a tab starts as the
    // acoustic one.
    if (m_controls == nullptr) {
        return;
    }
    core::ModeSelection& modes = m_controls->modeSelection();
    // The starting flag spans the whole selection, including modeTabShown, and is cleared only
    // after it.
    modes.setStarting(true);
    // The electric phase is measured on the impedance page.
    const bool phase = m_instrument.inidata.modeindex == core::kModePHIE;
    m_impedancePanel->choosePhase(phase);
    // Distortion against frequency is measured on the FFT page.
    const bool distortion = m_instrument.inidata.modeindex == core::kModeTHD;
    m_fftPanel->chooseThd(distortion);
    // Example: a stored kModePHIE opens the impedance page with phase chosen, and kModeTHD the FFT
    // page with THD chosen. Any other mode goes through resolveStartMode, and a result not found
    // in kModeTabOrder gives tab 0.
    const int startMode = phase        ? core::kModeZ
                          : distortion ? core::kModeFFT
                                       : modes.resolveStartMode();
    const auto* it = std::find(core::kModeTabOrder.begin(), core::kModeTabOrder.end(), startMode);
    const int index =
        it == core::kModeTabOrder.end() ? 0 : static_cast<int>(it - core::kModeTabOrder.begin());
    {
        // Signals are blocked so that modeTabShown runs exactly once below, even when the index
        // was already current and no currentChanged would come.
        const QSignalBlocker blocker(m_modeTabs);
        m_modeTabs->setCurrentIndex(index);
    }
    modeTabShown(index);
    modes.setStarting(false);
}

void MainWindow::buildRunPanel(QWidget* parent, QVBoxLayout* column) {
    // Hooks that go to the run controls do nothing until controls are attached. Start, bench and
    // test tone are handled by the window itself.
    RunPanelWidget::Actions actions;
    actions.start = [this] { messenClick(); };
    actions.chooseChannel = onControls(m_controls, [](RunControls& controls, int channel) {
        controls.runDriver().k1Click(channel);
    });
    actions.channelLabelClicked = onControls(
        m_controls, [](RunControls& controls) { controls.modeSelection().lbxyChannelClick(); });
    actions.stepPressed = onControls(m_controls, [](RunControls& controls, core::StepButton which) {
        controls.modeSelection().stepPressed(which);
    });
    actions.stepReleased = onControls(
        m_controls, [](RunControls& controls) { controls.modeSelection().stepReleased(); });
    actions.beginEntry =
        onControls(m_controls, [](RunControls& controls, core::FrequencyInput which) {
            controls.modeSelection().beginEntry(which);
        });
    actions.bench = [this] {
        // The bench's converter is the audio interface: not while it plays.
        if (!m_instrument.messenbusy) {
            emit benchRequested();
        }
    };
    actions.testTone = [this] { testToneClick(); };
    m_runPanel = new RunPanelWidget(m_instrument, std::move(actions), parent);
    column->addWidget(m_runPanel);
}

// Ties the chart window's view buttons back to the chart keys and marks view 1 pressed at once. A
// null transfer disables the Chart entry again.
void MainWindow::attachChart(charts::ChartTransfer* transfer) {
    m_chartTransfer = transfer;
    if (transfer != nullptr) {
        transfer->setViewButtonHook([this](int slot) { m_chartKeys->showViewPressed(slot); });
        m_chartKeys->showViewPressed(1);
        bindAction(*m_menus.chart, [transfer] { transfer->bringUp(); });
    } else {
        bindAction(*m_menus.chart, {});
    }
}

void MainWindow::buildChartKeys(QWidget* parent, QVBoxLayout* column) {
    ChartKeysWidget::Actions actions;
    // Without a chart window, a view key only shows itself pressed.
    actions.showView = [this](int slot) {
        if (m_chartTransfer != nullptr) {
            m_chartTransfer->showView(slot);
        } else {
            m_chartKeys->showViewPressed(slot);
        }
    };
    actions.clearAll = [this] {
        // Clearing everything is ignored without a chart window or while measuring.
        if (m_chartTransfer != nullptr && !m_instrument.messenbusy) {
            core::cleardata(m_instrument, *this, *m_chartTransfer,
                            m_instrument.inidata.MessagesConfirmXYOverwriting, 0);
        }
    };
    actions.open = onControls(
        m_controls, [](RunControls& controls) { controls.measurementFiles().pnFileOPenClick(); });
    actions.save = onControls(
        m_controls, [](RunControls& controls) { controls.measurementFiles().pnFileSaveClick(); });
    // Returns whether the memories are armed for storing after the click, so the key widget can
    // show it; false without controls.
    actions.presetClicked = [this](int key) {
        if (m_controls == nullptr) {
            return false;
        }
        m_controls->frequencyMemories().click(key);
        return m_controls->frequencyMemories().isStoreArmed();
    };
    actions.presetRightClicked = onControls(m_controls, [](RunControls& controls, int key) {
        controls.frequencyMemories().rightClick(key);
    });
    actions.storeArmed = onControls(m_controls, [](RunControls& controls, bool armed) {
        controls.frequencyMemories().setStoreArmed(armed);
    });
    m_chartKeys = new ChartKeysWidget(m_instrument, std::move(actions), parent);
    column->addWidget(m_chartKeys);
}

void MainWindow::messenClick() {
    if (m_controls != nullptr) {
        m_controls->runDriver().MessTaste();
    }
}

// A measurement in progress pumps events from inside the run; the window closes only once the
// run has returned, so nothing it uses goes away under it.
void MainWindow::closeEvent(QCloseEvent* event) {
    using Decision = core::Shutdown::Decision;
    // Without controls the window closes at once; headless runs use the quiet decision and other
    // runs the user's. WaitForRun refuses the close and starts the watch, which calls close()
    // again later; any other refusal only ignores the event.
    const Decision decision = m_controls == nullptr ? Decision::Close
                              : m_headless          ? m_controls->shutdown().quietClose()
                                                    : m_controls->shutdown().userClose();
    if (decision != Decision::Close) {
        if (decision == Decision::WaitForRun) {
            m_closeWatch.start();
        }
        event->ignore();
        return;
    }
    // On a real close the watch stops, and closed() is emitted after Qt's own handling.
    m_closeWatch.stop();
    QMainWindow::closeEvent(event);
    emit closed();
}

void MainWindow::requestQuietClose() {
    // No one answers now: open boxes and dialogs (the setup dialog among them) close with
    // their most cautious answer, and the close goes on once they have returned.
    for (int open = 0; open < kMaxModalDepth; ++open) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == this) {
            break;
        }
        modal->close();
    }
    // Without controls nothing can be running, so the window closes straight away.
    if (m_controls == nullptr) {
        close();
        return;
    }
    // A decision other than Close or WaitForRun leaves the window open and starts no watch.
    const auto decision = m_controls->shutdown().quietClose();
    if (decision == core::Shutdown::Decision::Close) {
        close();
    } else if (decision == core::Shutdown::Decision::WaitForRun) {
        m_closeWatch.start();
    }
}

core::DlgButton MainWindow::message(core::MsgDlgType kind, const std::string& text,
                                    core::DlgButtons buttons) {
    // In headless mode askUser receives the flag, so it can answer without showing a box.
    return askUser(kind, text, buttons, m_instrument.texts, this, m_headless);
}

void MainWindow::showInfoLine(const std::string& text, core::InfoColour colour) {
    // Black and Red get white text, Yellow gets black text; both bars take the colours, but only
    // lower panel 0 takes the text.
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
    // A delay of zero or less only handles the events already pending once.
    if (ms <= 0) {
        processEvents();
        return;
    }
    // A nested event loop keeps input, timers and repaints going during the wait, so other
    // handlers can run inside this call.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void MainWindow::setBusyCursor(bool busy) {
    // Pushes and pops are counted so they stay matched: a release at depth 0 does nothing, and the
    // destructor pops what remains.
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_busyCursorDepth;
    } else if (m_busyCursorDepth > 0) {
        QApplication::restoreOverrideCursor();
        --m_busyCursorDepth;
    }
}

void MainWindow::beep() {
    // Headless runs stay silent.
    if (!m_headless) {
        QApplication::beep();
    }
}

void MainWindow::setProgress(int) {
    // No progress gauge on the panel yet; the procedures that report progress bring it.
}

bool MainWindow::isStartDown() const {
    return m_runPanel->isStartDown();
}
void MainWindow::setStartDown(bool down) {
    m_runPanel->setStartDown(down);
}
void MainWindow::setStartEnabled(bool enabled) {
    // The test tone plays through the same interface: usable exactly when Start is.
    m_runPanel->setStartEnabled(enabled, m_tone != nullptr);
    // The FFT panel is told a run is on whenever Start is disabled.
    m_fftPanel->setRunning(!enabled);
}
bool MainWindow::isAutoChecked() const {
    return m_runPanel->isAutoChecked();
}
void MainWindow::setAutoChecked(bool checked) {
    m_runPanel->setAutoChecked(checked);
}
std::string MainWindow::fminText() const {
    return m_runPanel->fminText();
}
void MainWindow::setFminText(const std::string& text) {
    m_runPanel->setFminText(text);
}
std::string MainWindow::fmaxText() const {
    return m_runPanel->fmaxText();
}
void MainWindow::setFmaxText(const std::string& text) {
    m_runPanel->setFmaxText(text);
}
void MainWindow::pressChannelKey(int channel) {
    m_runPanel->pressChannelKey(channel);
}
void MainWindow::setLevelIndicatorsGrey() {
    m_runPanel->setLevelIndicatorsGrey();
}
void MainWindow::showLevelAlarm(bool over) {
    m_runPanel->showLevelAlarm(over);
}

bool MainWindow::isSignalCheckDown() const {
    // The signal check and its gauge live on the acoustic panel; the external panel only shows a
    // signal colour.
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
    m_runPanel->showNumericValue(value, unit);
}

void MainWindow::openSetupOnAudioPage() {
    // Only raises a flag; nothing opens here.
    m_setupRequested = true;
}

bool MainWindow::takeSetupRequest() {
    // Returns the flag once and clears it, so a second call without a new request returns false.
    return std::exchange(m_setupRequested, false);
}

void MainWindow::openSetup(bool audioPage) {
    // Ignored without a station or while measuring.
    if (m_station != nullptr && !m_instrument.messenbusy) {
        m_station->openSetup(audioPage);
    }
}

void MainWindow::setupClosed() {
    // After setup the mode selection follows the sample rate again and Start follows whether a
    // sound card exists. The info line then shows the first that applies: the missing interface
    // (its reason, or a default text), a missing calibration (calflag above 1 and not 254), or the
    // mode text.
    const core::Instrument& in = m_instrument;
    if (m_controls != nullptr) {
        m_controls->modeSelection().followSampleRate(m_audio.sampleRate());
        m_controls->modeSelection().ShowAudioInterfaceSettings();
    }
    setStartEnabled(!in.fehler.no_soundkarte);
    if (in.fehler.no_soundkarte) {
        showInfoLine(in.fehler.soundkarteReason.empty() ? "No audio interface found!"
                                                        : in.fehler.soundkarteReason,
                     core::InfoColour::Red);
    } else if (in.inidata.calflag > 1 && in.inidata.calflag != 254) {
        showInfoLine(in.texts.translate("Software not calibrated!", 190), core::InfoColour::Yellow);
    } else {
        showInfoLine(in.mode.txt, core::InfoColour::Black);
    }
}

void MainWindow::showModeTab(int index) {
    // Signals are not blocked, so a changed index runs modeTabShown; an unchanged one runs
    // nothing.
    m_modeTabs->setCurrentIndex(index);
}

void MainWindow::setFrequencyInputs(bool lowerEnabled, bool upperEnabled, bool visible) {
    m_runPanel->setFrequencyInputs(lowerEnabled, upperEnabled, visible);
}

void MainWindow::setFrequencyDisplayLook(core::FrequencyInput which, core::DisplayLook look) {
    m_runPanel->setFrequencyDisplayLook(which, look);
}

// The frequency-window keys F1..F6 arrive with the chart's frequency memories.
void MainWindow::setFrequencyPresetsEnabled(bool enabled) {
    m_chartKeys->setPresetsEnabled(enabled);
}

void MainWindow::setStatusPanel(core::StatusBar bar, int panel, const std::string& text) {
    (bar == core::StatusBar::Upper ? m_upperBar : m_lowerBar)->setPanelText(panel, qs(text));
}

void MainWindow::setChannelLabel(const std::string& text) {
    m_runPanel->setChannelLabel(text);
}

// The status timer arrives with the application shell's start-up.
// The refresh keeps running while a frequency is typed: it touches nothing the entry uses,
// and an entry the user walks away from would otherwise stop it for good.
void MainWindow::setStatusTimerRunning(bool) {}

bool MainWindow::isModalDialogOpen() const {
    // Also true when the active modal widget is not one this window opened.
    return QApplication::activeModalWidget() != nullptr;
}

void MainWindow::setSignalCheckEnabled(bool enabled) {
    // Found by object name among the window's children; when absent nothing happens.
    if (auto* check = findChild<QAbstractButton*>(QStringLiteral("sbamplacheck"))) {
        check->setEnabled(enabled);
    }
}

void MainWindow::showTitle(const std::string& title) {
    setWindowTitle(qs(title));
}

void MainWindow::setPresetKey(int key, const std::string& caption, const std::string& hint,
                              bool active) {
    m_chartKeys->setPresetKey(key, caption, hint, active);
}

void MainWindow::setChannelKeyActive(int channel, bool active) {
    m_runPanel->setChannelKeyActive(channel, active);
}

void MainWindow::setViewKeyActive(int slot, bool active) {
    m_chartKeys->setViewKeyActive(slot, active);
}

void MainWindow::selectMode(int mode) {
    // A mode word names its mode, whatever curve the page last measured: "Z" is the impedance,
    // not the electric phase, and "FFT" the spectrum, not the distortion.
    if (mode == core::kModeZ && m_impedancePanel != nullptr) {
        m_impedancePanel->choosePhase(false);
    } else if (mode == core::kModeFFT && m_fftPanel != nullptr) {
        m_fftPanel->chooseThd(false);
    }
    if (m_controls == nullptr) {
        return;
    }
    // When SelectMessMode leaves the tab unchanged no currentChanged arrives, so modeTabShown runs
    // here, reading the panel choices just reset.
    const int before = m_modeTabs->currentIndex();
    m_controls->modeSelection().SelectMessMode(mode);
    if (m_modeTabs->currentIndex() == before) {
        modeTabShown(before); // the tab was current already: select its mode all the same
    }
}

void MainWindow::pressStart() {
    // Start is shown pressed before the run driver gets the click, as for a click on the key.
    setStartDown(true);
    messenClick();
}

} // namespace z5::shell
