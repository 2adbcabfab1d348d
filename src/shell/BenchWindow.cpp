/*
 * Builds a three-column dialog for editing a private copy of a virtual bench setup: adapter and
 * converter, device under test, and signal path. The addNumber, addChoice and addSwitch helpers
 * each create one widget and bind it to a field of m_setup, by reference or through get/set
 * lambdas. Each edit therefore changes m_setup at once. Apply emits applied with the whole setup;
 * Close only rejects the dialog. The latency is the one field edited through the separate double
 * m_latencySamples, and it is written back as a whole number only on Apply.
 */
#include "shell/BenchWindow.h"

#include "audio/device/bench/VirtualBench.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace z5::shell {

BenchWindow::BenchWindow(audio::bench::BenchSetup setup, QWidget* parent)
    : QDialog(parent), m_setup(std::move(setup)) {
    using audio::bench::AdapterPosition;
    using audio::bench::LoadKind;
    setObjectName(QStringLiteral("BenchWindow"));
    setWindowTitle(QStringLiteral("Virtual bench"));
    auto* columns = new QHBoxLayout();

    // Returns the group box together with its form layout so each section can add rows to the
    // form, which the structured bindings below unpack.
    const auto group = [&](const QString& title) {
        auto* box = new QGroupBox(title, this);
        auto* form = new QFormLayout(box);
        return std::pair{box, form};
    };

    auto [adapterBox, adapter] = group(QStringLiteral("Adapter and converter"));
    // The item index is cast straight to AdapterPosition, so the item order must match the enum's
    // values.
    addChoice(
        adapter, QStringLiteral("Position"),
        {QStringLiteral("AE"), QStringLiteral("Z"), QStringLiteral("Acoustic")},
        [this] { return static_cast<int>(m_setup.position); },
        [this](int i) { m_setup.position = static_cast<AdapterPosition>(i); }, "benchPosition");
    addSwitch(adapter, QStringLiteral("Follow the mode"), m_setup.positionFollowsMode,
              "benchFollow");
    addNumber(adapter, QStringLiteral("Rv"), m_setup.Rv, 1, 10000, 1, QStringLiteral(" Ohm"),
              "benchRv");
    // Any bit depth other than 24 is shown as "16 bit", and picking that item writes 16.
    addChoice(
        adapter, QStringLiteral("Resolution"), {QStringLiteral("16 bit"), QStringLiteral("24 bit")},
        [this] { return m_setup.converter.bits == 24 ? 1 : 0; },
        [this](int i) { m_setup.converter.bits = i == 1 ? 24 : 16; }, "benchBits");
    // The items are listed in kBenchRates order, so item i maps to kBenchRates[i] in both the
    // getter and the setter.
    QStringList rates;
    for (int rate : audio::bench::kBenchRates) {
        rates << QString::number(rate);
    }
    addChoice(
        adapter, QStringLiteral("Sample rate (Hz)"), rates,
        [this] {
            const auto& list = audio::bench::kBenchRates;
            const auto it = std::find(list.begin(), list.end(), m_setup.converter.sampleRate);
            // A rate that is not in the list shows item 1, but the setup keeps that rate until
            // another item is picked.
            return it == list.end() ? 1 : static_cast<int>(it - list.begin());
        },
        [this](int i) { m_setup.converter.sampleRate = audio::bench::kBenchRates.at(i); },
        "benchRate");
    // latencySamples is an int, while addNumber binds a double&, so the dialog edits this member
    // instead. Apply rounds it back, for example 12.6 becomes 13.
    m_latencySamples = m_setup.converter.latencySamples;
    addNumber(adapter, QStringLiteral("Latency"), m_latencySamples, 0, 96000, 0,
              QStringLiteral(" samples"), "benchLatency");
    addNumber(adapter, QStringLiteral("Noise floor"), m_setup.converter.noiseFloorDbfs, -200, 0, 1,
              QStringLiteral(" dBFS"), "benchNoise");
    addNumber(adapter, QStringLiteral("AC coupling"), m_setup.converter.dcBlockHz, 0, 100, 1,
              QStringLiteral(" Hz"), "benchDcBlock");
    addNumber(adapter, QStringLiteral("Output full scale"), m_setup.converter.outputFullScaleVolts,
              0.01, 100, 2, QStringLiteral(" V"), "benchOutputVolts");
    addNumber(adapter, QStringLiteral("Input full scale"), m_setup.converter.inputFullScaleVolts,
              0.01, 100, 2, QStringLiteral(" V"), "benchInputVolts");
    addNumber(adapter, QStringLiteral("Roll-off"), m_setup.converter.rollOffHz, 0, 96000, 0,
              QStringLiteral(" Hz"), "benchRollOff");
    addNumber(adapter, QStringLiteral("Tilt"), m_setup.converter.tiltDbPerDecade, -6, 6, 2,
              QStringLiteral(" dB/decade"), "benchTilt");
    addSwitch(adapter, QStringLiteral("Real time"), m_setup.paced, "benchPaced");

    auto [loadBox, load] = group(QStringLiteral("Device under test"));
    addChoice(
        load, QStringLiteral("Load"),
        {QStringLiteral("R/L/C network"), QStringLiteral("Loudspeaker driver")},
        [this] { return static_cast<int>(m_setup.load.kind); },
        [this](int i) { m_setup.load.kind = static_cast<LoadKind>(i); }, "benchLoad");
    addSwitch(load, QStringLiteral("R, L, C in parallel"), m_setup.load.rlc.parallel,
              "benchParallel");
    addNumber(load, QStringLiteral("R"), m_setup.load.rlc.R, 0, 1e6, 3, QStringLiteral(" Ohm"),
              "benchR");
    addNumber(load, QStringLiteral("L"), m_setup.load.rlc.L, 0, 10, 6, QStringLiteral(" H"),
              "benchL");
    addNumber(load, QStringLiteral("C"), m_setup.load.rlc.C, 0, 1, 9, QStringLiteral(" F"),
              "benchC");
    // This reference points into m_setup, so the spin boxes below are bound to the dialog's own
    // copy.
    auto& driver = m_setup.load.driver;
    addNumber(load, QStringLiteral("Re"), driver.Re, 0.1, 100, 2, QStringLiteral(" Ohm"),
              "benchRe");
    addNumber(load, QStringLiteral("Le"), driver.Le, 0, 0.1, 6, QStringLiteral(" H"), "benchLe");
    addNumber(load, QStringLiteral("fs"), driver.fs, 1, 5000, 1, QStringLiteral(" Hz"), "benchFs");
    addNumber(load, QStringLiteral("Qms"), driver.Qms, 0.1, 100, 2, {}, "benchQms");
    addNumber(load, QStringLiteral("Qes"), driver.Qes, 0.05, 100, 3, {}, "benchQes");
    addNumber(load, QStringLiteral("Mms"), driver.Mms, 0, 1, 5, QStringLiteral(" kg"), "benchMms");
    addNumber(load, QStringLiteral("Sd"), driver.Sd, 0.0001, 1, 5, QStringLiteral(" m²"),
              "benchSd");
    addNumber(load, QStringLiteral("Added mass"), driver.addedMass, 0, 1, 4, QStringLiteral(" kg"),
              "benchMass");
    addNumber(load, QStringLiteral("Closed box"), driver.boxVolume, 0, 10, 4, QStringLiteral(" m³"),
              "benchBox");

    auto [pathBox, path] = group(QStringLiteral("Signal path"));
    addNumber(path, QStringLiteral("Two-port gain"), m_setup.twoPort.gain, 0, 1000, 3,
              QStringLiteral(" V/V"), "benchGain");
    addNumber(path, QStringLiteral("Amplifier gain"), m_setup.amplifier.gainDb, -60, 60, 1,
              QStringLiteral(" dB"), "benchAmp");
    // harmonicDb[0] holds k2 and harmonicDb[1] holds k3.
    addNumber(path, QStringLiteral("Amplifier k2"), m_setup.amplifier.harmonicDb[0], -200, 0, 1,
              QStringLiteral(" dB"), "benchK2");
    addNumber(path, QStringLiteral("Amplifier k3"), m_setup.amplifier.harmonicDb[1], -200, 0, 1,
              QStringLiteral(" dB"), "benchK3");
    addSwitch(path, QStringLiteral("Amplifier in the line path (AE)"), m_setup.amplifier.inAePath,
              "benchAmpAe");
    addNumber(path, QStringLiteral("Microphone"), m_setup.microphone.sensitivityMvPerPa, 0.01, 1000,
              2, QStringLiteral(" mV/Pa"), "benchMic");
    addNumber(path, QStringLiteral("Distance"), m_setup.microphone.distance, 0.01, 100, 2,
              QStringLiteral(" m"), "benchDistance");
    addNumber(path, QStringLiteral("Reflection path"), m_setup.microphone.reflectionPathMetres, 0,
              audio::bench::kMaxReflectionPathMetres, 2, QStringLiteral(" m"),
              "benchReflectionPath");
    addNumber(path, QStringLiteral("Reflection level"), m_setup.microphone.reflectionLevelDb,
              audio::bench::kMinReflectionLevelDb, audio::bench::kMaxReflectionLevelDb, 1,
              QStringLiteral(" dB"), "benchReflectionLevel");
    addSwitch(path, QStringLiteral("Microphone on input 1"), m_setup.microphone.onLeftInput,
              "benchMicLeft");
    addNumber(path, QStringLiteral("Microphone shelf"), m_setup.microphone.shelfHz, 1, 96000, 0,
              QStringLiteral(" Hz"), "benchMicShelf");
    addNumber(path, QStringLiteral("Shelf gain"), m_setup.microphone.shelfDb, -20, 20, 1,
              QStringLiteral(" dB"), "benchMicShelfGain");

    // The groups are added as columns from left to right in this order.
    for (QGroupBox* box : {adapterBox, loadBox, pathBox}) {
        columns->addWidget(box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Apply | QDialogButtonBox::Close, this);
    // The latency is copied back before the emit so receivers get the current value. The dialog
    // stays open, so later edits can be applied again.
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] {
        m_setup.converter.latencySamples = static_cast<int>(std::lround(m_latencySamples));
        emit applied(m_setup);
    });
    // Close emits rejected and closes the dialog without emitting applied. Edits that were not
    // applied stay in m_setup, which setup() still returns.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);
}

