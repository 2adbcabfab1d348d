/*
 * Builds the parameter pages of the frequency-response measurements (acoustic, impedance and
 * phase, electric, external) as Qt forms. Their controls start from the session's core::Instrument
 * state and write each change straight back into instrument.panel or instrument.inidata. The
 * acoustic page reaches procedures::FrequencyResponse only after attach has given it one. The
 * impedance and electric pages hand clicks and connection texts to callbacks from their owner.
 * Outside code updates the display through setSignalCheckGauge, setSignalCheckCaption and
 * setSignalColour, and through choosePhase, which sets the curve without calling the owner's
 * callback.
 */
#include "shell/FrequencyResponsePanel.h"

#include "core/Instrument.h"
#include "core/QtText.h"
#include "procedures/ElectricResponse.h"
#include "procedures/FrequencyResponse.h"
#include "shell/PanelWidgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace z5::shell {

namespace {

// Sets the colour of a widget's text-entry background; the acoustic page uses it to mark the
// voltage field.
void paintBase(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
}

// How long the Mic. button shows "No Data" before its own caption comes back.
constexpr int kNoDataMs = 1000;

} // namespace

// Apart from the clamp below, each control is given its stored value before its signal is
// connected, so building the page runs no change handler.
AcousticPanel::AcousticPanel(core::Instrument& instrument, QWidget* parent)
    : QWidget(parent), m_instrument(instrument) {
    core::PanelState& panel = instrument.panel;
    auto* form = new QFormLayout(this);

    // Stored as 40 by default: the slider's range keeps it at 0 dB.
    panel.ampla_wavpegel = std::clamp(panel.ampla_wavpegel, -60, 0);
    m_level = slider(this, "ampla_wavpegel", -60, 0, panel.ampla_wavpegel);
    form->addRow(numberedCaption(this, "Label9", "Output", 182), showingValue(m_level, " dB"));
    // Moving the level paints the voltage field red; the field turns white again once the user
    // types in it.
    connect(m_level, &QSlider::valueChanged, this, [this](int value) {
        m_instrument.panel.ampla_wavpegel = value;
        paintBase(m_volts, Qt::red);
    });

    m_volts = new QLineEdit(qs(panel.Editvolt), this);
    m_volts->setObjectName(QStringLiteral("Editvolt"));
    form->addRow(numberedCaption(this, "Label20", "SPL(V)", 108), m_volts);
    // textEdited comes only from typing, not from setText, so refilling the field in voltageEdited
    // neither repaints it nor rewrites Editvolt.
    connect(m_volts, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_instrument.panel.Editvolt = text.toStdString();
        paintBase(m_volts, Qt::white);
    });
    // editingFinished comes on Return or when the field loses focus; only then does the text go to
    // the procedures.
    connect(m_volts, &QLineEdit::editingFinished, this, [this] { voltageEdited(); });

    m_distance = new QComboBox(this);
    m_distance->setObjectName(QStringLiteral("micabstand"));
    // Editable, so a distance not in the list can be typed; every change of the text is stored as
    // typed in micabstand.
    m_distance->setEditable(true);
    m_distance->addItems({QStringLiteral("0.1"), QStringLiteral("0.5"), QStringLiteral("1.0")});
    m_distance->setCurrentText(qs(panel.micabstand));
    form->addRow(numberedCaption(this, "Label21", "Distance (m)", 107), m_distance);
    connect(m_distance, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { m_instrument.panel.micabstand = text.toStdString(); });

    auto* points = new QGroupBox(
        qs(m_instrument.texts.pick("Points per octave (x2)", "Messpunkte je Frequenzoktave (x2)")),
        this);
    points->setObjectName(QStringLiteral("trAmplaPo"));
    m_pointsLayout = new QVBoxLayout(points);
    m_pointsPerOctave = new QButtonGroup(this);
    // The button id is the item's position in the list, so trAmplaPo stores an index, not the
    // number shown. The procedures are told afterwards, but only when attached and with the
    // handler set.
    connect(m_pointsPerOctave, &QButtonGroup::idClicked, this, [this](int item) {
        m_instrument.panel.trAmplaPo = item;
        if (m_procedures != nullptr && m_procedures->acoustic().pointsPerOctaveChanged) {
            m_procedures->acoustic().pointsPerOctaveChanged();
        }
    });
    form->addRow(points);
    // Placeholder items until attach supplies the procedures' own list.
    setPointsPerOctaveItems({"3", "10", "15", "20", "25", "30"});

    auto* buttons = new QHBoxLayout();
    m_mic = toggle(this, "amplamik", "Mic.", panel.amplamik);
    m_mic->setProperty("tag", 110);
    m_mic->setToolTip(QStringLiteral("Microphone correction"));
    connect(m_mic, &QToolButton::clicked, this, [this](bool down) { micClicked(down); });
    // Unlike the other buttons in this row, Fast lives in inidata rather than in the panel state.
    m_fast = toggle(this, "sbAmplAFast", "Fast", instrument.inidata.Ampla.boFastMeas);
    m_fast->setProperty("tag", 111);
    connect(m_fast, &QToolButton::toggled, this,
            [this](bool down) { m_instrument.inidata.Ampla.boFastMeas = down; });
    m_mute1 = toggle(this, "pnAmplaMute1L", "Mute1", panel.amplaMute1);
    m_mute1->setProperty("tag", 103);
    m_mute1->setToolTip(QStringLiteral("Mute 1/L"));
    m_mute2 = toggle(this, "pnAmplaMute2R", "Mute2", panel.amplaMute2);
    m_mute2->setProperty("tag", 101);
    m_mute2->setToolTip(QStringLiteral("Mute 2/R"));
    connect(m_mute1, &QToolButton::toggled, this,
            [this](bool down) { m_instrument.panel.amplaMute1 = down; });
    connect(m_mute2, &QToolButton::toggled, this,
            [this](bool down) { m_instrument.panel.amplaMute2 = down; });
    for (QToolButton* b : {m_mic, m_fast, m_mute1, m_mute2}) {
        buttons->addWidget(b);
    }
    form->addRow(buttons);

    m_signal = new QComboBox(this);
    m_signal->setObjectName(QStringLiteral("cbAaSignal"));
    m_signal->addItems({QStringLiteral("Noise"), QStringLiteral("MLS")});
    // Item 0 is noise and item 1 is MLS. The start comes from amplaSignalNoise, and a change
    // writes both cbAaSignal and amplaSignalNoise so the two agree.
    m_signal->setCurrentIndex(panel.amplaSignalNoise ? 0 : 1);
    connect(m_signal, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_instrument.panel.cbAaSignal = index;
        m_instrument.panel.amplaSignalNoise = index == 0;
    });

    auto* check = new QHBoxLayout();
    // Check always starts released, and checkClicked releases it again when its run ends.
    m_check = toggle(this, "sbamplacheck", "Check", false);
    m_check->setProperty("tag", 115);
    m_check->setToolTip(QStringLiteral("Check the microphone level with noise"));
    connect(m_check, &QToolButton::clicked, this, [this](bool down) { checkClicked(down); });
    m_gauge = new QProgressBar(this);
    m_gauge->setObjectName(QStringLiteral("gaAA"));
    // The gauge's scale is 0 to 32767, and setSignalCheckGauge clamps into it.
    m_gauge->setRange(0, 32767);
    m_gauge->setTextVisible(false);
    check->addWidget(m_signal);
    check->addWidget(m_check);
    check->addWidget(m_gauge, 1);
    form->addRow(check);
}

