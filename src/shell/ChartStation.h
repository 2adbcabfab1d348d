#pragma once

#include "charts/ChartTransfer.h"
#include "charts/XyChart.h"
#include "charts/XyWindow.h"

#include <memory>

namespace z5::core {
class Instrument;
}

namespace z5::shell {

// The XY chart of the program: its model, its window `xy` and the transfer between the
// curve store and the chart, set up from the settings (colours, line width, reference limits,
// window geometry). The transfer is the run driver's chart. Main thread only.
class ChartStation {
public:
    explicit ChartStation(core::Instrument& instrument);
    ~ChartStation();

    charts::ChartTransfer& transfer() { return m_transfer; }
    charts::XyWindow& window() { return m_window; }
    charts::XyChart& chart() { return *m_chart; }
    // Copies the window's geometry into the settings.
    void storeGeometry();

private:
    class KeyPreview;

    core::Instrument& m_instrument;
    std::unique_ptr<charts::XyChart> m_chart; // 2.5 MiB of point arrays
    charts::XyWindow m_window;
    charts::ChartTransfer m_transfer;
    std::unique_ptr<KeyPreview> m_keys;
};

} // namespace z5::shell
