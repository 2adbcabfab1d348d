#pragma once

#include <QColor>
#include <QFrame>
#include <QString>
#include <vector>

class QLabel;

namespace z5::shell {

// A status bar of fixed text panels whose background colour can change as a whole.
class StatusBarWidget : public QFrame {
    Q_OBJECT
public:
    StatusBarWidget(int panelCount, QWidget* parent = nullptr);

    int panelCount() const { return static_cast<int>(m_panels.size()); }
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString& text);
    void setColours(const QColor& background, const QColor& text);
    QColor background() const { return m_background; }

private:
    std::vector<QLabel*> m_panels; // owned by the Qt parent
    QColor m_background;
};

} // namespace z5::shell