AcousticPanel::~AcousticPanel() {
    // A focused field reports "editing finished" while the children are torn down.
    m_volts->disconnect(this);
}

// Null detaches the procedures: voltage edits and the check then do nothing, and the point list
// stays as it is.
void AcousticPanel::attach(procedures::FrequencyResponse* procedures) {
    m_procedures = procedures;
    if (procedures != nullptr) {
        const auto& items = procedures->amplaSettings().items;
        setPointsPerOctaveItems(std::vector<std::string>(items.begin(), items.end()));
    }
}

// Rebuilds the radio buttons from scratch. Old ones leave the exclusive group and are deleted, new
// ones get ids 0, 1, 2… in list order, then the stored trAmplaPo is checked again. If trAmplaPo
// has no button, say 7 with six items, button() yields null and nothing is checked. setChecked
// does not emit idClicked, so a rebuild neither writes trAmplaPo nor notifies the procedures.
void AcousticPanel::setPointsPerOctaveItems(const std::vector<std::string>& items) {
    for (QAbstractButton* old : m_pointsPerOctave->buttons()) {
        m_pointsPerOctave->removeButton(old);
        delete old;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Parented to the group box that owns the layout, so the buttons appear inside it.
        auto* item = new QRadioButton(qs(items[i]), m_pointsLayout->parentWidget());
        m_pointsPerOctave->addButton(item, static_cast<int>(i));
        m_pointsLayout->addWidget(item);
    }
    if (QAbstractButton* chosen = m_pointsPerOctave->button(m_instrument.panel.trAmplaPo)) {
        chosen->setChecked(true);
    }
}

