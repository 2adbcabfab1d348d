/*
 * Shows a Markdown manual in a non-modal dialog holding a QTextBrowser. showFile loads the text
 * and resolves relative links and pictures against the file's folder. showManualWindow finds or
 * makes the parent's HelpWindow, loads the file, and brings the window to the front only when
 * loading succeeds.
 */
#include "shell/HelpWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace z5::shell {

namespace {

constexpr int kWidth = 900;
constexpr int kHeight = 700;

} // namespace

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent), m_text(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(QStringLiteral("z5Analyzer Help"));
    setModal(false);
    m_text->setObjectName(QStringLiteral("helpText"));
    m_text->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
    resize(kWidth, kHeight);
}

bool HelpWindow::showFile(const QString& file) {
    QFile manual(file);
    // A directory or an unreadable file returns false and leaves the previous text shown.
    if (!QFileInfo(file).isFile() || !manual.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    // Links and pictures relative to the manual resolve beside it.
    m_text->setSearchPaths({QFileInfo(file).absolutePath()});
    m_text->document()->setBaseUrl(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    m_text->setMarkdown(QString::fromUtf8(manual.readAll()));
    return true;
}

QString HelpWindow::shownText() const {
    return m_text->toPlainText();
}

bool showManualWindow(const QString& file, QWidget* parent) {
    // findChild also searches deeper descendants; with no parent, each call makes a new window.
    auto* window = parent != nullptr ? parent->findChild<HelpWindow*>() : nullptr;
    if (window == nullptr) {
        window = new HelpWindow(parent);
    }
    // A window just made that fails to load stays hidden; with a parent, it is found and reused
    // next time.
    if (!window->showFile(file)) {
        return false;
    }
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

} // namespace z5::shell
