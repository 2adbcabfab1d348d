#pragma once

#include "audio/device/bench/VirtualBench.h"
#include "core/ProcedureRegistry.h"
#include "procedures/AmplaSettings.h"
#include "procedures/AudioChain.h"

#include <memory>

namespace z5::audio::device {
class Mixer;
}
namespace z5::core {
class ChartPort;
class Instrument;
class LogSink;
} // namespace z5::core
namespace z5::procedures {
class FrequencyResponse;
}

namespace z5::shell {

class MainWindow;

// What measures: the virtual bench (until a real card is configured), the signal chain on it
// and the measurement procedures registered for their modes. The program owns one; the main
// window is its user interface. Main thread only.
class MeasurementStation {
public:
    MeasurementStation(core::Instrument& instrument, audio::device::Mixer& mixer);
    ~MeasurementStation();

    audio::bench::VirtualBench& bench() { return m_bench; }
    procedures::AudioChain& audio() { return m_audio; }
    core::ProcedureRegistry& procedures() { return m_procedures; }

    // A set-up from the bench window: values the bench cannot simulate are replaced by their
    // defaults, each noted in `log`; the session and the bench take the result, which is
    // returned.
    audio::bench::BenchSetup applyBenchSetup(audio::bench::BenchSetup setup, core::LogSink& log);

    // Gives the procedures their user interface, chart and log and registers them; the
    // window must have been built with this station's audio chain and procedures.
    void connect(MainWindow& window, core::ChartPort& chart, core::LogSink& log,
                 const procedures::AmplaSettingsTable& pointsPerOctave);

private:
    core::Instrument& m_instrument;
    audio::bench::VirtualBench m_bench;
    procedures::AudioChain m_audio;
    core::ProcedureRegistry m_procedures;
    std::unique_ptr<procedures::FrequencyResponse> m_frequencyResponse;
};

} // namespace z5::shell