// If the index changes, currentIndexChanged writes cbAaSignal 0 and amplaSignalNoise true; if it
// is already 0, nothing is emitted.
void AcousticPanel::selectNoise() {
    m_signal->setCurrentIndex(0);
}

// Without procedures, the typed text stays as typed. With them, SetUref gets the text and the
// field is then refilled from panel.Editvolt, so it shows what is stored after that call.
void AcousticPanel::voltageEdited() {
    if (m_procedures != nullptr) {
        m_procedures->acoustic().SetUref(m_volts->text().toStdString());
        m_volts->setText(qs(m_instrument.panel.Editvolt));
    }
}

// Switching the correction on needs a non-empty first path, a mic_default.tec file in it and
// non-empty correction data 2. Otherwise the button shows "No Data" for kNoDataMs, pops back up
// and both flags are stored false. Switching off always goes through.
void AcousticPanel::micClicked(bool down) {
    core::Instrument& in = m_instrument;
    const bool fileThere =
        !in.Pfad[0].empty() &&
        QFileInfo::exists(QDir(qs(in.Pfad[0])).filePath(QStringLiteral("mic_default.tec")));
    const bool available = fileThere && !in.korrekturdata(2)->isEmpty();
    if (down && !available) {
        const QString caption = m_mic->text();
        m_mic->setText(qs(in.texts.translate("No Data", 0)));
        m_mic->setChecked(false);
        // The timer is bound to m_mic, so the caption restore is dropped if the button is
        // destroyed first.
        QTimer::singleShot(kNoDataMs, m_mic, [this, caption] { m_mic->setText(caption); });
        down = false;
    }
    in.panel.amplamik = down;
    in.inidata.Ampla.boMikKorrekturein = down;
}

// Runs the check in this call while messenbusy is held true. A press that is a release, has no
// procedures, or comes during a measurement only releases the button. setChecked does not emit
// clicked, so releasing here does not re-enter.
void AcousticPanel::checkClicked(bool down) {
    if (!down || m_procedures == nullptr || m_instrument.messenbusy) {
        m_check->setChecked(false);
        return;
    }
    m_instrument.messenbusy = true;
    int deltadb = 0;
    m_procedures->acoustic().CheckAmplaSignal(deltadb);
    m_instrument.messenbusy = false;
    m_check->setChecked(false);
}

bool AcousticPanel::isSignalCheckDown() const {
    return m_check->isChecked();
}

void AcousticPanel::releaseSignalCheck() {
    m_check->setChecked(false);
}

void AcousticPanel::setSignalCheckCaption(const std::string& caption) {
    m_check->setText(qs(caption));
}