// The range and decimals are set before the value, so a field outside min..max, or with more
// decimals than shown, appears clamped or rounded. The field itself changes only when the box
// emits a change. Connecting after setValue keeps that first setValue from writing back. The
// lambda holds a reference to field and lives only as long as this dialog, so field must be a
// member of the dialog.
void BenchWindow::addNumber(QFormLayout* form, const QString& label, double& field, double min,
                            double max, int decimals, const QString& suffix, const char* name) {
    auto* box = new QDoubleSpinBox(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(min, max);
    box->setDecimals(decimals);
    box->setSuffix(suffix);
    box->setValue(field);
    connect(box, &QDoubleSpinBox::valueChanged, this, [&field](double value) { field = value; });
    form->addRow(label, box);
}

void BenchWindow::addChoice(QFormLayout* form, const QString& label, const QStringList& items,
                            std::function<int()> get, std::function<void(int)> set,
                            const char* name) {
    auto* box = new QComboBox(this);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    // get is called once, for the starting item, and its result is clamped to the item range.
    // After that only set is called, once for each change of selection.
    box->setCurrentIndex(std::clamp(get(), 0, static_cast<int>(items.size()) - 1));
    connect(box, &QComboBox::currentIndexChanged, this, [set](int index) { set(index); });
    form->addRow(label, box);
}

void BenchWindow::addSwitch(QFormLayout* form, const QString& label, bool& field,
                            const char* name) {
    // Works like addNumber: it shows the bound bool and writes each toggle straight into it.
    auto* box = new QCheckBox(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(field);
    connect(box, &QCheckBox::toggled, this, [&field](bool on) { field = on; });
    form->addRow(label, box);
}

} // namespace z5::shell
