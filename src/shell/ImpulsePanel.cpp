/*
 * Builds the impulse-response parameter page: FFT size, output attenuation, log-sweep or MLS
 * method, the analysis window's ton and toff, and buttons that forward to the owner's Actions
 * callbacks. Each control starts from instrument.panel or instrument.inidata and writes its
 * changes back. The window fields are checked on each keystroke through acceptedWindowTime against
 * the other stored bound. A rejected text is replaced by the last accepted one and the field turns
 * red.
 */
#include "shell/ImpulsePanel.h"

#include "core/DecimalText.h"
#include "core/Instrument.h"
#include "core/NumberFormat.h"
#include "core/QtText.h"
#include "procedures/ImpulseMeasurement.h"
#include "shell/PanelWidgets.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace z5::shell {

namespace {

// Slider positions of the FFT size; impulseFftPointsText turns a position into the length shown.
constexpr int kLeastFftExponent = 8;
constexpr int kMostFftExponent = 12;
// The level slider counts attenuation from 0 to this value in dB; Test jumps to this end.
constexpr int kMostAttenuationDb = 60;
// MLS orders offered; the combo box index is the order minus kLeastMlsOrder.
constexpr int kLeastMlsOrder = 12;
constexpr int kMostMlsOrder = 16;
constexpr double kShortestSweepSeconds = 0.5;
constexpr double kLongestSweepSeconds = 10.0;
constexpr int kWindowDecimals = 3; // ms: a sample at 48 kHz is 0.021 ms

QString caption(const core::Instrument& in, const char* english, const char* german) {
    return qs(in.texts.pick(english, german));
}

QPushButton* button(QWidget* parent, const char* name, const QString& text,
                    const QString& hint = {}) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    return b;
}

// A window time as the user writes it: the user's separator, no trailing zeros.
QString windowTimeText(float ms) {
    // Trailing zeros are cut, then a lone separator. 2.500 becomes 2.5 and 3.000 becomes 3, with
    // either separator. The size check keeps at least one character.
    std::string text = core::formatFixedForUser(ms, kWindowDecimals);
    while (text.size() > 1 && text.back() == '0') {
        text.pop_back();
    }
    if (!text.empty() && (text.back() == '.' || text.back() == ',')) {
        text.pop_back();
    }
    return qs(text);
}

void paintBase(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
}

// Controls side by side, from the left.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets) {
    auto* line = new QHBoxLayout();
    for (QWidget* w : widgets) {
        line->addWidget(w);
    }
    line->addStretch(1);
    return line;
}

} // namespace

QString impulseFftPointsText(int position) {
    return QString::number(procedures::impulseFftLength(position));
}

// The slider holds attenuation, shown as a negative level: 20 gives "-20 dB".
QString attenuationText(int db) {
    return QStringLiteral("%1 dB").arg(-db);
}

// The value replaces ton or toff, and the other bound is the stored one. It passes when it parses,
// is finite, ton is at least 0 and toff lies after ton. With ton 1 and toff 5: toff 0.5 or 1 fails
// and 1.5 passes; ton -1 or 5 fails.
std::optional<float> acceptedWindowTime(const QString& text, bool isToff, float tonMs,
                                        float toffMs) {
    const std::optional<double> value = core::parseDecimal(text.toStdString());
    if (!value) {
        return std::nullopt;
    }
    const auto ms = static_cast<float>(*value);
    const float ton = isToff ? tonMs : ms;
    const float toff = isToff ? ms : toffMs;
    if (!std::isfinite(ms) || ton < 0.0f || toff <= ton) {
        return std::nullopt;
    }
    return ms;
}

