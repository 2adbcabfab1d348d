#pragma once

#include "audio/AudioSetupHandlers.h"
#include "audio/InterfaceSelection.h"
#include "procedures/SystemSetup.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTabWidget;
class QToolBox;
class QButtonGroup;
class QLabel;

namespace z5::audio {
class PlayRecordEngine;
}
namespace z5::audio::device {
class AudioDevices;
class Mixer;
} // namespace z5::audio::device
namespace z5::core {
class Instrument;
}

namespace z5::shell {

// "System Setup": folders, chart defaults, reference values, style, overwrite confirmation
// and remote access ("General"); the audio interface on its two device paths and the
// microphone ("Audio Interface / Microphone"). The fields are checked as a whole on
// "Save + Close" and nothing is stored when one is wrong; a close without a successful save
// puts the audio fields back as they were when the dialog opened, whatever the pages showed
// meanwhile. Main thread only.
class SetupDialog final : public QDialog, private audio::SetupDialogs {
    Q_OBJECT
public:
    struct Ports {
        audio::device::AudioDevices& devices;
        audio::PlayRecordEngine& engine;
        audio::device::Mixer& mixer;
        // The rate the engine runs at now, Hz.
        std::function<int()> currentRate;
        // "..." of the microphone correction file: the import (it stores the file name).
        std::function<void()> importMicCorrection;
        // The remote-access group of the "General" panel; none: no such group.
        std::function<QWidget*(QWidget* parent)> remoteAccessPanel;
    };

    // `headless`: no one can answer, so boxes go to standard error with their most cautious
    // answer and folder choosers are not shown.
    SetupDialog(core::Instrument& instrument, Ports ports, bool headless, QWidget* parent);
    ~SetupDialog() override;
    using QDialog::show; // beside the boxes' show() below

    // Loads the settings into the controls and shows the panel asked for (the audio interface
    // one with `audioPage`); the caller then runs exec().
    void prepare(bool audioPage);
    // Whether the last close stored the settings.
    bool saved() const { return m_saved; }
    // Whether the new settings need a restart of the program.
    bool quitAfterSetup() const { return m_quitAfterSetup; }

    // "Save + Close" (`schreiben` with its restart message): true when the dialog closed.
    bool saveAndClose();

protected:
    void done(int result) override;

private:
    // audio::SetupDialogs
    core::DlgButton ask(core::MsgDlgType kind, int number, const std::string& english,
                        core::DlgButtons buttons) override;
    void show(core::MsgDlgType kind, int number, const std::string& english) override;
    void busyWait(int ms) override;
    void storeSetup() override;

    QWidget* buildGeneral();
    QWidget* buildAudio();
    QWidget* buildHostPage();
    QWidget* buildStreamPage();
    void showFields();
    void takeFields();
    void showPage(int page);
    void loadHostPage(const std::string& driverName);
    void loadStreamPage();
    void deviceChosen();
    void showList(const audio::InterfaceSettingsView& view);
    procedures::AudioPageChoice pageChoice() const;
    bool save(bool restartMessage);
    void chooseFolder(QLineEdit* edit, int pathIndex);
    void openMixer();
    void showServer();

    core::Instrument& m_instrument;
    Ports m_ports;
    bool m_headless;
    audio::InterfaceSelection m_selection;
    audio::AudioSetupHandlers m_handlers;
    procedures::SetupFields m_fields;
    procedures::AudioSnapshot m_snapshot;
    bool m_saved = false;
    bool m_quitAfterSetup = false;
    bool m_loading = false;

    QToolBox* m_panels = nullptr;
    QLineEdit* m_siblingFolder = nullptr;
    QLineEdit* m_measurementFolder = nullptr;
    QLineEdit* m_referenceOhm = nullptr;
    QLineEdit* m_referenceMv = nullptr;
    QComboBox* m_style = nullptr;
    QCheckBox* m_yDefault = nullptr;
    QCheckBox* m_yAuto = nullptr;
    QCheckBox* m_xAuto = nullptr;
    QButtonGroup* m_lineWidth = nullptr;
    QSpinBox* m_splReference = nullptr;
    QComboBox* m_smooth = nullptr;
    QCheckBox* m_smoothTwice = nullptr;
    QCheckBox* m_confirmOverwrite = nullptr;
    QTabWidget* m_pages = nullptr;
    QComboBox* m_driver = nullptr;
    QComboBox* m_inputPair = nullptr;
    QComboBox* m_outputPair = nullptr;
    QComboBox* m_capture = nullptr;
    QComboBox* m_render = nullptr;
    QLineEdit* m_latency = nullptr;
    QListWidget* m_lines = nullptr;
    QComboBox* m_micInput = nullptr;
    QLineEdit* m_micSensitivity = nullptr;
    QLineEdit* m_micDeltaVu = nullptr;
    QLineEdit* m_micFile = nullptr;
    QComboBox* m_micDelimiter = nullptr;
};

} // namespace z5::shell
