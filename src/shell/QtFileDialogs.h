#pragma once

#include "procedures/MeasurementFiles.h"

class QWidget;

namespace z5::shell {

// The "Open" and "Save" dialogs of measurement files and the microphone import's "Import Mic",
// with their filters in the file-type order the commands expect. Without a display (headless) every
// dialog is cancelled.
class QtFileDialogs : public procedures::FileDialogs {
public:
    QtFileDialogs(QWidget* parent, bool headless) : m_parent(parent), m_headless(headless) {}

    std::optional<Choice> openFile(const std::string& folder) override;
    std::optional<Choice> saveFile(const std::string& folder, const std::string& name) override;
    std::optional<Choice> importMicFile(const std::string& folder) override;

private:
    QWidget* m_parent;
    bool m_headless;
};

} // namespace z5::shell