// digits is clamped to the gauge's 0 to 32767. colour is 0x00BBGGRR: 0x0000FF00 gives green 255
// with red and blue 0.
void AcousticPanel::setSignalCheckGauge(int digits, std::uint32_t colour) {
    m_gauge->setValue(std::clamp(digits, 0, m_gauge->maximum()));
    QPalette palette = m_gauge->palette();
    palette.setColor(QPalette::Highlight,
                     QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    m_gauge->setPalette(palette);
}

// Keeps no Instrument member: the handlers capture instrument and its panel state by reference, so
// the instrument must outlive this panel.
ImpedancePanel::ImpedancePanel(core::Instrument& instrument, Actions actions, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions)) {
    core::PanelState& panel = instrument.panel;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto* curve = new QHBoxLayout();
    column->addLayout(curve);
    m_impedance = new QRadioButton(qs(instrument.texts.pick("Impedance Z", "Impedanz Z")), this);
    m_impedance->setObjectName(QStringLiteral("rbMeasureZ"));
    // Impedance starts selected, whatever was chosen before; the owner sets the stored choice
    // through choosePhase.
    m_impedance->setChecked(true);
    m_phase =
        new QRadioButton(qs(instrument.texts.pick("Electric phase", "Elektrische Phase")), this);
    m_phase->setObjectName(QStringLiteral("rbMeasurePhiE"));
    m_phase->setToolTip(QStringLiteral("Phase of input R/2 against input L/1"));
    curve->addWidget(m_impedance);
    curve->addWidget(m_phase);
    curve->addStretch(1);
    // Only m_phase's toggled is connected. The two radio buttons share a parent and exclude each
    // other, so this one signal reports both choices: true for phase, false for impedance.
    connect(m_phase, &QRadioButton::toggled, this, [this](bool phase) {
        if (m_actions.chooseCurve) {
            m_actions.chooseCurve(phase);
        }
    });

    auto* impedance = new QFormLayout();
    column->addLayout(impedance);
    auto* points = slider(this, "TrackBarnz", 30, 90, panel.TrackBarnz);
    impedance->addRow(numberedCaption(this, "Labelnz", "Points Decade", 119), showingValue(points));
    connect(points, &QSlider::valueChanged, this,
            [&panel](int value) { panel.TrackBarnz = value; });

    auto* phaseBox =
        new QGroupBox(qs(instrument.texts.pick("Electric phase", "Elektrische Phase")), this);
    phaseBox->setObjectName(QStringLiteral("gbPhiE"));
    column->addWidget(phaseBox);
    auto* phaseForm = new QFormLayout(phaseBox);
    auto* phasePoints = slider(phaseBox, "TrackBarnpe", 10, 100, panel.TrackBarnpe);
    phaseForm->addRow(numberedCaption(phaseBox, "Labelnpe", "Points Decade", 119),
                      showingValue(phasePoints));
    connect(phasePoints, &QSlider::valueChanged, this,
            [&panel](int value) { panel.TrackBarnpe = value; });

    auto* readings = new QSpinBox(phaseBox);
    readings->setObjectName(QStringLiteral("sePhaseN"));
    readings->setRange(1, 16);
    // bPhaseNCount is clamped to the spin box's 1 to 16 for display. A stored 0 shows as 1 but is
    // rewritten only when the value changes.
    readings->setValue(std::clamp<int>(instrument.inidata.bPhaseNCount, 1, 16));
    readings->setToolTip(QStringLiteral("Phase readings averaged per frequency"));
    phaseForm->addRow(new QLabel(qs(instrument.texts.pick("Readings", "Messungen")), phaseBox),
                      readings);
    connect(readings, &QSpinBox::valueChanged, this, [&instrument](int value) {
        instrument.inidata.bPhaseNCount = static_cast<std::uint8_t>(value);
    });

    // The network between the inputs: a two-pole (an impedance) or a four-pole.
    auto* network = new QHBoxLayout();
    auto* twoPole = toggle(phaseBox, "sb2phase", "2", panel.sb2phase);
    twoPole->setToolTip(QStringLiteral("Two-pole network"));
    // The two buttons start opposite each other from sb2phase, and the exclusive group keeps one
    // down. So only the two-pole button's toggled is needed: four-pole down means sb2phase false.
    auto* fourPole = toggle(phaseBox, "sb4phase", "4", !panel.sb2phase);
    fourPole->setToolTip(QStringLiteral("Four-pole network"));
    auto* poles = new QButtonGroup(phaseBox);
    poles->setExclusive(true);
    poles->addButton(twoPole);
    poles->addButton(fourPole);
    connect(twoPole, &QToolButton::toggled, this, [&panel](bool down) { panel.sb2phase = down; });
    network->addWidget(twoPole);
    network->addWidget(fourPole);
    network->addStretch(1);
    auto* delay = new QToolButton(phaseBox);
    delay->setObjectName(QStringLiteral("sbPhiEtg"));
    delay->setText(QStringLiteral("tg(ms)"));
    delay->setToolTip(QStringLiteral("Group delay of the current channel's phase curve"));
    connect(delay, &QToolButton::clicked, this, [this] {
        if (m_actions.groupDelay) {
            m_actions.groupDelay();
        }
    });
    network->addWidget(delay);
    phaseForm->addRow(new QLabel(qs(instrument.texts.pick("Network", "Netzwerk")), phaseBox),
                      network);
}

bool ImpedancePanel::phaseChosen() const {
    return m_phase->isChecked();
}

// Blocking m_phase keeps chooseCurve from being called. Checking m_impedance unchecks m_phase
// through exclusivity, and that toggled is blocked as well.
void ImpedancePanel::choosePhase(bool phase) {
    const QSignalBlocker blocker(m_phase);
    (phase ? m_phase : m_impedance)->setChecked(true);
}

