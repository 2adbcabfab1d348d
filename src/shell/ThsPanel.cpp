/*
 * Builds the Thiele-Small page from two halves: an input form whose line edits, combo box and
 * check box write each user change straight into the instrument's panel state, and a results grid
 * whose labels refresh() fills from `thsdata` through the kResults table. "Rdc=" and "Calculate"
 * pass their clicks to the attached ThieleSmallRun, and they do nothing until attach() supplies
 * one. attach() also hooks the run's resultsChanged to refresh(), so a new evaluation redraws the
 * grid. The Sd combo switches the Sd field between an area and a cone diameter, and calculateSd()
 * turns a diameter into an area. "Copy" puts the formatted data on the clipboard and reports it on
 * the information line.
 */
#include "shell/ThsPanel.h"

#include "core/DecimalText.h"
#include "core/Instrument.h"
#include "core/NumberFormat.h"
#include "core/QtText.h"
#include "procedures/ThieleSmall.h"
#include "procedures/ThieleSmallRun.h"
#include "settings/NumberText.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace z5::shell {

namespace {

// Creates a line edit owned by `parent` that already holds the stored text, so the form opens with
// the session's values.
QLineEdit* field(QWidget* parent, const char* name, const std::string& text, const char* hint) {
    auto* edit = new QLineEdit(qs(text), parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setToolTip(QString::fromUtf8(hint));
    return edit;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption, const char* hint) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QString::fromUtf8(hint));
    return b;
}

// A result: its label's object name, caption, unit and decimals.
struct Result {
    const char* name;
    const char* caption;
    const char* unit;
    int decimals;
    // Pointer to the THSTyp member this row shows. refresh() reads it as `data.*field`, so one
    // table drives both the building of the grid and its refresh.
    float core::THSTyp::*field;
};

// Sixteen rows. The grid places eight per block of three columns (caption, value, unit), so they
// fill exactly two blocks.
constexpr Result kResults[] = {
    {"fms", "fs", "Hz", 2, &core::THSTyp::fms},   {"qms", "Qms", "", 2, &core::THSTyp::Qms},
    {"qes", "Qes", "", 2, &core::THSTyp::Qes},    {"Qts", "Qts", "", 2, &core::THSTyp::Qts},
    {"Vas", "Vas", "dm³", 1, &core::THSTyp::Vas}, {"cms", "Cms", "mm/N", 2, &core::THSTyp::Cms},
    {"mms", "Mms", "g", 2, &core::THSTyp::Mms},   {"rms", "Rms", "kg/s", 2, &core::THSTyp::Rms},
    {"bl", "BL", "T·m", 2, &core::THSTyp::BL},    {"lee", "Le", "mH", 3, &core::THSTyp::Le},
    {"spl", "SPL", "dB", 2, &core::THSTyp::SPL},  {"nref", "η0", "%", 2, &core::THSTyp::Nref},
    {"ebp", "EBP", "Hz", 1, &core::THSTyp::EBP},  {"fmc", "fc", "Hz", 2, &core::THSTyp::fmc},
    {"qec", "Qec", "", 2, &core::THSTyp::qec},    {"qmc", "Qmc", "", 2, &core::THSTyp::qmc},
};

} // namespace

