/*
 * Builds the panel for the spectrum and the THD-versus-frequency measurements. It has two mode
 * radio buttons, a line-input selector shared by both, an FFT group and a THD group. Most controls
 * write their value straight into instrument.panel or instrument.inidata when changed. Only mode
 * changes, peak, distortion and connection events go out through the Actions callbacks. refresh
 * enables the group of the chosen mode, keeps the input selector and the connection text in step,
 * and showLevels formats the THD output level. Both run at the end of the constructor.
 */
#include "shell/FftPanel.h"

#include "core/FrequencyRules.h"
#include "core/Instrument.h"
#include "procedures/SpectrumMeasurement.h"
#include "shell/PanelWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace z5::shell {

namespace {

constexpr int kMaxAverages = 10;
constexpr int kMaxThdAttenuation = 60; // dB below the calibrated level
constexpr int kFirstHarmonicChannel = 2;
constexpr int kLastChannel = 6;

// The translated "On" or "Off", used as the caption of toggles that show their state.
QString onOff(const core::Instrument& in, bool on) {
    return QString::fromStdString(in.texts.translate(on ? "On" : "Off", 0));
}

// A caption in the user's language.
QString caption(const core::Instrument& in, const char* english, const char* german) {
    return QString::fromStdString(in.texts.pick(english, german));
}

QComboBox* choice(QWidget* parent, const char* name, const QStringList& items, int index) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    // The stored index is forced into the item range. With three items, 5 becomes 2 and -1 becomes
    // 0.
    box->setCurrentIndex(std::clamp(index, 0, static_cast<int>(items.size()) - 1));
    return box;
}

} // namespace

