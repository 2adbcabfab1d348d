#pragma once

#include "audio/device/bench/BenchSetup.h"

#include <QDialog>
#include <functional>

class QFormLayout;

namespace z5::shell {

// The virtual bench's parameters: converter, adapter position and device under test. Edits a
// copy; "Apply" hands it over, "Close" discards what was not applied.
class BenchWindow : public QDialog {
    Q_OBJECT
public:
    explicit BenchWindow(audio::bench::BenchSetup setup, QWidget* parent = nullptr);

    const audio::bench::BenchSetup& setup() const { return m_setup; }

signals:
    void applied(const z5::audio::bench::BenchSetup& setup);

private:
    void addNumber(QFormLayout* form, const QString& label, double& field, double min, double max,
                   int decimals, const QString& suffix, const char* name);
    void addChoice(QFormLayout* form, const QString& label, const QStringList& items,
                   std::function<int()> get, std::function<void(int)> set, const char* name);
    void addSwitch(QFormLayout* form, const QString& label, bool& field, const char* name);

    audio::bench::BenchSetup m_setup;
    double m_latencySamples = 0; // edited as a number, applied as whole samples
};

} // namespace z5::shell
