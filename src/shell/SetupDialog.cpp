/*
 * Edits the instrument's settings in two panels, General and Audio Interface / Microphone, and the
 * audio panel switches between a callback-host page and a stream-device page. `prepare` snapshots
 * the audio settings, reads every field into `m_fields` and loads the current audio page. The page
 * handlers may change the stored audio settings while the user browses. `save` therefore restores
 * the snapshot before handing fields and page choices to `procedures::saveSetup`, and `done`
 * restores it whenever nothing was stored. The dialog passes itself to the handlers and to the
 * save procedure, which reach back through `ask`, `show`, `busyWait` and `storeSetup`.
 */
#include "shell/SetupDialog.h"

#include "audio/PlayRecordEngine.h"
#include "audio/device/AudioDevices.h"
#include "core/Instrument.h"
#include "core/QtText.h"
#include "shell/MessageDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QToolBox>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

namespace z5::shell {

namespace {

// These match the tab order set in `buildAudio`, host tab first, and are compared with
// `m_fields.page` and with `QTabWidget` indices.
constexpr int kHostPage = 0;
constexpr int kStreamPage = 1;

QLineEdit* lineEdit(const char* name, QWidget* parent, bool readOnly = false) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(readOnly);
    return edit;
}

QComboBox* choice(const char* name, const QStringList& items, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

QPushButton* button(const char* name, const QString& caption, QWidget* parent,
                    const QString& hint = {}) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    // Without this, pressing Enter in a line edit of the dialog would trigger an auto-default push
    // button such as Save.
    b->setAutoDefault(false);
    return b;
}

QStringList toList(const std::vector<std::string>& items) {
    QStringList list;
    for (const std::string& item : items) {
        list << qs(item);
    }
    return list;
}

// The box's items replaced without signals; `selected` chosen (none below 0).
void fill(QComboBox* box, const std::vector<std::string>& items, int selected) {
    // The blocker also silences `currentIndexChanged` while the items are replaced. Example:
    // `selected` 3 with two items gives index -1, so nothing is selected and a placeholder text
    // shows.
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItems(toList(items));
    box->setCurrentIndex(selected >= 0 && selected < box->count() ? selected : -1);
}

} // namespace