FftPanel::FftPanel(core::Instrument& instrument, Actions actions, QWidget* parent)
    : QWidget(parent), m_instrument(instrument), m_actions(std::move(actions)) {
    core::PanelState& panel = instrument.panel;
    core::tinidata& ini = instrument.inidata;
    auto* layout = new QVBoxLayout(this);

    auto* modes = new QHBoxLayout();
    m_spectrum = new QRadioButton(caption(m_instrument, "Spectrum", "Spektrum"), this);
    m_spectrum->setObjectName(QStringLiteral("rbFFTSpectrum"));
    m_thd = new QRadioButton(
        caption(m_instrument, "THD vs. frequency", "Klirrfaktor über Frequenz"), this);
    m_thd->setObjectName(QStringLiteral("rbTHDFrequency"));
    // The mode is set before its toggled connection exists, so construction triggers neither
    // refresh nor chooseMode here.
    m_spectrum->setChecked(true);
    modes->addWidget(m_spectrum);
    modes->addWidget(m_thd);
    modes->addStretch(1);
    // The line input both measurements take when "Line In" is down.
    modes->addWidget(new QLabel(caption(m_instrument, "Line input", "Line-Eingang"), this));
    // fftElectricInput is clamped to 0..1 for display. While "Line In" is up, refresh shows the
    // microphone side in this box instead.
    m_lineInput = choice(this, "cbFFTElektrKanal", {"Left/1", "Right/2"}, panel.fftElectricInput);
    modes->addWidget(m_lineInput);
    layout->addLayout(modes);
    // activated comes only from the user, so refresh's own setCurrentIndex never writes into
    // fftElectricInput.
    connect(m_lineInput, &QComboBox::activated, this, [this](int index) {
        m_instrument.panel.fftElectricInput = index;
        refresh();
    });
    // Only m_thd is connected. A switch of mode therefore gives one call, with `thd` as the new
    // state, even though both radio buttons toggle.
    connect(m_thd, &QRadioButton::toggled, this, [this](bool thd) {
        refresh();
        if (m_actions.chooseMode) {
            m_actions.chooseMode(thd);
        }
    });

    // The spectrum.
    auto* fft = new QGroupBox(QStringLiteral("FFT"), this);
    m_fftGroup = fft;
    fft->setObjectName(QStringLiteral("gbFFT"));
    auto* form = new QFormLayout(fft);
    auto* window =
        choice(fft, "fftfenster", {"Rectangle", "Hanning", "Hamming"}, ini.fftfensterindex);
    form->addRow(caption(m_instrument, "Window", "Fenster"), window);
    connect(window, &QComboBox::activated, this, [this](int index) {
        m_instrument.inidata.fftfensterindex = static_cast<std::uint8_t>(index);
    });

    auto* size = slider(fft, "TrackBarfft", procedures::kMinFftExponent,
                        procedures::kMaxFftExponent, panel.TrackBarfft);
    size->setToolTip(QStringLiteral("FFT size"));
    // A QSlider's value always lies in its range, so this line stores the value the slider
    // actually holds in place of an out-of-range setting.
    panel.TrackBarfft = size->value();
    auto* sizeRow = new QHBoxLayout();
    sizeRow->addWidget(size, 1);
    auto* points = new QLabel(fft);
    points->setObjectName(QStringLiteral("TrackBarfftValue"));
    sizeRow->addWidget(points);
    // The label shows the FFT length for the slider position, as fftLengthOfPosition computes it,
    // not the position itself.
    const auto showPoints = [points](int position) {
        points->setText(QString::number(procedures::fftLengthOfPosition(position)));
    };
    showPoints(size->value());
    form->addRow(caption(m_instrument, "FFT size", "FFT-Größe"), sizeRow);
    connect(size, &QSlider::valueChanged, this, [this, showPoints](int position) {
        m_instrument.panel.TrackBarfft = position;
        showPoints(position);
    });

    auto* averages = slider(fft, "fftmittel", 1, kMaxAverages, panel.fftmittel);
    averages->setToolTip(QStringLiteral("Average"));
    form->addRow(caption(m_instrument, "Average", "Mittelung"), showingValue(averages));
    connect(averages, &QSlider::valueChanged, this,
            [this](int value) { m_instrument.panel.fftmittel = value; });

    m_testTone = toggle(fft, "ffttest", "Off", panel.fftTestSignal);
    // The toggle's initial caption is replaced by the translated state. The toggled handler keeps
    // it in step afterwards.
    m_testTone->setText(onOff(m_instrument, panel.fftTestSignal));
    m_testTone->setToolTip(QStringLiteral("Test tone at the lower frequency"));
    m_testLevel = slider(fft, "tbFFTestLEvel", -50, 0, panel.tbFFTestLEvel);
    // The level slider can be used only while the test tone is on.
    m_testLevel->setEnabled(panel.fftTestSignal);
    auto* toneRow = new QHBoxLayout();
    toneRow->addWidget(m_testTone);
    toneRow->addWidget(showingValue(m_testLevel, "dB"), 1);
    form->addRow(caption(m_instrument, "Test tone", "Testton"), toneRow);
    connect(m_testTone, &QToolButton::toggled, this, [this](bool on) {
        m_instrument.panel.fftTestSignal = on;
        m_testTone->setText(onOff(m_instrument, on));
        m_testLevel->setEnabled(on);
    });
    connect(m_testLevel, &QSlider::valueChanged, this,
            [this](int value) { m_instrument.panel.tbFFTestLEvel = value; });

    auto* lineIn = toggle(fft, "fftemode", "Line In", panel.fftLineIn);
    lineIn->setToolTip(QStringLiteral("Line In measurement"));
    form->addRow(caption(m_instrument, "Input", "Eingang"), lineIn);
    connect(lineIn, &QToolButton::toggled, this, [this](bool on) {
        m_instrument.panel.fftLineIn = on;
        // refresh follows because the connection text and the input selector depend on fftLineIn
        // in spectrum mode.
        refresh();
    });

    auto* peak = toggle(fft, "sbFFTPeakViewOn", "Peak", ini.boFFTViewPeak);
    peak->setToolTip(QStringLiteral("View peak chart"));
    auto* clearPeak =
        new QPushButton(caption(m_instrument, "Clear peak chart", "Spitzenwertkurve löschen"), fft);
    clearPeak->setObjectName(QStringLiteral("sbFFTPeakClear"));
    auto* peakRow = new QHBoxLayout();
    peakRow->addWidget(peak);
    peakRow->addWidget(clearPeak);
    peakRow->addStretch(1);
    form->addRow(caption(m_instrument, "Peak hold", "Spitzenwert halten"), peakRow);
    connect(peak, &QToolButton::toggled, this, [this](bool on) {
        m_instrument.inidata.boFFTViewPeak = on;
        // Turning peak hold off also hides the peak curve. Turning it on only stores the flag.
        if (!on && m_actions.hidePeak) {
            m_actions.hidePeak();
        }
    });
    connect(clearPeak, &QPushButton::clicked, this, [this] {
        if (m_actions.clearPeak) {
            m_actions.clearPeak();
        }
    });

    auto* thdText = toggle(fft, "sbFFTViewTHD", "On", ini.fftMitTHD);
    thdText->setText(onOff(m_instrument, ini.fftMitTHD));
    thdText->setToolTip(QStringLiteral("THD text with the harmonics k2..k7"));
    form->addRow(QStringLiteral("THD"), thdText);
    connect(thdText, &QToolButton::toggled, this, [this, thdText](bool on) {
        m_instrument.inidata.fftMitTHD = on;
        thdText->setText(onOff(m_instrument, on));
    });
    layout->addWidget(fft);

    // Distortion against frequency.
    auto* thd = new QGroupBox(QStringLiteral("THD"), this);
    m_thdGroup = thd;
    thd->setObjectName(QStringLiteral("gbTHD"));
    auto* thdForm = new QFormLayout(thd);
    auto* thdLevel = slider(thd, "thdpegel", 0, kMaxThdAttenuation, panel.thdpegel);
    thdLevel->setToolTip(QStringLiteral("Output level, dB below the calibrated level"));
    // Inverted so that a higher attenuation shows toward the lower end of the slider.
    thdLevel->setInvertedAppearance(true);
    // Written back for the same reason as TrackBarfft, so that thdpegel stays within 0..60.
    panel.thdpegel = thdLevel->value();
    m_thdVolts = new QLabel(thd);
    m_thdVolts->setObjectName(QStringLiteral("stthdmV"));
    auto* levelRow = new QHBoxLayout();
    levelRow->addWidget(thdLevel, 1);
    levelRow->addWidget(m_thdVolts);
    thdForm->addRow(caption(m_instrument, "Level", "Pegel"), levelRow);
    connect(thdLevel, &QSlider::valueChanged, this, [this](int value) {
        m_instrument.panel.thdpegel = value;
        showLevels();
    });

    auto* perDecade = slider(thd, "tbTHD_PD", 3, 50, panel.tbTHD_PD);
    thdForm->addRow(caption(m_instrument, "Points Decade", "Punkte je Dekade"),
                    showingValue(perDecade));
    connect(perDecade, &QSlider::valueChanged, this,
            [this](int value) { m_instrument.panel.tbTHD_PD = value; });

    auto* hq = toggle(thd, "sbTHDHQ", "HQ", ini.bothdHq);
    hq->setToolTip(QString::fromStdString(
        m_instrument.texts.pick("HQ mode: higher accuracy", "HQ Mode: erhöhte Messgenauigkeit")));
    auto* inDb = toggle(thd, "thd_db", "dB", panel.thd_db);
    inDb->setToolTip(
        QString::fromStdString(m_instrument.texts.pick("Show in dB", "Anzeige in dB")));
    auto* single = new QCheckBox(caption(m_instrument, "Single", "Einzeln"), thd);
    single->setObjectName(QStringLiteral("thdsingle"));
    single->setChecked(panel.thdsingle);
    auto* thdLineIn = toggle(thd, "thdemode", "Line In", panel.thdLineIn);
    thdLineIn->setToolTip(QStringLiteral("Line In measurement"));
    // The second method: k2, k3 and THD from the harmonic impulse responses of one sweep.
    auto* fromSweep = new QCheckBox(caption(m_instrument, "From sweep", "Aus Sweep"), thd);
    fromSweep->setObjectName(QStringLiteral("cbThdFromSweep"));
    fromSweep->setChecked(panel.thdFromSweep);
    fromSweep->setToolTip(QString::fromStdString(m_instrument.texts.pick(
        "k2, k3 and THD from one exponential sweep instead of a stepped sine",
        "k2, k3 und THD aus einem exponentiellen Sweep statt Sinus-Schritten")));
    connect(fromSweep, &QCheckBox::toggled, this,
            [this](bool on) { m_instrument.panel.thdFromSweep = on; });
    auto* flags = new QHBoxLayout();
    flags->addWidget(hq);
    flags->addWidget(inDb);
    flags->addWidget(single);
    flags->addWidget(thdLineIn);
    flags->addWidget(fromSweep);
    flags->addStretch(1);
    thdForm->addRow(flags);
    connect(hq, &QToolButton::toggled, this,
            [this](bool on) { m_instrument.inidata.bothdHq = on; });
    connect(inDb, &QToolButton::toggled, this, [this](bool on) {
        m_instrument.panel.thd_db = on;
        if (m_actions.showDistortion) {
            m_actions.showDistortion();
        }
    });
    // clicked comes only from the user. If clearDistortion exists and returns false, the box is
    // reset under a blocker and thdsingle keeps its old value. Without that callback the new state
    // is stored directly.
    connect(single, &QCheckBox::clicked, this, [this, single](bool checked) {
        if (m_actions.clearDistortion && !m_actions.clearDistortion()) {
            const QSignalBlocker blocker(single);
            single->setChecked(!checked); // the user kept the curves
            return;
        }
        m_instrument.panel.thdsingle = checked;
    });
    connect(thdLineIn, &QToolButton::toggled, this, [this](bool on) {
        m_instrument.panel.thdLineIn = on;
        refresh();
    });

    // The items are "off", "2" … "9". Item i is stored as i + 1, so "off" gives 1 and "3" (index
    // 2) gives 3. The constructor reads the value back as stored − 1, and a stored 0 is clamped to
    // "off".
    QStringList harmonics{QStringLiteral("off")};
    for (int k = 2; k <= 9; ++k) {
        harmonics << QString::number(k);
    }
    auto* channels = new QHBoxLayout();
    for (int k = kFirstHarmonicChannel; k <= kLastChannel; ++k) {
        // thd_xykanal_kx is indexed by the channel number itself, 2..6, not from 0.
        const auto index = static_cast<std::size_t>(k);
        const QByteArray name = "cbTHDc" + QByteArray::number(k);
        auto* box = choice(thd, name.constData(), harmonics, ini.thd_xykanal_kx[index] - 1);
        box->setToolTip(QStringLiteral("Harmonic shown in channel %1").arg(k));
        channels->addWidget(box);
        connect(box, &QComboBox::activated, this, [this, index](int item) {
            m_instrument.inidata.thd_xykanal_kx[index] = static_cast<std::uint8_t>(item + 1);
        });
    }
    thdForm->addRow(caption(m_instrument, "Channels 2..6", "Kanäle 2..6"), channels);
    layout->addWidget(thd);

    // Run last because refresh needs both groups and the selector, and showLevels needs
    // m_thdVolts.
    refresh();
    showLevels();
}