ThsPanel::ThsPanel(core::Instrument& instrument, std::function<void(const std::string&)> showInfo,
                   QWidget* parent)
    : QWidget(parent), m_instrument(instrument), m_showInfo(std::move(showInfo)) {
    // The edit handlers capture this reference, so the instrument must outlive the panel's
    // widgets.
    core::PanelState& panel = instrument.panel;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);

    auto* inputs = new QGroupBox(qs(m_instrument.texts.pick("Driver", "Treiber")), this);
    auto* form = new QFormLayout(inputs);
    row->addWidget(inputs);
    m_re = field(inputs, "ree", panel.ree, "Driver DC resistance (see data sheet)");
    auto* reRow = new QHBoxLayout();
    reRow->addWidget(m_re);
    auto* estimate = button(inputs, "sbgetree", "Rdc=", "Estimate Rdc via Z measuring");
    reRow->addWidget(estimate);
    form->addRow(QStringLiteral("Re (Ohm)"), reRow);
    // textEdited fires only on typing, not on setText, so refresh() rewriting the fields never
    // writes back into the panel state.
    connect(m_re, &QLineEdit::textEdited, this,
            [&panel](const QString& text) { panel.ree = text.toStdString(); });
    connect(estimate, &QPushButton::clicked, this, [this] {
        if (m_run != nullptr) {
            m_run->sbgetreeClick();
        }
    });

    m_mass = field(inputs, "masse", panel.masse, "Measurement weight in gram");
    form->addRow(qs(m_instrument.texts.pick("Mass (g)", "Masse (g)")), m_mass);
    connect(m_mass, &QLineEdit::textEdited, this,
            [&panel](const QString& text) { panel.masse = text.toStdString(); });

    m_sdType = new QComboBox(inputs);
    m_sdType->setObjectName(QStringLiteral("mtyp"));
    m_sdType->setToolTip(QStringLiteral("Input or calculation"));
    m_sdType->addItems({QStringLiteral("Sd"), QStringLiteral("Ø Bass"), QStringLiteral("Ø Mid")});
    // The clamp keeps a stored mtyp outside 0..2 from leaving the combo with no item chosen. The
    // index is set before the connect below, so no signal fires here.
    m_sdType->setCurrentIndex(std::clamp(panel.mtyp, 0, 2));
    form->addRow(QStringLiteral(""), m_sdType);
    m_sd = field(inputs, "sdr", panel.sdr, "");
    m_sdLabel = new QLabel(inputs);
    m_sdUnit = new QLabel(inputs);
    m_sdCalculation =
        button(inputs, "sbConeSdCalc",
               m_instrument.texts.pick("Sd calculation", "Sd-Berechnung").c_str(), "");
    m_sdCalculation->setProperty("tag", 133); // its caption in the language file
    auto* sdRow = new QHBoxLayout();
    sdRow->addWidget(m_sd);
    sdRow->addWidget(m_sdUnit);
    sdRow->addWidget(m_sdCalculation);
    form->addRow(m_sdLabel, sdRow);
    connect(m_sd, &QLineEdit::textEdited, this,
            [&panel](const QString& text) { panel.sdr = text.toStdString(); });
    // currentIndexChanged also fires on a programmatic setCurrentIndex, so calculateSd() switching
    // to "Sd" also runs sdTypeChosen().
    connect(m_sdType, &QComboBox::currentIndexChanged, this,
            [this](int index) { sdTypeChosen(index); });
    connect(m_sdCalculation, &QPushButton::clicked, this, [this] { calculateSd(); });
    // The combo's initial index was set before its signal was connected, so this call sets the
    // label, the unit and the calculation button for the stored type.
    sdTypeChosen(m_sdType->currentIndex());

    m_volume = field(inputs, "editvolc1", panel.editvolc1,
                     m_instrument.texts.pick("Box volume", "Gehäusevolumen").c_str());
    form->addRow(qs(m_instrument.texts.pick("Box (dm³)", "Gehäuse (dm³)")), m_volume);
    connect(m_volume, &QLineEdit::textEdited, this,
            [&panel](const QString& text) { panel.editvolc1 = text.toStdString(); });
    m_closedBox = new QCheckBox(
        qs(m_instrument.texts.pick("Closed box (LCR mode)", "LCR Mode aktiv")), inputs);
    m_closedBox->setObjectName(QStringLiteral("lcr"));
    m_closedBox->setToolTip(QStringLiteral("Closed-box method: the second run in the box"));
    m_closedBox->setChecked(panel.lcr);
    form->addRow(m_closedBox);
    connect(m_closedBox, &QCheckBox::toggled, this, [&panel](bool on) { panel.lcr = on; });

    auto* results = new QGroupBox(qs(m_instrument.texts.pick("Results", "Ergebnisse")), this);
    auto* grid = new QGridLayout(results);
    row->addWidget(results, 1);
    int index = 0;
    for (const Result& r : kResults) {
        const int line = index % 8;
        const int column = (index / 8) * 3;
        grid->addWidget(new QLabel(QString::fromUtf8(r.caption), results), line, column);
        auto* value = new QLabel(QStringLiteral("0"), results);
        value->setObjectName(QString::fromLatin1(r.name));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(value, line, column + 1, Qt::AlignRight);
        grid->addWidget(new QLabel(QString::fromUtf8(r.unit), results), line, column + 2);
        // The object names in kResults are distinct, so each row gets its own map entry, and
        // refresh() looks the labels up by the same names.
        m_results[r.name] = value;
        ++index;
    }
    auto* actions = new QHBoxLayout();
    auto* recalculate = button(results, "calcthsdata", "Calculate", "T-S renew calculation");
    auto* copy = button(results, "sbSendTStoz5D", "Copy", "Copy T-S data to clipboard");
    actions->addWidget(recalculate);
    actions->addWidget(copy);
    actions->addStretch(1);
    // Row 8 lies just below the eight result lines and spans all six columns of the two blocks.
    grid->addLayout(actions, 8, 0, 1, 6);
    connect(recalculate, &QPushButton::clicked, this, [this] {
        if (m_run != nullptr) {
            m_run->calcthsdataClick();
        }
    });
    connect(copy, &QPushButton::clicked, this, [this] { copyToClipboard(); });
    refresh();
}