// `m_handlers` is given `m_selection`, so the selection has to be fully constructed before the
// handlers are.
SetupDialog::SetupDialog(core::Instrument& instrument, Ports ports, bool headless, QWidget* parent)
    : QDialog(parent), m_instrument(instrument), m_ports(std::move(ports)), m_headless(headless),
      m_selection(m_ports.devices.exclusive(), m_ports.devices.host()),
      m_handlers(m_selection, m_ports.engine, m_ports.mixer, instrument.inidata, *this) {
    setObjectName(QStringLiteral("setup"));
    setWindowTitle(QStringLiteral("System Setup"));
    // Lets the device selection produce translated texts through the instrument's text table.
    m_selection.setTexts([&instrument](const std::string& english, int number) {
        return instrument.texts.translate(english, number);
    });
    auto* column = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("SETUP"), this);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    bar->addWidget(caption);
    bar->addStretch(1);
    QPushButton* saveButton = button("sbSave", QStringLiteral("&Save + Close"), this);
    QPushButton* cancelButton = button("sbCancel", QStringLiteral("&Cancel"), this);
    bar->addWidget(saveButton);
    bar->addWidget(cancelButton);
    column->addLayout(bar);
    m_panels = new QToolBox(this);
    m_panels->setObjectName(QStringLiteral("CategoryPanelGroup1"));
    auto* generalScroll = new QScrollArea(m_panels);
    generalScroll->setWidgetResizable(true);
    generalScroll->setWidget(buildGeneral());
    m_panels->addItem(generalScroll, QStringLiteral("General"));
    auto* audioScroll = new QScrollArea(m_panels);
    audioScroll->setWidgetResizable(true);
    audioScroll->setWidget(buildAudio());
    m_panels->addItem(audioScroll, QStringLiteral("Audio Interface / Microphone"));
    column->addWidget(m_panels, 1);
    // Cancel only rejects; `done` then puts the audio settings back to the snapshot.
    connect(saveButton, &QPushButton::clicked, this, [this] { saveAndClose(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(700, 640);
}

SetupDialog::~SetupDialog() = default;

QWidget* SetupDialog::buildGeneral() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("cpGeneral"));
    auto* column = new QVBoxLayout(panel);

    // `pathIndex` is the slot of `m_instrument.Pfad` that a chosen folder is written to at once,
    // apart from any save.
    const auto folderRow = [&](const char* group, const char* edit, const char* chooser,
                               int pathIndex) {
        auto* box = new QGroupBox(QString::fromLatin1(group), panel);
        auto* row = new QHBoxLayout(box);
        QLineEdit* e = lineEdit(edit, box);
        QPushButton* b =
            button(chooser, QStringLiteral("..."), box, QStringLiteral("select the file path"));
        row->addWidget(e, 1);
        row->addWidget(b);
        connect(b, &QPushButton::clicked, this,
                [this, e, pathIndex] { chooseFolder(e, pathIndex); });
        column->addWidget(box);
        return e;
    };
    m_siblingFolder = folderRow("Path r5Uruzevud program", "edlaudes", "SpeedButton2", 3);
    // Read-only for typing, but its "..." button can still set the folder through `chooseFolder`.
    m_siblingFolder->setReadOnly(true);
    m_measurementFolder =
        folderRow("Default measurement file path ", "pfadmessen", "openfilepath", 1);

    auto* electric = new QGroupBox(QStringLiteral("Electrical freq. response"), panel);
    auto* electricForm = new QFormLayout(electric);
    // Both are only displayed from `m_fields`; `takeFields` never reads them back.
    m_referenceOhm = lineEdit("edZOhm", electric, true);
    m_referenceMv = lineEdit("edUmV", electric, true);
    electricForm->addRow(QStringLiteral("Z (Ohm)"), m_referenceOhm);
    electricForm->addRow(QStringLiteral("U trms 0dB (mV)"), m_referenceMv);
    column->addWidget(electric);

    auto* style = new QGroupBox(QStringLiteral("Style"), panel);
    auto* styleRow = new QHBoxLayout(style);
    m_style =
        choice("cbStyle", {QStringLiteral("Dark"), QStringLiteral("Light"), QStringLiteral("Gray")},
               style);
    styleRow->addWidget(m_style);
    // `activated` fires only on a user choice, so filling the box from `showFields` shows no
    // message; the index itself is read at save.
    connect(m_style, &QComboBox::activated, this, [this] {
        show(core::MsgDlgType::Information, 316, "Re-start needed to change the style.");
    });
    column->addWidget(style);

    auto* chart = new QGroupBox(QStringLiteral("XY Chart"), panel);
    auto* chartGrid = new QGridLayout(chart);
    chartGrid->addWidget(new QLabel(QStringLiteral("y-axis"), chart), 0, 0);
    m_yDefault = new QCheckBox(QStringLiteral("Default"), chart);
    m_yDefault->setObjectName(QStringLiteral("ystd"));
    m_yAuto = new QCheckBox(QStringLiteral("Auto"), chart);
    m_yAuto->setObjectName(QStringLiteral("yauto"));
    chartGrid->addWidget(m_yDefault, 0, 1);
    chartGrid->addWidget(m_yAuto, 0, 2);
    chartGrid->addWidget(new QLabel(QStringLiteral("x-axis"), chart), 1, 0);
    m_xAuto = new QCheckBox(QStringLiteral("Auto"), chart);
    m_xAuto->setObjectName(QStringLiteral("xauto"));
    chartGrid->addWidget(m_xAuto, 1, 1);
    auto* widths = new QGroupBox(QStringLiteral("line size"), chart);
    widths->setObjectName(QStringLiteral("Linienbreite"));
    auto* widthGrid = new QGridLayout(widths);
    m_lineWidth = new QButtonGroup(widths);
    for (int i = 0; i < procedures::kSetupLineWidths; ++i) {
        auto* radio = new QRadioButton(QString::number(i + 1), widths);
        radio->setObjectName(QStringLiteral("Linienbreite%1").arg(i + 1));
        m_lineWidth->addButton(radio, i);
        // Two rows, filled column by column: item 0 at (0,0), item 1 at (1,0), item 2 at (0,1).
        // Button ids are the 0-based item numbers, matching `lineWidthItem`.
        widthGrid->addWidget(radio, i % 2, i / 2);
    }
    chartGrid->addWidget(widths, 2, 0, 1, 3);
    // The axis choices are stored at once; "Default" and "Auto" of the y axis exclude each
    // other.
    connect(m_yDefault, &QCheckBox::clicked, this, [this](bool on) {
        m_instrument.inidata.setupdata.xy_y_std = on;
        if (on) {
            m_yAuto->setChecked(false);
            m_instrument.inidata.setupdata.xy_y_auto = false;
        }
    });
    connect(m_yAuto, &QCheckBox::clicked, this, [this](bool on) {
        m_instrument.inidata.setupdata.xy_y_auto = on;
        if (on) {
            m_yDefault->setChecked(false);
            m_instrument.inidata.setupdata.xy_y_std = false;
        }
    });
    connect(m_xAuto, &QCheckBox::clicked, this,
            [this](bool on) { m_instrument.inidata.setupdata.xy_x_auto = on; });
    column->addWidget(chart);

    auto* acoustic = new QGroupBox(QStringLiteral("Acoustical freq. response"), panel);
    auto* acousticGrid = new QGridLayout(acoustic);
    m_splReference = new QSpinBox(acoustic);
    m_splReference->setObjectName(QStringLiteral("udsplbezug"));
    m_splReference->setRange(1, 1000);
    acousticGrid->addWidget(new QLabel(QStringLiteral("dBSPL/W/m"), acoustic), 0, 0);
    acousticGrid->addWidget(m_splReference, 0, 1);
    acousticGrid->addWidget(new QLabel(QStringLiteral("Ohm"), acoustic), 0, 2);
    m_smooth = choice("cbsmoothacoustic",
                      {QStringLiteral("off"), QStringLiteral("1/3"), QStringLiteral("1/6"),
                       QStringLiteral("1/9"), QStringLiteral("1/12"), QStringLiteral("1/16"),
                       QStringLiteral("1/32")},
                      acoustic);
    m_smooth->setToolTip(QStringLiteral("Messkurve glätten"));
    m_smoothTwice = new QCheckBox(QStringLiteral("x2"), acoustic);
    m_smoothTwice->setObjectName(QStringLiteral("cbAmplaSmoothx2"));
    acousticGrid->addWidget(new QLabel(QStringLiteral("smooth acoust. freq. "), acoustic), 1, 0);
    acousticGrid->addWidget(m_smooth, 1, 1);
    acousticGrid->addWidget(m_smoothTwice, 1, 2);
    column->addWidget(acoustic);

    auto* overwrite = new QGroupBox(QStringLiteral("Confirm file overwrite"), panel);
    auto* overwriteRow = new QHBoxLayout(overwrite);
    m_confirmOverwrite = new QCheckBox(QStringLiteral("Yes"), overwrite);
    m_confirmOverwrite->setObjectName(QStringLiteral("cbConfirmOverwrite"));
    m_confirmOverwrite->setToolTip(QStringLiteral(
        "View confirmation \"Overwrite existing data?\" to each measurement if enabled"));
    overwriteRow->addWidget(m_confirmOverwrite);
    column->addWidget(overwrite);

    // An unset panel function, or one that returns null, adds nothing.
    if (m_ports.remoteAccessPanel) {
        if (QWidget* remote = m_ports.remoteAccessPanel(panel)) {
            column->addWidget(remote);
        }
    }
    column->addStretch(1);
    return panel;
}

