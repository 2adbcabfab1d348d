/*
 * Implements the measurement-file and WAV dialog ports with QFileDialog. When headless, each
 * public method returns nothing. Otherwise it builds a named dialog at the measurement folder,
 * which is made if missing, and hands it to run. run sets the filter list, shows the dialog
 * modally and turns the chosen path and filter into a Choice whose type is the filter's 1-based
 * position. The WAV methods keep only the path.
 */
#include "shell/QtFileDialogs.h"

#include "core/MessageTexts.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

namespace z5::shell {

namespace {

// Order matters: a Choice's type is the 1-based index of the selected filter in its list, so
// reordering a list changes the file type the commands receive.
const QStringList kOpenFilters = {
    QStringLiteral("z5Analyzer (*.mdt)"), QStringLiteral("Import TXT ;  (*.txt)"),
    QStringLiteral("Mic correction  (*.tec)"), QStringLiteral("Import TXT-Tab (*.txt)")};
const QStringList kSaveFilters = {QStringLiteral("tessaro.z5A (MDT) (*.mdt)"),
                                  QStringLiteral("Export ASCII (TXT) (*.txt)"),
                                  QStringLiteral("Mic correction (TEC) (*.tec)")};
const QStringList kMicImportFilters = {QStringLiteral("*.txt"),
                                       QStringLiteral("*.csv"),
                                       QStringLiteral("*.*"),
                                       QStringLiteral("z5Analyzer (*.tec)"),
                                       QStringLiteral("Sonarworks (*.txt)"),
                                       QStringLiteral("Dayton (*.txt)")};
const QStringList kWavFilters = {QStringLiteral("WAV (*.wav)"), QStringLiteral("*.*")};

// `preselected`: the filter shown first, 1-based.
std::optional<procedures::FileDialogs::Choice> run(QFileDialog& dialog, const QStringList& filters,
                                                   int preselected = 1) {
    dialog.setNameFilters(filters);
    // preselected must lie within 1..filters.size().
    dialog.selectNameFilter(filters.at(preselected - 1));
    // Cancelling and accepting with no file both give no choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // indexOf gives -1 when the selected filter is not in the list; that becomes 0 and is raised
    // to type 1.
    const auto type = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return procedures::FileDialogs::Choice{dialog.selectedFiles().front().toStdString(),
                                           std::max(type, 1)};
}

// The measurement folder, made on first use; the home folder when it cannot be.
QString startFolder(const std::string& folder) {
    const QString path = QString::fromStdString(folder);
    // mkpath also creates missing parents and is true when the folder already exists, so only an
    // empty name or a failed creation falls back to the home folder.
    return !path.isEmpty() && QDir().mkpath(path) ? path : QDir::homePath();
}

QString title(const core::TextTable& texts, const char* english) {
    return QString::fromStdString(texts.translate(english, 0));
}

} // namespace

std::optional<procedures::FileDialogs::Choice> QtFileDialogs::openFile(const std::string& folder) {
    if (m_headless) {
        return std::nullopt;
    }
    QFileDialog dialog(m_parent, title(m_texts, "Open"), startFolder(folder));
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return run(dialog, kOpenFilters);
}

std::optional<procedures::FileDialogs::Choice> QtFileDialogs::saveFile(const std::string& folder,
                                                                       const std::string& name) {
    if (m_headless) {
        return std::nullopt;
    }
    QFileDialog dialog(m_parent, title(m_texts, "Save"), startFolder(folder));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without extension gets the chosen type's, before the dialog checks for a
    // file to replace.
    dialog.setDefaultSuffix(QStringLiteral("mdt"));
    // On a filter change, the suffix is taken from the filter's last "*." pattern minus the
    // closing parenthesis, so "Export ASCII (TXT) (*.txt)" gives "txt"; a filter without "*."
    // clears the suffix.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
        const qsizetype star = f.lastIndexOf(QStringLiteral("*."));
        dialog.setDefaultSuffix(star < 0 ? QString() : f.mid(star + 2).chopped(1));
    });
    if (!name.empty()) {
        // With no name given, the file field starts empty.
        dialog.selectFile(QString::fromStdString(name));
    }
    // Asking before replacing a file is the dialog's own default.
    return run(dialog, kSaveFilters);
}

std::optional<procedures::FileDialogs::Choice>
QtFileDialogs::importMicFile(const std::string& folder) {
    if (m_headless) {
        return std::nullopt;
    }
    QFileDialog dialog(m_parent, title(m_texts, "Import Mic"), startFolder(folder));
    dialog.setObjectName(QStringLiteral("ImportMicDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Here the preselected filter is the one procedures::kMicImportAnyFile names, not the first.
    return run(dialog, kMicImportFilters, procedures::kMicImportAnyFile);
}

std::optional<std::string> QtFileDialogs::saveWavFile(const std::string& folder,
                                                      const std::string& name) {
    if (m_headless) {
        return std::nullopt;
    }
    QFileDialog dialog(m_parent, title(m_texts, "WAV export"), startFolder(folder));
    dialog.setObjectName(QStringLiteral("WavExportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    dialog.selectFile(QString::fromStdString(name));
    const auto choice = run(dialog, kWavFilters);
    // The filter index is dropped; only the path matters for WAV files.
    return choice ? std::optional<std::string>(choice->path) : std::nullopt;
}

std::optional<std::string> QtFileDialogs::openWavFile(const std::string& folder) {
    if (m_headless) {
        return std::nullopt;
    }
    QFileDialog dialog(m_parent, title(m_texts, "WAV import"), startFolder(folder));
    dialog.setObjectName(QStringLiteral("WavImportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const auto choice = run(dialog, kWavFilters);
    return choice ? std::optional<std::string>(choice->path) : std::nullopt;
}

} // namespace z5::shell
