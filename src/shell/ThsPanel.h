#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace z5::core {
class Instrument;
}
namespace z5::procedures {
class ThieleSmallRun;
}

namespace z5::shell {

// The parameters and results of the Thiele-Small measurement (page "tsTS"): Re, the test
// mass, Sd or a cone diameter, the closed box; the results of `thsdata`; "Rdc=", "Sd
// calculation", "T-S renew calculation" and the copy to the clipboard. The inputs live in the
// session's panel state; measuring and evaluating are the procedure's business.
class ThsPanel : public QWidget {
    Q_OBJECT
public:
    // `showInfo`: the main window's information line.
    ThsPanel(core::Instrument& instrument, std::function<void(const std::string&)> showInfo,
             QWidget* parent);

    // The procedure the buttons use; none: they do nothing.
    void attach(procedures::ThieleSmallRun* run);
    // Shows `thsdata` and the inputs again.
    void refresh();
    // "Copy T-S data to clipboard".
    void copyToClipboard();

private:
    void sdTypeChosen(int index);
    void calculateSd();

    core::Instrument& m_instrument;
    std::function<void(const std::string&)> m_showInfo;
    procedures::ThieleSmallRun* m_run = nullptr;
    QLineEdit* m_re = nullptr;
    QLineEdit* m_mass = nullptr;
    QLineEdit* m_sd = nullptr;
    QComboBox* m_sdType = nullptr;
    QLabel* m_sdLabel = nullptr;
    QLabel* m_sdUnit = nullptr;
    QPushButton* m_sdCalculation = nullptr;
    QLineEdit* m_volume = nullptr;
    QCheckBox* m_closedBox = nullptr;
    std::map<std::string, QLabel*> m_results; // by object name
};

} // namespace z5::shell