QWidget* SetupDialog::buildHostPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsASIO"));
    auto* form = new QFormLayout(page);
    m_driver = choice("cbASIODriver", {}, page);
    m_inputPair = choice("cbASIO_In", {}, page);
    m_outputPair = choice("cbASIO_Out", {}, page);
    form->addRow(QStringLiteral("Server / driver"), m_driver);
    form->addRow(QStringLiteral("Inputs"), m_inputPair);
    form->addRow(QStringLiteral("Outputs"), m_outputPair);
    QPushButton* server = button("sbASIOControl", QStringLiteral("Server period and rate"), page);
    form->addRow(server);
    // Choosing a driver reloads the whole host page with that driver, refilling the pair boxes and
    // the property list.
    connect(m_driver, &QComboBox::activated, this,
            [this] { loadHostPage(m_driver->currentText().toStdString()); });
    connect(m_inputPair, &QComboBox::activated, this,
            [this](int index) { m_handlers.onInputPairSelected(index); });
    connect(m_outputPair, &QComboBox::activated, this,
            [this](int index) { m_handlers.onOutputPairSelected(index); });
    connect(server, &QPushButton::clicked, this, [this] { showServer(); });
    return page;
}

QWidget* SetupDialog::buildStreamPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsWindows"));
    auto* form = new QFormLayout(page);
    m_capture = choice("SoundkartenRec", {}, page);
    m_render = choice("SoundkartenPlay", {}, page);
    // Both boxes go through the same handler, which always sends the pair of current indices.
    for (QComboBox* box : {m_capture, m_render}) {
        box->setPlaceholderText(QStringLiteral("no audio interface"));
        connect(box, &QComboBox::activated, this, [this] { deviceChosen(); });
    }
    form->addRow(QStringLiteral("Rec"), m_capture);
    form->addRow(QStringLiteral("Play"), m_render);
    auto* latencyRow = new QHBoxLayout;
    QPushButton* latency = button("sbGetLatency", QStringLiteral("Get Latency"), page,
                                  QStringLiteral("Measure system latency "));
    m_latency = lineEdit("Edlatenz", page);
    // Only a starting text; `showFields` replaces it with the stored latency.
    m_latency->setText(QStringLiteral("10"));
    latencyRow->addWidget(latency);
    latencyRow->addWidget(m_latency);
    latencyRow->addWidget(new QLabel(QStringLiteral("ms"), page));
    form->addRow(latencyRow);
    QPushButton* mixer = button("sbOpenMixer", QStringLiteral("Open Mixer"), page,
                                QStringLiteral("View the desktop's sound settings"));
    form->addRow(mixer);
    connect(latency, &QPushButton::clicked, this, [this] {
        // An empty result leaves the latency text as it was.
        if (const std::optional<int> ms = m_handlers.onGetLatency()) {
            m_latency->setText(QString::number(*ms));
        }
    });
    connect(mixer, &QPushButton::clicked, this, [this] { openMixer(); });
    return page;
}