ImpulsePanel::ImpulsePanel(core::Instrument& instrument, Actions actions, QWidget* parent)
    : QWidget(parent), m_instrument(instrument), m_actions(std::move(actions)) {
    const core::PanelState& panel = instrument.panel;
    const core::tinidata& ini = instrument.inidata;
    auto* form = new QFormLayout(this);

    // A stored length outside the slider's range shows as the length it measures with.
    auto* fft = slider(this, "TrackBarfftwassern", kLeastFftExponent, kMostFftExponent,
                       panel.TrackBarfftwassern);
    fft->setToolTip(caption(m_instrument, "FFT size", "FFT-Größe"));
    form->addRow(caption(m_instrument, "FFT size", "FFT-Größe"),
                 showingText(fft, impulseFftPointsText));
    connect(fft, &QSlider::valueChanged, this,
            [this](int position) { m_instrument.panel.TrackBarfftwassern = position; });

    m_level = slider(this, "TrackBarwasserp", 0, kMostAttenuationDb, panel.TrackBarwasserp);
    m_level->setToolTip(caption(m_instrument, "Output level, dB below full scale",
                                "Ausgangspegel, dB unter Vollaussteuerung"));
    // Inverted because the value is attenuation: a larger position means a quieter output.
    m_level->setInvertedAppearance(true);
    form->addRow(caption(m_instrument, "Level", "Pegel"), showingText(m_level, attenuationText));
    connect(m_level, &QSlider::valueChanged, this,
            [this](int db) { m_instrument.panel.TrackBarwasserp = db; });

    auto* method = new QComboBox(this);
    method->setObjectName(QStringLiteral("cbImpulseMethod"));
    method->addItems({QStringLiteral("Log sweep"), QStringLiteral("MLS")});
    method->setCurrentIndex(std::clamp(panel.isMethod, 0, 1));
    auto* seconds = new QDoubleSpinBox(this);
    seconds->setObjectName(QStringLiteral("edSweepSeconds"));
    seconds->setRange(kShortestSweepSeconds, kLongestSweepSeconds);
    seconds->setDecimals(1);
    seconds->setSingleStep(0.5);
    seconds->setSuffix(QStringLiteral(" s"));
    seconds->setValue(panel.isSweepSeconds);
    auto* order = new QComboBox(this);
    order->setObjectName(QStringLiteral("cbMLSOrder"));
    for (int n = kLeastMlsOrder; n <= kMostMlsOrder; ++n) {
        order->addItem(QString::number(n));
    }
    // MLS_Ordnung is clamped to 12 to 16 and offset: 14 selects index 2, and a stored 20 selects
    // 16. The order handler reverses this, so index 2 writes 14.
    order->setCurrentIndex(std::clamp<int>(ini.MLS_Ordnung, kLeastMlsOrder, kMostMlsOrder) -
                           kLeastMlsOrder);
    order->setToolTip(
        caption(m_instrument, "MLS order: 2^n - 1 samples", "MLS-Ordnung: 2^n - 1 Abtastwerte"));
    form->addRow(caption(m_instrument, "Method", "Verfahren"), row({method, seconds, order}));
    // Only the chosen method's setting is editable: seconds for the log sweep, order for MLS. It
    // is applied once before connecting, so the start state matches.
    const auto showMethod = [seconds, order](int item) {
        seconds->setEnabled(item == 0);
        order->setEnabled(item == 1);
    };
    showMethod(method->currentIndex());
    connect(method, &QComboBox::currentIndexChanged, this, [this, showMethod](int item) {
        m_instrument.panel.isMethod = item;
        showMethod(item);
    });
    connect(seconds, &QDoubleSpinBox::valueChanged, this,
            [this](double s) { m_instrument.panel.isSweepSeconds = s; });
    connect(order, &QComboBox::currentIndexChanged, this, [this](int item) {
        m_instrument.inidata.MLS_Ordnung = static_cast<std::uint8_t>(kLeastMlsOrder + item);
    });

    form->addRow(QStringLiteral("ton (ms)"), windowField("edton", false));
    form->addRow(QStringLiteral("toff (ms)"), windowField("edtoff", true));

    auto* step = button(this, "sbIS_Sprung", QStringLiteral("S"),
                        caption(m_instrument, "Step response", "Sprungantwort"));
    auto* etc = button(this, "sbETC", QStringLiteral("ETC"), QStringLiteral("Energy Time Curve"));
    auto* exportResponse =
        button(this, "wasserexport", QStringLiteral("Export"),
               caption(m_instrument, "Export the frequency response of the waterfall",
                       "Frequenzgang aus Wasserfalldiagramm exportieren"));
    auto* waterfall = toggle(this, "wasser", "W", panel.wasser);
    waterfall->setToolTip(caption(m_instrument, "Waterfall", "Wasserfall"));
    auto* test = toggle(this, "test_wasser", "Test", panel.isTest);
    form->addRow(row({step, etc, exportResponse, waterfall, test}));
    auto* wavExport = button(this, "sbWavExport", QStringLiteral("WAV export"));
    auto* wavImport = button(this, "sbWavImport", QStringLiteral("WAV import"));
    form->addRow(row({wavExport, wavImport}));

    // Takes a pointer to one of Actions' callbacks, so each button calls that one only, and only
    // when it is set.
    const auto forward = [this](QPushButton* b, std::function<void()> Actions::*action) {
        connect(b, &QPushButton::clicked, this, [this, action] {
            if (m_actions.*action) {
                (m_actions.*action)();
            }
        });
    };
    forward(step, &Actions::stepResponse);
    forward(etc, &Actions::energyTimeCurve);
    forward(exportResponse, &Actions::exportResponse);
    forward(wavExport, &Actions::exportWav);
    forward(wavImport, &Actions::importWav);
    // "W" down: the waterfall follows every impulse shown, this one at once.
    connect(waterfall, &QToolButton::toggled, this, [this](bool on) {
        m_instrument.panel.wasser = on;
        if (on && m_actions.showImpulse) {
            m_actions.showImpulse();
        }
    });
    connect(test, &QToolButton::toggled, this, [this](bool on) {
        m_instrument.panel.isTest = on;
        // setValue emits valueChanged, so TrackBarwasserp is stored as 60 as well.
        if (on) {
            m_level->setValue(kMostAttenuationDb); // a test starts quiet
        }
    });
}