ElectricPanel::ElectricPanel(core::Instrument& instrument,
                             std::function<void(const std::string&)> showConnection,
                             QWidget* parent)
    : QWidget(parent), m_instrument(instrument), m_showConnection(std::move(showConnection)) {
    core::PanelState& panel = instrument.panel;
    auto* form = new QFormLayout(this);

    auto* points = slider(this, "TrackBarnae", 10, 100, panel.TrackBarnae);
    form->addRow(numberedCaption(this, "Label26", "Points Decade", 119), showingValue(points));
    connect(points, &QSlider::valueChanged, this,
            [this](int value) { m_instrument.panel.TrackBarnae = value; });

    auto* level = slider(this, "TrackBarlae", -60, 0, panel.TrackBarlae);
    form->addRow(numberedCaption(this, "Label30", "Output level", 118), showingValue(level, " dB"));
    connect(level, &QSlider::valueChanged, this,
            [this](int value) { m_instrument.panel.TrackBarlae = value; });

    m_unit = new QComboBox(this);
    m_unit->setObjectName(QStringLiteral("cbAmpleEinheit"));
    for (std::string_view item : procedures::kAmpleUnitItems) {
        m_unit->addItem(QString::fromUtf8(item.data(), static_cast<int>(item.size())));
    }
    // The stored unit is clamped into kAmpleUnitItems, so an out-of-range value selects the first
    // or last item.
    m_unit->setCurrentIndex(std::clamp(panel.cbAmpleEinheit, 0,
                                       static_cast<int>(procedures::kAmpleUnitItems.size()) - 1));
    form->addRow(numberedCaption(this, "Label98", "Unit", 117), m_unit);
    // activated comes only from a user's choice, so applyUnitRule's setCurrentIndex does not loop
    // back into this handler.
    connect(m_unit, &QComboBox::activated, this, [this](int index) {
        m_instrument.panel.cbAmpleEinheit = index;
        applyUnitRule();
    });

    auto* twoChannel = new QCheckBox(QStringLiteral("2 channel measurement"), this);
    twoChannel->setObjectName(QStringLiteral("cbAmplEStereoMEss"));
    twoChannel->setProperty("tag", 131);
    twoChannel->setChecked(panel.cbAmplEStereoMEss);
    // Copies the stored two-channel flag into inidata at construction, so both agree before any
    // click.
    instrument.inidata.AMPLE_2chMode = panel.cbAmplEStereoMEss;
    form->addRow(twoChannel);
    connect(twoChannel, &QCheckBox::clicked, this, [this](bool checked) {
        m_instrument.panel.cbAmplEStereoMEss = checked;
        m_instrument.inidata.AMPLE_2chMode = checked;
        if (m_showConnection) {
            m_showConnection(checked ? "Out=Head,In=Line1/2" : "d5A:Out/In/Gnd AE");
        }
        applyUnitRule();
    });
}

// With two-channel measurement on, units 0, 1 and 4 are forced to 2: unit 1 becomes 2 and the
// combo box follows. With it off, any unit stays as chosen.
void ElectricPanel::applyUnitRule() {
    // Against full scale only the ratio units make sense.
    int& unit = m_instrument.panel.cbAmpleEinheit;
    if (m_instrument.panel.cbAmplEStereoMEss && (unit < 2 || unit == 4)) {
        unit = 2;
        m_unit->setCurrentIndex(unit);
    }
}

ExternalPanel::ExternalPanel(core::Instrument& instrument, QWidget* parent) : QWidget(parent) {
    auto* form = new QFormLayout(this);
    auto* input = new QComboBox(this);
    input->setObjectName(QStringLiteral("cbExternKanal"));
    input->addItems({QStringLiteral("Input 1/L"), QStringLiteral("Input 2/R")});
    // Clamped to the two inputs; a change writes index 0 or 1 back to cbExternKanal.
    input->setCurrentIndex(std::clamp(instrument.panel.cbExternKanal, 0, 1));
    form->addRow(numberedCaption(this, "Label35", "Input", 113), input);
    connect(input, &QComboBox::currentIndexChanged, this,
            [&instrument](int index) { instrument.panel.cbExternKanal = index; });
    m_signal = new QLabel(QStringLiteral("Signal"), this);
    m_signal->setObjectName(QStringLiteral("paExtern_blink"));
    m_signal->setAlignment(Qt::AlignCenter);
    // Auto-filled so the Window colour set in setSignalColour paints the label's background.
    m_signal->setAutoFillBackground(true);
    form->addRow(m_signal);
}

// Same byte order as the gauge: the low byte is red, then green, then blue.
void ExternalPanel::setSignalColour(std::uint32_t colour) {
    QPalette palette = m_signal->palette();
    palette.setColor(QPalette::Window,
                     QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    m_signal->setPalette(palette);
}

} // namespace z5::shell
