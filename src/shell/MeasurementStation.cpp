#include "shell/MeasurementStation.h"

#include "audio/device/bench/BenchSetupCheck.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/Modes.h"
#include "procedures/FrequencyResponse.h"
#include "shell/MainWindow.h"

namespace z5::shell {

MeasurementStation::MeasurementStation(core::Instrument& instrument, audio::device::Mixer& mixer)
    : m_instrument(instrument), m_bench(instrument.benchSetup),
      m_audio(instrument, m_bench.exclusiveDevices(), m_bench.callbackHost(), mixer) {
    // The bench's adapter follows the mode of each measurement, as a user would switch it.
    m_audio.setModeListener(
        [this](int mode, bool lineIn) { m_bench.setMeasurementMode(mode, lineIn); });
}

MeasurementStation::~MeasurementStation() {
    m_audio.attachUi(nullptr);
}

audio::bench::BenchSetup MeasurementStation::applyBenchSetup(audio::bench::BenchSetup setup,
                                                             core::LogSink& log) {
    for (const auto& correction : audio::bench::correctBenchSetup(setup)) {
        log.InsertLogEntry(core::MsgDlgType::Warning,
                           "Bench; " + audio::bench::describe(correction));
    }
    m_instrument.benchSetup = setup;
    m_bench.setSetup(setup);
    return setup;
}

void MeasurementStation::connect(MainWindow& window, core::ChartPort& chart, core::LogSink& log,
                                 const procedures::AmplaSettingsTable& pointsPerOctave) {
    m_audio.attachUi(&window);
    m_frequencyResponse = std::make_unique<procedures::FrequencyResponse>(
        procedures::ProcedureContext{m_instrument, window, chart, log, m_audio}, pointsPerOctave);
    m_frequencyResponse->acoustic().showModeHint = [&window] {
        window.runDriver().Modehinweis(core::kModeAMPLA, false);
    };
    m_frequencyResponse->registerWith(m_procedures);
    window.attachFrequencyResponse(m_frequencyResponse.get());
}

} // namespace z5::shell