// Builds a ton or toff field from the stored inidata time. windowTimeEdited checks each keystroke,
// and Return asks the owner to show the impulse again.
QLineEdit* ImpulsePanel::windowField(const char* name, bool isToff) {
    const core::tinidata& ini = m_instrument.inidata;
    auto* field =
        new QLineEdit(windowTimeText(isToff ? ini.siImpulsfftStop : ini.siImpulsfftStart), this);
    field->setObjectName(QString::fromLatin1(name));
    field->setToolTip(isToff
                          ? caption(m_instrument, "End of the analysis window after its start, ms",
                                    "Ende des Analysefensters nach seinem Anfang, ms")
                          : caption(m_instrument, "Lead of the analysis window before the peak, ms",
                                    "Vorlauf des Analysefensters vor dem Maximum, ms"));
    // The text last accepted: what an edit that cannot stand gives back.
    field->setProperty("accepted", field->text());
    connect(field, &QLineEdit::textEdited, this,
            [this, field, isToff](const QString& text) { windowTimeEdited(field, isToff, text); });
    connect(field, &QLineEdit::returnPressed, this, [this] {
        if (m_actions.showImpulse) {
            m_actions.showImpulse();
        }
    });
    return field;
}

// A rejected text puts back the last accepted one, so an invalid value never reaches inidata. An
// accepted one is stored in siImpulsfftStart or siImpulsfftStop and becomes the new fallback.
void ImpulsePanel::windowTimeEdited(QLineEdit* field, bool isToff, const QString& text) {
    core::tinidata& ini = m_instrument.inidata;
    const std::optional<float> ms =
        acceptedWindowTime(text, isToff, ini.siImpulsfftStart, ini.siImpulsfftStop);
    if (!ms) {
        field->setText(field->property("accepted").toString());
        paintBase(field, Qt::red);
        return;
    }
    (isToff ? ini.siImpulsfftStop : ini.siImpulsfftStart) = *ms;
    field->setProperty("accepted", text);
    paintBase(field, Qt::white);
}

} // namespace z5::shell