QWidget* SetupDialog::buildAudio() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("cpAudio"));
    auto* column = new QVBoxLayout(panel);
    auto* interface = new QGroupBox(QStringLiteral("Audio interface"), panel);
    auto* interfaceColumn = new QVBoxLayout(interface);
    auto* labels = new QHBoxLayout;
    labels->addWidget(new QLabel(QStringLiteral("Mode audio interface "), interface));
    labels->addStretch(1);
    labels->addWidget(new QLabel(QStringLiteral("Mode with * not supported"), interface));
    QPushButton* refresh = button("sbRefresh", QStringLiteral("Refresh"), interface,
                                  QStringLiteral("List the devices and servers again"));
    labels->addWidget(refresh);
    interfaceColumn->addLayout(labels);
    m_pages = new QTabWidget(interface);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->addTab(buildHostPage(), QStringLiteral("JACK (callback host)"));
    m_pages->addTab(buildStreamPage(), QStringLiteral("ALSA (streams)"));
    interfaceColumn->addWidget(m_pages);
    m_lines = new QListWidget(interface);
    m_lines->setObjectName(QStringLiteral("lbSoundkartenEigenschaften"));
    m_lines->setMinimumHeight(90);
    interfaceColumn->addWidget(m_lines);
    column->addWidget(interface);
    // `prepare` sets the tab with `m_loading` raised and loads the page itself afterwards, so the
    // page is not loaded twice.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (!m_loading) {
            showPage(page);
        }
    });
    // Refresh reloads whichever page is showing, listing its devices or drivers again.
    connect(refresh, &QPushButton::clicked, this, [this] { showPage(m_pages->currentIndex()); });

    auto* microphone = new QGroupBox(QStringLiteral("Microphone"), panel);
    auto* micForm = new QFormLayout(microphone);
    m_micInput =
        choice("cbMikrofonkanal", {QStringLiteral("Left"), QStringLiteral("Right")}, microphone);
    micForm->addRow(QStringLiteral("Mic. input"), m_micInput);
    m_micSensitivity = lineEdit("edMICe", microphone);
    auto* sensitivityRow = new QHBoxLayout;
    sensitivityRow->addWidget(m_micSensitivity);
    sensitivityRow->addWidget(new QLabel(QStringLiteral("mV/Pa"), microphone));
    micForm->addRow(QStringLiteral("Sensitivity (datasheet)"), sensitivityRow);
    m_micDeltaVu = lineEdit("edMicOffset", microphone);
    m_micDeltaVu->setToolTip(QStringLiteral(
        "See audio interface datasheet: Enter here the difference between Line dBu and Mic. "
        "dBu value. dB (max. line sensivity +14dBu, Mic -6dBu  = 20db)"));
    auto* vuRow = new QHBoxLayout;
    vuRow->addWidget(m_micDeltaVu);
    vuRow->addWidget(new QLabel(QStringLiteral("dB (see user manual)"), microphone));
    micForm->addRow(QStringLiteral("Delta Vu"), vuRow);
    auto* fileRow = new QHBoxLayout;
    QPushButton* micFile = button("sbMikDatei", QStringLiteral("..."), microphone,
                                  QStringLiteral("Open Mic.-correction file (AUC, TXT...)"));
    m_micFile = lineEdit("edMikImport", microphone, true);
    // Not editable; its text changes only after an import, when it is read back from the settings.
    m_micFile->setEnabled(false);
    m_micDelimiter = choice(
        "cbMikImportTrCh",
        {QStringLiteral("Space"), QStringLiteral(";"), QStringLiteral(":"), QStringLiteral("Tab")},
        microphone);
    m_micDelimiter->setToolTip(QStringLiteral("ASCII file delimiter (not for TEC files)"));
    fileRow->addWidget(micFile);
    fileRow->addWidget(m_micFile, 1);
    fileRow->addWidget(m_micDelimiter);
    micForm->addRow(QStringLiteral("Mic. correction file"), fileRow);
    connect(micFile, &QPushButton::clicked, this, [this] {
        if (m_ports.importMicCorrection) {
            m_ports.importMicCorrection();
            m_micFile->setText(qs(m_instrument.inidata.stMikKorrekturDatei));
        }
    });
    column->addWidget(microphone);
    column->addStretch(1);
    return panel;
}

