#pragma once

#include "audio/device/AudioDevices.h"
#include "audio/device/bench/VirtualBench.h"
#include "core/ProcedureRegistry.h"
#include "procedures/AmplaSettings.h"
#include "procedures/AudioChain.h"
#include "procedures/AudioInterfaceChoice.h"
#include "shell/RunControls.h"
#include "shell/StationActions.h"

#include <functional>
#include <memory>

class QWidget;

namespace z5::audio::device {
class Mixer;
}
namespace z5::core {
class ChartPort;
class Instrument;
class LogSink;
} // namespace z5::core
namespace z5::procedures {
struct Waterfall;
class Calibration;
class AudioDeviceWatch;
class CalibrationWalk;
class Corrections;
class ElectricPhase;
class FrequencyResponse;
class ImpedanceResponse;
class ImpulseMeasurement;
class ImpulseWavFiles;
struct ProcedureContext;
class ThieleSmallRun;
class SpectrumMeasurement;
class ThdSweep;
enum class ThsSetup;
struct ThsInputs;
class MicImport;
} // namespace z5::procedures

namespace z5::shell {

class MainWindow;
class WaterfallWindow;

// What measures: the audio devices (the virtual bench, ALSA cards, a JACK server) and the
// one the settings or the command line choose, the signal chain on them and the measurement
// procedures registered for their modes. The program owns one; the main window is its user
// interface. Main thread only.
class MeasurementStation : public StationActions {
public:
    MeasurementStation(core::Instrument& instrument, audio::device::Mixer& mixer,
                       const procedures::AudioOverride& override = {});
    ~MeasurementStation() override;

    audio::bench::VirtualBench& bench() { return m_bench; }
    audio::device::AudioDevices& devices() { return m_devices; }
    // The device chosen at start, and why nothing measures if a device asked for is missing.
    const procedures::AudioInterfaceChoice& audioChoice() const { return m_choice; }
    // Looks for the device in use going away or the one waited for coming back (after
    // `connect`; the status refresh calls it).
    void checkDevice();
    // True while the measurements record from the virtual bench.
    bool measuresOnBench();
    // Puts back what a command-line override replaced, so that it lasts for this run only.
    void restoreStoredAudioChoice();
    procedures::AudioChain& audio() { return m_audio; }
    core::ProcedureRegistry& procedures() { return m_procedures; }

    // A set-up from the bench window: values the bench cannot simulate are replaced by their
    // defaults, each noted in `log`; the session and the bench take the result, which is
    // returned.
    audio::bench::BenchSetup applyBenchSetup(audio::bench::BenchSetup setup, core::LogSink& log);

    // Makes the window's run controls, gives the procedures their user interface, chart and
    // log and registers them; the window must have been built with this station's audio chain.
    void connect(MainWindow& window, core::ChartPort& chart, core::LogSink& log,
                 const procedures::AmplaSettingsTable& pointsPerOctave);
    // The run driver, mode selection, file commands and status refresh (after `connect`).
    RunControls& controls() { return *m_controls; }
    // The correction files (after `connect`).
    procedures::Corrections& corrections() { return *m_corrections; }
    // StationActions (after `connect`). Calibrating on the virtual bench puts the loads each
    // step asks for on its sockets, and the user's load is back afterwards.
    void measureGroupDelay(int channel) override;
    void showDistortionCurves() override;
    void calibrate() override;
    void importMicCorrection() override;
    // Headless: no one can answer the dialog, so it is not shown.
    void openSetup(bool audioPage) override;
    // The impulse page: the views of a channel's impulse curve (none for fewer than 250
    // points: "Selected channel without data"), the gated response exported into the chart's
    // current channel, and the curve as a WAV file (an imported one is shown).
    void showImpulse(int channel) override;
    void stepResponse(int channel) override;
    void energyTimeCurve(int channel) override;
    void exportGatedResponse(int impulseChannel) override;
    void exportImpulseWav(int channel) override;
    void importImpulseWav(int channel) override;
    // The remote-access group the setup dialog shows on its "General" panel.
    void setRemoteAccessPanel(std::function<QWidget*(QWidget* parent)> panel) {
        m_remoteAccessPanel = std::move(panel);
    }
    // Takes the audio interface the settings name into use (after the setup dialog).
    void takeAudioSettings();
    // The microphone correction import (after `connect`).
    procedures::MicImport& micImport() { return *m_micImport; }

private:
    void arrangeThieleSmall(procedures::ThsSetup step, const procedures::ThsInputs& inputs);
    // A view of the impulse curve of `channel`: `view` returns the channel it drew into, 0
    // when none.
    void showImpulseView(int channel, int (*view)(procedures::ProcedureContext&, int));
    void showWaterfall(const procedures::Waterfall& waterfall, int channel);
    core::Instrument& m_instrument;
    audio::device::Mixer& m_mixer;
    audio::bench::VirtualBench m_bench;
    audio::device::AudioDevices m_devices;
    procedures::AudioChain m_audio;
    procedures::StoredAudioFields m_stored;     // before an override
    procedures::StoredAudioFields m_overridden; // as the override left them
    bool m_overrideApplied = false;
    procedures::AudioInterfaceChoice m_choice;
    core::ProcedureRegistry m_procedures;
    std::unique_ptr<procedures::FrequencyResponse> m_frequencyResponse;
    std::unique_ptr<procedures::ImpedanceResponse> m_impedance;
    std::unique_ptr<procedures::ElectricPhase> m_phase;
    std::unique_ptr<procedures::Corrections> m_corrections;
    std::unique_ptr<procedures::Calibration> m_calibration;
    std::unique_ptr<procedures::CalibrationWalk> m_walk;
    std::unique_ptr<procedures::MicImport> m_micImport;
    std::unique_ptr<procedures::AudioDeviceWatch> m_watch;
    std::unique_ptr<procedures::ThieleSmallRun> m_thieleSmall;
    std::unique_ptr<procedures::SpectrumMeasurement> m_spectrum;
    std::unique_ptr<procedures::ThdSweep> m_distortion;
    std::unique_ptr<procedures::ImpulseMeasurement> m_impulse;
    std::unique_ptr<procedures::ImpulseWavFiles> m_impulseWav;
    std::unique_ptr<procedures::ProcedureContext> m_context; // the window's, after `connect`
    audio::bench::Load m_thsUserLoad; // the bench's load while a T-S run changes it
    audio::bench::Load m_userLoad;    // the bench's load while a calibration changes it
    MainWindow* m_window = nullptr;
    std::function<QWidget*(QWidget* parent)> m_remoteAccessPanel;
    // Last: the run driver uses the procedures above.
    std::unique_ptr<RunControls> m_controls;
    // The waterfall window, made when the first waterfall is shown.
    std::unique_ptr<WaterfallWindow> m_waterfall;
};

} // namespace z5::shell
