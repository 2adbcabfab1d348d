#pragma once

#include "procedures/ImpulseWavFiles.h"
#include "procedures/MeasurementFiles.h"

class QWidget;

namespace z5::core {
class TextTable;
}

namespace z5::shell {

// The "Open" and "Save" dialogs of measurement files and the microphone import's "Import Mic",
// with their filters in the file-type order the commands expect, and the impulse page's WAV
// dialogs. Without a display (headless) every dialog is cancelled.
class QtFileDialogs : public procedures::FileDialogs, public procedures::WavFileDialogs {
public:
    QtFileDialogs(QWidget* parent, bool headless, const core::TextTable& texts)
        : m_parent(parent), m_headless(headless), m_texts(texts) {}

    std::optional<Choice> openFile(const std::string& folder) override;
    std::optional<Choice> saveFile(const std::string& folder, const std::string& name) override;
    std::optional<Choice> importMicFile(const std::string& folder) override;
    std::optional<std::string> saveWavFile(const std::string& folder,
                                           const std::string& name) override;
    std::optional<std::string> openWavFile(const std::string& folder) override;

private:
    QWidget* m_parent;
    bool m_headless;
    const core::TextTable& m_texts;
};

} // namespace z5::shell
