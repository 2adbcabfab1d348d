/*
 * Ties the instrument's audio chain, the simulated bench and the measurement procedures together,
 * and is attached to the main window as its station. The constructor picks the audio interface,
 * applying any override, and hooks the bench's mode listener and its gain and scaling sources into
 * the audio chain. connect() must run before the page actions, the waterfall or the setup dialog
 * can work, because it builds the run controls, every procedure and the device watch. When the
 * chosen interface is the bench, callbacks put the load each calibration or Thiele-Small step
 * needs onto the bench; with a real adapter the user does this.
 */
#include "shell/MeasurementStation.h"

#include "audio/device/bench/BenchSetupCheck.h"
#include "core/ChartPort.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/ModeSelection.h"
#include "core/Modes.h"
#include "core/NumberFormat.h"
#include "procedures/AudioDeviceWatch.h"
#include "procedures/Calibration.h"
#include "procedures/CalibrationWalk.h"
#include "procedures/Corrections.h"
#include "procedures/ElectricPhase.h"
#include "procedures/FrequencyResponse.h"
#include "procedures/ImpedanceResponse.h"
#include "procedures/ImpulseMeasurement.h"
#include "procedures/ImpulseViews.h"
#include "procedures/ImpulseWavFiles.h"
#include "procedures/MicImport.h"
#include "procedures/SpectrumMeasurement.h"
#include "procedures/ThdSweep.h"
#include "procedures/ThieleSmallRun.h"
#include "procedures/Waterfall.h"
#include "shell/CaptionLanguage.h"
#include "shell/MainWindow.h"
#include "shell/SetupDialog.h"
#include "shell/WaterfallWindow.h"

#include <cmath>
#include <optional>