bool FftPanel::thdChosen() const {
    return m_thd->isChecked();
}

void FftPanel::chooseThd(bool thd) {
    // Both radio buttons are blocked, since checking one unchecks the other. No chooseMode call
    // goes back to the caller, so refresh must be run explicitly.
    const QSignalBlocker blocker(m_thd);
    const QSignalBlocker spectrumBlocker(m_spectrum);
    (thd ? m_thd : m_spectrum)->setChecked(true);
    refresh();
}

void FftPanel::setRunning(bool running) {
    // Only the test-tone toggle is locked during a run.
    m_testTone->setEnabled(!running);
}

void FftPanel::refresh() {
    const core::Instrument& in = m_instrument;
    // Only the chosen measurement's settings apply.
    m_fftGroup->setEnabled(!thdChosen());
    m_thdGroup->setEnabled(thdChosen());
    // Whether Line In applies comes from the chosen mode's own flag: thdLineIn in THD mode,
    // fftLineIn otherwise.
    const bool lineIn = thdChosen() ? in.panel.thdLineIn : in.panel.fftLineIn;
    // On the microphone the selector shows the microphone's input and cannot be changed.
    const bool micLeft = in.inidata.boAkustikKanalLinks;
    {
        const QSignalBlocker blocker(m_lineInput);
        // The blocker keeps this display change from emitting currentIndexChanged. With Line In
        // up, fftElectricInput is shown. Otherwise index 0 is shown for a left microphone and 1
        // for a right one.
        m_lineInput->setCurrentIndex(lineIn ? in.panel.fftElectricInput : (micLeft ? 0 : 1));
    }
    m_lineInput->setEnabled(lineIn);
    if (m_actions.showConnection) {
        // The connection text is translated before it is passed on, and it follows the same three
        // cases as the selector.
        m_actions.showConnection(in.texts.translate(
            lineIn ? "d5A In/Gnd AE" : (micLeft ? "Mic In Left/1" : "Mic In Right/2"), 0));
    }
}

void FftPanel::showLevels() {
    const core::Instrument& in = m_instrument;
    // The reference the procedure plays from (full scale on an uncalibrated system).
    const std::uint16_t reference = procedures::levelDigits(0, in.inidata.wavepegel);
    // The attenuation is shown negated. For example, thdpegel 20 shows "-20 dB, " followed by
    // GetTrackmV's text for −20 dB against the reference and OUT_mv_Digit.
    m_thdVolts->setText(QStringLiteral("%1 dB, ").arg(-in.panel.thdpegel) +
                        QString::fromStdString(core::GetTrackmV(-in.panel.thdpegel, reference,
                                                                in.inidata.OUT_mv_Digit)));
}

} // namespace z5::shell