void ThsPanel::attach(procedures::ThieleSmallRun* run) {
    // Stores the run for the button handlers. A non-null run has its resultsChanged handler
    // replaced by this panel's refresh().
    m_run = run;
    if (m_run != nullptr) {
        m_run->resultsChanged = [this] { refresh(); };
    }
}

void ThsPanel::refresh() {
    const core::PanelState& panel = m_instrument.panel;
    const core::THSTyp& data = m_instrument.thsdata;
    for (const Result& r : kResults) {
        // Each value uses its row's decimals. For example, Le shows three places and Vas one.
        m_results[r.name]->setText(qs(core::formatFixedForUser(data.*(r.field), r.decimals)));
    }
    // The inputs are rewritten as well, because the run may have changed the panel state, for
    // example Re after "Rdc=".
    m_re->setText(qs(panel.ree));
    m_mass->setText(qs(panel.masse));
    m_sd->setText(qs(panel.sdr));
    m_volume->setText(qs(panel.editvolc1));
}

void ThsPanel::copyToClipboard() {
    QGuiApplication::clipboard()->setText(
        qs(procedures::thsClipboardText(m_instrument.thsdata, core::userDecimalSeparator())));
    // The information-line callback may be empty, in which case the copy happens silently.
    if (m_showInfo) {
        m_showInfo(m_instrument.texts.translate("TS data copied to clipboard", 0));
    }
}

void ThsPanel::sdTypeChosen(int index) {
    m_instrument.panel.mtyp = index;
    // Index 0 means the field holds the area Sd in cm². Indexes 1 and 2 mean it holds a bass or
    // mid cone diameter in cm, and only a diameter can be converted, hence the button is enabled
    // only then.
    const bool area = index == 0;
    m_sdLabel->setText(area ? QStringLiteral("Sd=") : QStringLiteral("Ø="));
    m_sdUnit->setText(area ? QStringLiteral("cm2") : QStringLiteral("cm"));
    m_sdCalculation->setEnabled(!area);
}

void ThsPanel::calculateSd() {
    // Reads the panel state rather than the widget. The two agree because every edit is copied
    // into `sdr` as it is typed.
    const std::optional<double> diameter = settings::readFieldNumber(m_instrument.panel.sdr, 1);
    // Leaves everything unchanged for text that is no number, for a diameter of zero or less, and
    // when the field already holds an area.
    if (!diameter || *diameter <= 0.0 || m_sdType->currentIndex() == 0) {
        return;
    }
    // The second argument is true for "Ø Bass" (index 1) and false for "Ø Mid" (index 2).
    const double sd = procedures::coneAreaFromDiameter(*diameter, m_sdType->currentIndex() == 1);
    m_instrument.panel.sdr = core::formatFixedForUser(sd, 1);
    m_sd->setText(qs(m_instrument.panel.sdr));
    // The index was 1 or 2, so this change emits currentIndexChanged. sdTypeChosen(0) then stores
    // mtyp 0, relabels the field "Sd=" in "cm2" and disables the calculation button.
    m_sdType->setCurrentIndex(0);
}

} // namespace z5::shell
