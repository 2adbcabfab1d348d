#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <string>

class QPushButton;
class QToolButton;

namespace z5::core {
class Instrument;
}

namespace z5::shell {

// The main window's keys for the chart and the files: the view keys `ma` / `mi`, "Clear all",
// "Open" and "Save", the chart assistant's and the data editor's keys, and the frequency-window
// keys F1..F6 with "Store Fx". It shows state; what the keys do is the window's business,
// through `Actions`.
class ChartKeysWidget : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(int slot)> showView; // a view key clicked
        std::function<void()> clearAll;
        std::function<void()> open;
        std::function<void()> save;
        // F<key> clicked; returns whether "Store Fx" stays armed.
        std::function<bool(int key)> presetClicked;
        // F<key> pressed with the right button alone.
        std::function<void(int key)> presetRightClicked;
        std::function<void(bool armed)> storeArmed; // "Store Fx" toggled
    };
    ChartKeysWidget(core::Instrument& instrument, Actions actions, QWidget* parent);

    // Shows the view key of data slot `slot` pressed (none for slots without one).
    void showViewPressed(int slot);
    // View key of data slot `slot` (1, 2) in the active text colour.
    void setViewKeyActive(int slot, bool active);
    // Frequency-window key `f<key>` (1..6): caption, hint and text colour.
    void setPresetKey(int key, const std::string& caption, const std::string& hint, bool active);
    // The keys F1..F6 and "Store Fx".
    void setPresetsEnabled(bool enabled);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildViewRow();
    void buildPresetRow();

    core::Instrument& m_instrument;
    Actions m_actions;
    // Owned by the Qt object tree.
    std::array<QToolButton*, 6> m_presetKeys{};
    std::array<QPushButton*, 2> m_viewButtons{}; // `ma` (slot 1), `mi` (slot 2)
    QToolButton* m_storePreset = nullptr;
};

} // namespace z5::shell