namespace z5::shell {

namespace {

// Yields a one-element list only when the override picks ALSA and names a device; any other
// override gives an empty list.
std::vector<std::string> namedAlsaDevice(const procedures::AudioOverride& override) {
    if (override.backend == procedures::AudioBackend::Alsa && !override.device.empty()) {
        return {override.device};
    }
    return {};
}

} // namespace

// m_stored keeps the settings' audio fields before chooseAudioInterface applies the override, and
// m_overridden keeps them after, so restoreStoredAudioChoice can tell whether a setup changed them
// since.
MeasurementStation::MeasurementStation(core::Instrument& instrument, audio::device::Mixer& mixer,
                                       const procedures::AudioOverride& override)
    : m_instrument(instrument), m_mixer(mixer), m_bench(instrument.benchSetup),
      m_devices(m_bench, namedAlsaDevice(override)),
      m_audio(instrument, m_devices.exclusive(), m_devices.host(), mixer),
      m_stored(procedures::storedAudioFields(instrument.inidata)) {
    // The bench's adapter follows the mode of each measurement, as a user would switch it.
    m_audio.setModeListener(
        [this](int mode, bool lineIn) { m_bench.setMeasurementMode(mode, lineIn); });
    // On the bench, the amplifier in front of the driver is the bench's own: its gain setting
    // is what the acoustic levels refer the driver's voltage to.
    m_audio.setAmplifierGainSource([this]() -> std::optional<double> {
        // Off the bench no gain is supplied. On it the dB setting becomes a voltage factor: 20 dB
        // gives 10^(20/20) = 10.
        if (!measuresOnBench()) {
            return std::nullopt;
        }
        return std::pow(10.0, m_instrument.benchSetup.amplifier.gainDb / 20.0);
    });
    m_audio.setVoltsPerDigitSource(
        [this]() -> std::optional<procedures::AudioChain::VoltsPerDigit> {
            // Millivolts per digit, with 32767 as full scale. The input side is peak: 1 V gives
            // 1000/32767 ≈ 0.0305 mV. The output side is also divided by √2 to give the RMS of a
            // sine: 2 V gives about 0.0432 mV.
            if (!measuresOnBench()) {
                return std::nullopt;
            }
            const audio::bench::Converter& c = m_instrument.benchSetup.converter;
            return procedures::AudioChain::VoltsPerDigit{c.inputFullScaleVolts * 1000.0 / 32767.0,
                                                         c.outputFullScaleVolts * 1000.0 / 32767.0 /
                                                             std::sqrt(2.0)};
        });
    m_choice = procedures::chooseAudioInterface(instrument.inidata, override, m_devices);
    // Any backend other than Settings counts as an override, even when it picks what the settings
    // already hold.
    m_overrideApplied = override.backend != procedures::AudioBackend::Settings;
    m_overridden = procedures::storedAudioFields(instrument.inidata);
}

// Through ASIO the bench is recognised by its driver name. Otherwise a capture index below the
// bench's endpoint count means a bench endpoint, so the bench's endpoints take the lowest indices.
bool MeasurementStation::measuresOnBench() {
    if (m_audio.isAsioPath()) {
        return m_audio.asioDriverName() == m_devices.benchDriverName();
    }
    return m_audio.engine().captureDevice() <
           m_devices.benchEndpointCount(audio::device::DataFlow::Capture);
}

void MeasurementStation::restoreStoredAudioChoice() {
    // A choice made since (in a setup) is the user's and stays.
    if (m_overrideApplied && procedures::storedAudioFields(m_instrument.inidata) == m_overridden) {
        procedures::restoreAudioFields(m_instrument.inidata, m_stored);
    }
}

MeasurementStation::~MeasurementStation() {
    // The waterfall window's geometry goes into the settings before the window is destroyed.
    if (m_waterfall != nullptr) {
        m_waterfall->storeGeometry(m_instrument.inidata);
    }
    // Detaches the window so the audio chain no longer reports to a window that may already be
    // gone.
    m_audio.attachUi(nullptr);
}

void MeasurementStation::showWaterfall(const procedures::Waterfall& waterfall, int channel) {
    // Without a connected window, or when headless, nothing is shown. The waterfall window is
    // created on first use and then reused.
    if (m_window == nullptr || m_window->isHeadless()) {
        return;
    }
    if (m_waterfall == nullptr) {
        m_waterfall = std::make_unique<WaterfallWindow>(core::userDecimalSeparator());
        m_waterfall->applyGeometry(m_instrument.inidata);
        translateCaptions(m_waterfall.get(), m_instrument.texts);
        m_waterfall->onStart = [this] {
            // Start is pressed only while no measurement or setup dialog holds messenbusy.
            if (m_window != nullptr && !m_instrument.messenbusy) {
                m_window->pressStart();
            }
        };
        m_waterfall->onShowMain = [this] {
            if (m_window != nullptr) {
                m_window->raise();
                m_window->activateWindow();
            }
        };
        m_waterfall->onExportSlice = [this](int slice) {
            // The window numbers slices from 1 and the export from 0, so slice 1 exports index 0.
            m_impulse->exportWaterfallSlice(slice - 1, m_context->chart.currentChannel());
        };
    }
    std::vector<charts::waterfall::WaterfallSlice> slices;
    slices.reserve(waterfall.slices.size());
    for (const procedures::WaterfallSlice& s : waterfall.slices) {
        // Each slice is labelled like "IS(2) 1.500 ms", using the user's decimal separator.
        slices.push_back(
            {s.hz, s.db, s.zMs,
             "IS(" + std::to_string(channel) + ") " + core::formatFixedForUser(s.zMs, 3) + " ms"});
    }
    // The x range runs from the IS mode's default fmin, at least 20 Hz, up to half the sample rate
    // but no more than 20 kHz: 48000 Hz gives 20000, 32000 Hz gives 16000.
    const int fmin = core::modeInfo(core::kModeIS)->fminDefault;
    m_waterfall->chart().setSlices(slices,
                                   {static_cast<float>(std::max(fmin, 20)),
                                    static_cast<float>(std::min(20000.0, waterfall.sampleRate / 2)),
                                    static_cast<float>(waterfall.zMaxMs)});
    m_waterfall->showSlices();
}

audio::bench::BenchSetup MeasurementStation::applyBenchSetup(audio::bench::BenchSetup setup,
                                                             core::LogSink& log) {
    // correctBenchSetup may alter the setup; each correction it reports is logged as a bench
    // warning.
    for (const auto& correction : audio::bench::correctBenchSetup(setup)) {
        log.InsertLogEntry(core::MsgDlgType::Warning,
                           "Bench; " + audio::bench::describe(correction));
    }
    // The corrected setup goes to both the settings and the running bench, and is returned so the
    // caller holds the same values.
    m_instrument.benchSetup = setup;
    m_bench.setSetup(setup);
    return setup;
}

void MeasurementStation::connect(MainWindow& window, core::ChartPort& chart, core::LogSink& log,
                                 const procedures::AmplaSettingsTable& pointsPerOctave) {
    // The creation order matters: calibration needs the corrections, both frequency-response
    // parts, impedance and phase; Thiele-Small needs impedance; the THD entry uses the distortion
    // and impulse procedures. All of these must exist first.
    m_window = &window;
    m_audio.attachUi(&window);
    m_audio.attachLog(&log);
    m_controls = std::make_unique<RunControls>(
        window, RunControls::Services{m_instrument, m_procedures, chart, m_audio, m_mixer, log});
    m_frequencyResponse = std::make_unique<procedures::FrequencyResponse>(
        procedures::ProcedureContext{m_instrument, window, chart, log, m_audio}, pointsPerOctave);
    m_frequencyResponse->acoustic().showModeHint = [this] {
        // Asks the run driver for its AMPLA mode hint; m_controls is read when the hint fires, not
        // when the hook is set.
        m_controls->runDriver().Modehinweis(core::kModeAMPLA, false);
    };
    m_frequencyResponse->registerWith(m_procedures);
    m_impedance = std::make_unique<procedures::ImpedanceResponse>(
        procedures::ProcedureContext{m_instrument, window, chart, log, m_audio});
    m_impedance->registerWith(m_procedures);
    m_phase = std::make_unique<procedures::ElectricPhase>(
        procedures::ProcedureContext{m_instrument, window, chart, log, m_audio});
    m_phase->registerWith(m_procedures);
    window.attachFrequencyResponse(m_frequencyResponse.get());
    m_corrections = std::make_unique<procedures::Corrections>(m_instrument, window, log);
    m_frequencyResponse->acoustic().pointsPerOctaveChanged = [this] {
        // A new points-per-octave setting changes the grid, so the system and microphone-input
        // corrections are loaded again.
        m_corrections->LadeKorrektur(procedures::kCorrectionSystem);
        m_corrections->LadeKorrektur(procedures::kCorrectionMicInput);
    };
    const procedures::ProcedureContext context{m_instrument, window, chart, log, m_audio};
    // A copy is kept for the waterfall slice export and the impulse views, which run after connect
    // returns.
    m_context = std::make_unique<procedures::ProcedureContext>(context);
    m_calibration = std::make_unique<procedures::Calibration>(procedures::CalibrationParts{
        context, *m_corrections, m_frequencyResponse->acoustic(), m_frequencyResponse->electric(),
        *m_impedance, *m_phase, m_frequencyResponse->amplaSettings()});
    m_walk = std::make_unique<procedures::CalibrationWalk>(
        context, *m_calibration, [this](procedures::CalibrationSetup step) {
            // The bench load for each calibration step. Open uses 1e7 ohms to stand for empty
            // sockets, TestResistor uses the configured Rtest, and Finished restores the load
            // saved by calibrate().
            if (!m_choice.onBench) {
                return; // a real adapter: the user does what the message says
            }
            audio::bench::BenchSetup setup = m_bench.setup();
            switch (step) {
            case procedures::CalibrationSetup::Open:
                setup.load = {};
                setup.load.rlc.R = 1e7; // nothing on the sockets
                break;
            case procedures::CalibrationSetup::TestResistor:
                setup.load = {};
                setup.load.rlc.R = m_instrument.inidata.Rtest;
                break;
            case procedures::CalibrationSetup::Finished:
                setup.load = m_userLoad;
                break;
            }
            m_bench.setSetup(setup);
        });
    // The bench's output is known: its voltmeter reads the tone's RMS at the output.
    m_walk->setVoltmeter([this](std::uint16_t amplitude) -> std::optional<double> {
        // A peak amplitude in digits becomes RMS millivolts: 32767 at 1 V full scale reads 1000/√2
        // ≈ 707 mV.
        if (!measuresOnBench()) {
            return std::nullopt;
        }
        return amplitude / std::sqrt(2.0) * m_instrument.benchSetup.converter.outputFullScaleVolts /
               32767.0 * 1000.0;
    });
    m_micImport = std::make_unique<procedures::MicImport>(m_instrument, window, log, *m_corrections,
                                                          window.fileDialogs());
    m_thieleSmall = std::make_unique<procedures::ThieleSmallRun>(
        context, *m_impedance,
        [this](procedures::ThsSetup step, const procedures::ThsInputs& inputs) {
            arrangeThieleSmall(step, inputs);
        });
    m_thieleSmall->registerWith(m_procedures);
    window.attachThieleSmall(m_thieleSmall.get());
    m_spectrum = std::make_unique<procedures::SpectrumMeasurement>(context);
    m_spectrum->registerWith(m_procedures);
    m_distortion = std::make_unique<procedures::ThdSweep>(context);
    m_distortion->registerWith(m_procedures);
    m_impulse = std::make_unique<procedures::ImpulseMeasurement>(context);
    m_impulse->registerWith(m_procedures);
    m_impulse->setWaterfallView([this](const procedures::Waterfall& waterfall, int channel) {
        showWaterfall(waterfall, channel);
    });
    // The distortion mode measures by stepped sine or, when chosen, from one sweep.
    m_procedures.add(core::kModeTHD, [this](const core::ProcedureCall& call) {
        // The mode is announced first, so the bench listener switches the adapter and line input
        // before any signal runs.
        m_audio.announceMode(call.mode, m_instrument.panel.thdLineIn);
        if (!m_instrument.panel.thdFromSweep) {
            return m_distortion->Messenklirr_fft();
        }
        // The sweep result uses the stepped-sine procedure's output level, and the curves are
        // shown through it whether or not the sweep succeeded.
        const bool ok = m_impulse->distortionFromSweep(m_distortion->outputLevel());
        m_distortion->showCurves();
        return ok;
    });
    m_impulseWav = std::make_unique<procedures::ImpulseWavFiles>(m_instrument, window, chart,
                                                                 window.wavFileDialogs());
    window.attachStation(this);
    m_watch = std::make_unique<procedures::AudioDeviceWatch>(
        procedures::AudioDeviceWatch::Ports{m_instrument, window, log, m_devices,
                                            [this](const procedures::AudioInterfaceChoice& choice) {
                                                core::ModeSelection& modes =
                                                    m_controls->modeSelection();
                                                // A rate of 0 or less is not followed; the caption
                                                // and interface settings are still refreshed.
                                                if (choice.sampleRate > 0) {
                                                    modes.followSampleRate(choice.sampleRate);
                                                }
                                                modes.setAudioDeviceCaption(choice.caption);
                                                modes.ShowAudioInterfaceSettings();
                                            }},
        m_choice);
    // The run controls call this to check the audio device.
    m_controls->setDeviceCheck([this] { checkDevice(); });
}

void MeasurementStation::checkDevice() {
    // Before connect there is no watch, so the stored choice stays as it is.
    if (m_watch != nullptr) {
        m_watch->check();
        m_choice = m_watch->choice();
    }
}

// On the bench the driver gets what the user would put on it; a real driver is handled by the
// user as the messages ask.
void MeasurementStation::arrangeThieleSmall(procedures::ThsSetup step,
                                            const procedures::ThsInputs& inputs) {
    // Only the bench gets its load changed; with a real driver this returns at once.
    if (!m_choice.onBench) {
        return;
    }
    audio::bench::BenchSetup setup = m_bench.setup();
    audio::bench::DriverParameters& driver = setup.load.driver;
    switch (step) {
    case procedures::ThsSetup::FreeAir:
        // The user's load is saved here and put back at Finished. Free air clears the added mass
        // and the box.
        m_thsUserLoad = setup.load;
        driver.addedMass = 0.0;
        driver.boxVolume = 0.0;
        break;
    case procedures::ThsSetup::WithMass:
        // Grams become kilograms (5 g gives 0.005); the box volume left by earlier steps stays as
        // it is.
        driver.addedMass = inputs.massGrams / 1000.0;
        break;
    case procedures::ThsSetup::InBox:
        // Litres become cubic metres: 20 L gives 0.02.
        driver.boxVolume = inputs.boxLitres / 1000.0;
        break;
    case procedures::ThsSetup::Finished:
        setup.load = m_thsUserLoad;
        break;
    }
    m_bench.setSetup(setup);
}

void MeasurementStation::measureGroupDelay(int channel) {
    m_phase->MessenGruppenLaufzeit(channel);
}

void MeasurementStation::showDistortionCurves() {
    m_distortion->showCurves();
}

void MeasurementStation::showImpulse(int channel) {
    m_impulse->Zeigewasserdaten(channel);
}

void MeasurementStation::stepResponse(int channel) {
    showImpulseView(channel, &procedures::ZeigeSprungantwort);
}

void MeasurementStation::energyTimeCurve(int channel) {
    showImpulseView(channel, &procedures::ZeigeETC);
}

void MeasurementStation::showImpulseView(int channel,
                                         int (*view)(procedures::ProcedureContext&, int)) {
    const core::PDatentyp curve = m_instrument.messdata(channel, core::kSlotImpulse);
    // A missing impulse curve, or one with fewer than kLeastImpulsePoints entries, gets a warning
    // instead of a view.
    if (curve == nullptr || curve->eintraege < procedures::kLeastImpulsePoints) {
        m_context->ui.message(core::MsgDlgType::Warning,
                              m_instrument.texts.translate("Selected channel without data", 0),
                              core::kButtonOk);
        return;
    }
    view(*m_context, channel);
}

void MeasurementStation::exportGatedResponse(int impulseChannel) {
    m_impulse->wasserexport(impulseChannel, m_context->chart.currentChannel());
}

void MeasurementStation::exportImpulseWav(int channel) {
    m_impulseWav->exportImpulse(channel);
}

void MeasurementStation::importImpulseWav(int channel) {
    // The imported impulse is shown only when the import reports success.
    if (m_impulseWav->importImpulse(channel)) {
        m_impulse->Zeigewasserdaten(channel);
    }
}

void MeasurementStation::calibrate() {
    // The load is saved before the walk because its Finished step puts it back.
    m_userLoad = m_bench.setup().load;
    m_walk->run();
}

void MeasurementStation::importMicCorrection() {
    m_micImport->sbMikDateiClick();
}

void MeasurementStation::openSetup(bool audioPage) {
    // Not while headless or while a measurement runs. Setting messenbusy during exec also makes a
    // second setup request and the waterfall's Start do nothing.
    if (m_window == nullptr || m_window->isHeadless() || m_instrument.messenbusy) {
        return;
    }
    SetupDialog dialog(m_instrument,
                       {m_devices, m_audio.engine(), m_mixer,
                        [this] { return m_audio.sampleRate(); },
                        [this] { m_micImport->sbMikDateiClick(); }, m_remoteAccessPanel},
                       false, m_window);
    translateCaptions(&dialog, m_instrument.texts);
    dialog.prepare(audioPage);
    m_instrument.messenbusy = true;
    dialog.exec();
    m_instrument.messenbusy = false;
    // The interface chosen in the dialog is taken even when the dialog was not saved.
    takeAudioSettings();
    if (dialog.saved()) {
        // After a save the upper frequency is reset so the new interface's whole band is measured.
        m_window->setFmaxText("20000"); // the whole band of the new interface
    }
    m_window->setupClosed();
    // Quitting is requested only after setupClosed has updated the window.
    if (dialog.quitAfterSetup()) {
        m_window->requestQuietClose();
    }
}

void MeasurementStation::takeAudioSettings() {
    core::tinidata& ini = m_instrument.inidata;
    // An empty override means only the settings decide.
    procedures::AudioInterfaceChoice choice = procedures::chooseAudioInterface(ini, {}, m_devices);
    if (choice.sampleRate > 0) {
        // A server runs at its own rate: the session follows it.
        ini.ActiveAudioInterface.iSamplerate = choice.sampleRate;
        // The session's upper limit is half the server's rate: 44100 Hz gives 22050.
        ini.dwSystemfmax = static_cast<std::uint32_t>(choice.sampleRate / 2);
    }
    m_choice = choice;
    if (m_watch != nullptr) {
        // Before connect there is no watch to restart, so the choice is only marked in the
        // session.
        m_watch->restart(choice);
    } else {
        procedures::AudioDeviceWatch::markSession(m_instrument, choice);
    }
}

} // namespace z5::shell
