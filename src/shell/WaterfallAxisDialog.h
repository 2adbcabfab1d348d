#pragma once

#include "charts/WaterfallAxisFields.h"

#include <QDialog>
#include <array>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTimer;
class QWidget;

namespace z5::shell {

// The waterfall's axis dialog `Txyzoption` (object name "xyzoption", caption "xyz-parameter"):
// group "x" with "min", "max", "x log", the decade choice "decade" and `Labeldekademax`, group
// "y1" with "max", "min", "&sym" and "&std", and a close button. Opening it reads the fields
// from the axes; closing writes them back and is refused while their check fails (the field
// corrected and blinking); a timer runs the check every few seconds. The rules are
// charts::waterfall's (WaterfallAxisFields); the chart is borrowed.
class WaterfallAxisDialog : public QDialog {
    Q_OBJECT
public:
    // Milliseconds: the check's interval, after a change of the x range and otherwise; how long
    // a corrected field or the decade choice shows red.
    static constexpr int kCheckInterval = 5000;
    static constexpr int kCheckIntervalAfterXChange = 2500;
    static constexpr int kBlinkTime = 500;

    WaterfallAxisDialog(charts::WaterfallChart& chart, QWidget* parent = nullptr);

    // The fields as shown.
    charts::waterfall::AxisFields fields() const;
    // The timer's check: corrects a failing field and lets it blink; true when it passed.
    bool checkFields();
    // Closing: refused (false) while the check fails, else the fields go into the axes.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildXGroup();
    QWidget* buildYGroup();
    void showFields(const charts::waterfall::AxisFields& fields);
    void showLogControls(bool logarithmic);
    void logSwitched();
    void xRangeChanged();
    void yRangeChanged();
    void blink(QWidget* widget);
    QLineEdit* fieldOf(charts::waterfall::AxisField field) const;

    charts::WaterfallChart& m_chart;
    // Owned by the Qt object tree.
    QGroupBox* m_xGroup = nullptr;
    QGroupBox* m_yGroup = nullptr;
    QLineEdit* m_xMin = nullptr;
    QLineEdit* m_xMax = nullptr;
    QWidget* m_xMaxRow = nullptr;
    QCheckBox* m_xLog = nullptr;
    QGroupBox* m_decadeGroup = nullptr;
    QButtonGroup* m_decades = nullptr;
    QLabel* m_Labeldekademax = nullptr;
    QLineEdit* m_y1Max = nullptr;
    QLineEdit* m_y1Min = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace z5::shell
