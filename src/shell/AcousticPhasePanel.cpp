/*
 * Builds the settings page for the acoustic phase as one form: a slider for FFT size, a level
 * slider and a row holding the ABS, smoothing, Test and group-delay controls. Each control takes
 * its first value from the instrument's panel state or ini data. From then on it writes every
 * change straight back into that shared instrument, so there is no apply step. The group-delay
 * button only calls back into the Actions the caller passed in.
 */
#include "shell/AcousticPhasePanel.h"

#include "core/Instrument.h"
#include "core/QtText.h"
#include "shell/ImpulsePanel.h"
#include "shell/PanelWidgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <algorithm>

namespace z5::shell {

namespace {

// These bound the FFT slider's positions (8..12) and store them as given in TrackBarfftnap;
// showingText formats them with impulseFftPointsText.
constexpr int kLeastFftExponent = 8;
constexpr int kMostFftExponent = 12;
// The level slider runs from 0 to 60 dB of attenuation below full scale.
constexpr int kMostAttenuationDb = 60;
// The toggle reads and writes only this bit; the others in phia_absolut keep their values.
constexpr std::uint8_t kAbsoluteBit = 1; // of `phia_absolut`: the phase keeps the time of flight

} // namespace

AcousticPhasePanel::AcousticPhasePanel(core::Instrument& instrument, Actions actions,
                                       QWidget* parent)
    : QWidget(parent), m_instrument(instrument), m_actions(std::move(actions)) {
    // These references give only the starting values. The lambdas below write through m_instrument
    // when the controls change.
    const core::PanelState& panel = instrument.panel;
    const core::tinidata& ini = instrument.inidata;
    const core::TextTable& texts = instrument.texts;
    auto* form = new QFormLayout(this);

    auto* fft =
        slider(this, "TrackBarfftnap", kLeastFftExponent, kMostFftExponent, panel.TrackBarfftnap);
    fft->setToolTip(qs(texts.pick("FFT size", "FFT-Größe")));
    form->addRow(qs(texts.pick("FFT size", "FFT-Größe")), showingText(fft, impulseFftPointsText));
    connect(fft, &QSlider::valueChanged, this,
            [this](int position) { m_instrument.panel.TrackBarfftnap = position; });

    auto* level = slider(this, "TrackBarphiap", 0, kMostAttenuationDb, panel.TrackBarphiap);
    level->setToolTip(qs(texts.pick("Output level, dB below full scale",
                                    "Ausgangspegel, dB unter Vollaussteuerung")));
    // A larger value means more attenuation, that is a lower level, so the slider's direction is
    // flipped.
    level->setInvertedAppearance(true);
    form->addRow(qs(texts.pick("Level", "Pegel")), showingText(level, attenuationText));
    connect(level, &QSlider::valueChanged, this,
            [this](int db) { m_instrument.panel.TrackBarphiap = db; });

    auto* absolute = toggle(this, "sbabs", "ABS", (ini.phia_absolut & kAbsoluteBit) != 0);
    absolute->setToolTip(qs(texts.pick("Phase with the time of flight (else from the peak)",
                                       "Phase mit Laufzeit (sonst ab dem Maximum)")));
    auto* smoothing = new QComboBox(this);
    smoothing->setObjectName(QStringLiteral("cbPhaseSmooth"));
    smoothing->addItems({QStringLiteral("off"), QStringLiteral("3"), QStringLiteral("6"),
                         QStringLiteral("9"), QStringLiteral("12")});
    // A stored value outside 0..4 is shown as the nearest item, for example 7 shows "12".
    // phia_smooth is not changed until the user picks an item.
    smoothing->setCurrentIndex(std::clamp(ini.phia_smooth, 0, smoothing->count() - 1));
    smoothing->setToolTip(qs(texts.pick("Smoothing, 1/n octave", "Glättung, 1/n Oktave")));
    auto* test = toggle(this, "test_phia", "Test", panel.phiaTest);
    auto* groupDelay = new QPushButton(QStringLiteral("tg(ms)"), this);
    groupDelay->setObjectName(QStringLiteral("sbPhiAtg"));
    groupDelay->setToolTip(qs(texts.pick("Group delay", "Gruppenlaufzeit")));
    auto* buttons = new QHBoxLayout();
    // Builds the button row in this order: ABS, smoothing, Test, group delay. The stretch after
    // them pushes the row to the left.
    for (QWidget* w : std::initializer_list<QWidget*>{absolute, smoothing, test, groupDelay}) {
        buttons->addWidget(w);
    }
    buttons->addStretch(1);
    form->addRow(buttons);

    connect(absolute, &QToolButton::toggled, this, [this](bool on) {
        std::uint8_t& flags = m_instrument.inidata.phia_absolut;
        // Sets or clears only bit 0. For example, flags 0b110 becomes 0b111 when on, and 0b111
        // becomes 0b110 when off.
        flags = static_cast<std::uint8_t>(on ? (flags | kAbsoluteBit) : (flags & ~kAbsoluteBit));
    });
    connect(smoothing, &QComboBox::currentIndexChanged, this,
            [this](int item) { m_instrument.inidata.phia_smooth = item; });
    connect(test, &QToolButton::toggled, this,
            [this](bool on) { m_instrument.panel.phiaTest = on; });
    connect(groupDelay, &QPushButton::clicked, this, [this] {
        // groupDelay may be empty. Calling an empty std::function would throw
        // std::bad_function_call, so clicking does nothing then.
        if (m_actions.groupDelay) {
            m_actions.groupDelay();
        }
    });
}

} // namespace z5::shell