// The snapshot is taken before any page loads, because loading a page goes through handlers that
// may change the stored audio settings. Resetting `m_saved` lets a later cancel restore that
// snapshot.
void SetupDialog::prepare(bool audioPage) {
    m_saved = false;
    m_quitAfterSetup = false;
    m_snapshot = procedures::takeAudioSnapshot(m_instrument.inidata);
    m_ports.engine.armShortBufferWarning();
    m_fields = procedures::readSetupFields(m_instrument);
    showFields();
    m_panels->setCurrentIndex(audioPage ? 1 : 0);
    m_loading = true;
    m_pages->setCurrentIndex(m_fields.page);
    m_loading = false;
    showPage(m_fields.page);
}

void SetupDialog::showFields() {
    const procedures::SetupFields& f = m_fields;
    m_siblingFolder->setText(qs(f.siblingFolder));
    m_measurementFolder->setText(qs(f.measurementFolder));
    m_referenceOhm->setText(qs(f.referenceOhm));
    m_referenceMv->setText(qs(f.referenceMv));
    m_style->setCurrentIndex(f.style);
    m_yDefault->setChecked(f.yDefault);
    m_yAuto->setChecked(f.yAuto);
    m_xAuto->setChecked(f.xAuto);
    m_lineWidth->button(f.lineWidthItem)->setChecked(true);
    m_splReference->setValue(f.splReference);
    m_smooth->setCurrentIndex(f.smoothItem);
    m_smoothTwice->setChecked(f.smoothTwice);
    m_confirmOverwrite->setChecked(f.confirmOverwrite);
    m_latency->setText(qs(f.latency));
    m_micInput->setCurrentIndex(f.micInputItem);
    m_micSensitivity->setText(qs(f.micSensitivity));
    m_micDeltaVu->setText(qs(f.micDeltaVu));
    m_micFile->setText(qs(f.micFile));
    m_micDelimiter->setCurrentIndex(f.micDelimiterItem);
}

