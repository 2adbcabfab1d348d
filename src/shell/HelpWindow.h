#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

namespace z5::shell {

// The manual (the project's README, Markdown) in a window of the program's own, so Help works
// on a machine with no browser or viewer set up. Not modal: the user can measure while reading.
class HelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows `file`; false (and nothing shown) when it cannot be read.
    bool showFile(const QString& file);
    QString shownText() const;

private:
    QTextBrowser* m_text = nullptr;
};

// Shows `file` in the parent's help window, made on first use and then reused, in front.
bool showManualWindow(const QString& file, QWidget* parent);

} // namespace z5::shell
