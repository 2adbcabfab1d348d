#pragma once

#include <QLCDNumber>
#include <QString>

namespace z5::shell {

// A seven-segment display that holds its text: the frequency inputs show and keep integer
// text in Hz, which may also be empty while the user types.
class SegmentDisplayWidget : public QLCDNumber {
    Q_OBJECT
public:
    explicit SegmentDisplayWidget(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

signals:
    // The user clicked the display (to type into it).
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_text;
};

} // namespace z5::shell