// Reads back only the user-editable fields; the sibling folder and the reference values keep what
// `readSetupFields` gave. A line width with no checked button (id -1) is stored as item 0, and
// typed numbers are trimmed.
void SetupDialog::takeFields() {
    procedures::SetupFields& f = m_fields;
    f.measurementFolder = m_measurementFolder->text().toStdString();
    f.style = m_style->currentIndex();
    f.yDefault = m_yDefault->isChecked();
    f.yAuto = m_yAuto->isChecked();
    f.xAuto = m_xAuto->isChecked();
    f.lineWidthItem = std::max(m_lineWidth->checkedId(), 0);
    f.splReference = m_splReference->value();
    f.smoothItem = m_smooth->currentIndex();
    f.smoothTwice = m_smoothTwice->isChecked();
    f.confirmOverwrite = m_confirmOverwrite->isChecked();
    f.page = m_pages->currentIndex();
    f.latency = m_latency->text().trimmed().toStdString();
    f.micInputItem = m_micInput->currentIndex();
    f.micSensitivity = m_micSensitivity->text().trimmed().toStdString();
    f.micDeltaVu = m_micDeltaVu->text().trimmed().toStdString();
    f.micFile = m_micFile->text().toStdString();
    f.micDelimiterItem = m_micDelimiter->currentIndex();
}

// The stored host driver name is used only when `byDriver_type` is 0; otherwise, or when the name
// is empty, the first driver the host lists is used, and an empty list gives an empty name.
void SetupDialog::showPage(int page) {
    if (page == kHostPage) {
        // The stored driver, else the first one the host lists (opened, so its channels and
        // rates show).
        const auto& active = m_instrument.inidata.ActiveAudioInterface;
        std::string name = active.byDriver_type == 0 ? active.stDriver_Name_In_ASIO : "";
        if (name.empty()) {
            const std::vector<std::string> drivers = m_ports.devices.host().drivers();
            name = drivers.empty() ? std::string() : drivers.front();
        }
        loadHostPage(name);
    } else {
        loadStreamPage();
    }
}

void SetupDialog::loadHostPage(const std::string& driverName) {
    const audio::AudioSetupHandlers::DriverSelected selected =
        m_handlers.onDriverSelected(driverName, true);
    const audio::AsioDriverChoice& c = selected.choice;
    fill(m_driver, c.drivers, c.selectedDriver);
    const auto& active = m_instrument.inidata.ActiveAudioInterface;
    // A stored pair index is kept when it is inside the offered list, else the handler's choice is
    // used. Example: stored 2 with only two pairs offered gives the offered index.
    const auto pairIndex = [](int stored, int offered, std::size_t count) {
        return stored >= 0 && stored < static_cast<int>(count) ? stored : offered;
    };
    fill(m_inputPair, c.inputPairs,
         pairIndex(active.iASIOInId, c.selectedInputPair, c.inputPairs.size()));
    fill(m_outputPair, c.outputPairs,
         pairIndex(active.iASIOutId, c.selectedOutputPair, c.outputPairs.size()));
    showList(selected.list);
}

void SetupDialog::loadStreamPage() {
    const std::vector<std::string> captures = m_selection.AudioInterfaceReadAllRec();
    const std::vector<std::string> renders = m_selection.AudioInterfaceReadAllPlay();
    const core::tinidata& ini = m_instrument.inidata;
    fill(m_capture, captures, ini.SoundkartenidRec);
    fill(m_render, renders, ini.SoundkartenidPlay);
    // Without both a capture and a render device there is no pair to query, so the property list
    // is cleared.
    if (captures.empty() || renders.empty()) {
        showList({});
        return;
    }
    deviceChosen();
}

void SetupDialog::deviceChosen() {
    // An empty box (index -1) is sent as device 0.
    const audio::InterfaceSettingsView view = m_handlers.onDeviceSelected(
        std::max(m_capture->currentIndex(), 0), std::max(m_render->currentIndex(), 0));
    const QSignalBlocker a(m_capture);
    const QSignalBlocker b(m_render);
    // Shows the device indices the handler left in the settings, which may differ from what was
    // clicked; the blockers keep this from calling `deviceChosen` again.
    m_capture->setCurrentIndex(m_instrument.inidata.SoundkartenidRec);
    m_render->setCurrentIndex(m_instrument.inidata.SoundkartenidPlay);
    showList(view);
}

void SetupDialog::showList(const audio::InterfaceSettingsView& view) {
    m_lines->clear();
    m_lines->addItems(toList(view.lines));
    m_lines->setCurrentRow(view.selected);
}

// Collects both pages' selections and the shown property lines whichever tab is active;
// `saveSetup` receives the active page through `m_fields.page`.
procedures::AudioPageChoice SetupDialog::pageChoice() const {
    procedures::AudioPageChoice c;
    c.driverName = m_driver->currentText().toStdString();
    c.inputPair = m_inputPair->currentIndex();
    c.outputPair = m_outputPair->currentIndex();
    c.inputPairText = m_inputPair->currentText().toStdString();
    c.outputPairText = m_outputPair->currentText().toStdString();
    c.captureIndex = m_capture->currentIndex();
    c.renderIndex = m_render->currentIndex();
    c.captureName = m_capture->currentText().toStdString();
    c.renderName = m_render->currentText().toStdString();
    for (int i = 0; i < m_lines->count(); ++i) {
        c.lines.push_back(m_lines->item(i)->text().toStdString());
    }
    c.selectedLine = m_lines->currentRow();
    return c;
}

bool SetupDialog::save(bool restartMessage) {
    takeFields();
    // The stored devices' calibration mark is judged against the settings as they were when
    // the dialog opened, not as the pages' handlers left them while the user looked.
    core::tinidata& ini = m_instrument.inidata;
    // The state the user browsed to is kept so it can be put back if the save stores nothing.
    const procedures::AudioSnapshot browsed = procedures::takeAudioSnapshot(ini);
    procedures::restoreAudioSnapshot(ini, m_snapshot);
    const bool host = m_fields.page == kHostPage;
    const procedures::SetupSavePorts ports{m_instrument,
                                           *this,
                                           m_selection,
                                           m_handlers.capabilities(),
                                           m_ports.currentRate ? m_ports.currentRate() : 0,
                                           host ? m_ports.devices.host().bufferFrames() : 0,
                                           true};
    const procedures::SetupSaveResult result =
        procedures::saveSetup(ports, m_fields, pageChoice(), restartMessage);
    if (!result.stored) {
        procedures::restoreAudioSnapshot(ini, browsed);
    }
    m_saved = result.stored;
    m_quitAfterSetup = result.quitAfterSetup;
    // Focuses the control that `saveSetup` names by object name; an empty name selects none.
    if (QWidget* wrong = findChild<QWidget*>(qs(result.wrongControl));
        wrong != nullptr && !result.wrongControl.empty()) {
        // The field to correct, in view and focused.
        m_panels->setCurrentIndex(m_panels->widget(0)->isAncestorOf(wrong) ? 0 : 1);
        wrong->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(wrong)) {
            edit->selectAll();
        }
    }
    if (result.stored) {
        // The stored settings become the new baseline for the next save or restore.
        m_snapshot = procedures::takeAudioSnapshot(ini);
    }
    // `close` and `stored` are separate: a save may end the dialog without storing anything.
    return result.close;
}

// Returns false, leaving the dialog open, when the save asks not to close.
bool SetupDialog::saveAndClose() {
    if (!save(true)) {
        return false;
    }
    if (m_saved) {
        accept();
    } else {
        reject(); // a "*" line the user chose not to store
    }
    return true;
}

// Every way of closing ends here, including Escape and the window's close button.
void SetupDialog::done(int result) {
    if (!m_saved) {
        // Whatever the pages selected while the user looked: the settings as they were.
        procedures::restoreAudioSnapshot(m_instrument.inidata, m_snapshot);
    }
    QDialog::done(result);
}

void SetupDialog::chooseFolder(QLineEdit* edit, int pathIndex) {
    // Headless runs never open a file dialog; an empty result means the chooser was cancelled.
    if (m_headless) {
        return;
    }
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Select a directory"), edit->text());
    if (folder.isEmpty()) {
        return;
    }
    edit->setText(folder);
    m_instrument.Pfad[static_cast<std::size_t>(pathIndex)] = folder.toStdString();
}

// The desktop's sound settings: a mixer program where one is installed.
void SetupDialog::openMixer() {
    // If starting the program fails, the alsamixer route is tried next.
    if (!QStandardPaths::findExecutable(QStringLiteral("pavucontrol")).isEmpty() &&
        QProcess::startDetached(QStringLiteral("pavucontrol"), {})) {
        return;
    }
    if (!QStandardPaths::findExecutable(QStringLiteral("alsamixer")).isEmpty()) {
        // Each terminal is asked to run alsamixer through `-e`; the first one that starts ends the
        // search.
        for (const char* terminal : {"x-terminal-emulator", "xterm"}) {
            const QString program = QString::fromLatin1(terminal);
            if (!QStandardPaths::findExecutable(program).isEmpty() &&
                QProcess::startDetached(program,
                                        {QStringLiteral("-e"), QStringLiteral("alsamixer")})) {
                return;
            }
        }
    }
    show(core::MsgDlgType::Information, 0,
         "No sound settings program was found (pavucontrol, or alsamixer in a terminal). The "
         "levels can be set with the desktop's own sound settings.");
}

void SetupDialog::showServer() {
    audio::device::CallbackHost& host = m_ports.devices.host();
    const std::size_t frames = host.bufferFrames();
    const double rate = host.sampleRate();
    // A zero period or a non-positive rate is taken as no open server.
    if (frames == 0 || rate <= 0) {
        show(core::MsgDlgType::Information, 0, "No server is open.");
        return;
    }
    show(core::MsgDlgType::Information, 0,
         m_driver->currentText().toStdString() + ": period " + std::to_string(frames) +
             " frames at " + std::to_string(static_cast<long>(std::lround(rate))) +
             " Hz. A JACK server's period is set where the server is started (for example "
             "jackd -p 1024, or the quantum of PipeWire); 1024 frames or more measure "
             "without dropouts.");
}

core::DlgButton SetupDialog::ask(core::MsgDlgType kind, int number, const std::string& english,
                                 core::DlgButtons buttons) {
    // The message is translated by its number before it is shown; headless mode is passed on to
    // `askUser`.
    return askUser(kind, m_instrument.texts.translate(english, number), buttons, m_instrument.texts,
                   this, m_headless);
}

void SetupDialog::show(core::MsgDlgType kind, int number, const std::string& english) {
    ask(kind, number, english, core::kButtonOk);
}

// Waits in a nested event loop, so the window keeps repainting and other queued events are handled
// during the wait, with the wait cursor shown.
void SetupDialog::busyWait(int ms) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QApplication::restoreOverrideCursor();
}

// Stores without the restart message and does not close the dialog, whatever the save result says.
void SetupDialog::storeSetup() {
    save(false);
}

} // namespace z5::shell
