#pragma once

#include "audio/LevelObserver.h"
#include "audio/dsp/BandPassBank.h"
#include "audio/dsp/PeriodicTransfer.h"
#include "core/CurveRecord.h"
#include "core/MeasurementRecords.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace z5::audio {

class PlayRecordEngine;
namespace dsp {
class DspBuffers;
} // namespace dsp

// Levels, trigger, frequency, phase and impedance of the last recording of the engine. Reads
// samples through the engine, reports levels through the message sink, and lets pending
// events run every few milliseconds during long loops. Main thread only.
class LevelAnalysis {
public:
    static constexpr int kWaveLibraryVersion = 21733;
    static constexpr std::size_t kMaxFrames = 1048577; // frames the work arrays hold
    // Two-input levels: below this RMS (digits) on both inputs the recording is under-level.
    static constexpr double kQuietRmsDigits = 30.0;

    LevelAnalysis(PlayRecordEngine& engine, dsp::DspBuffers& dsp, LevelObserver& levels,
                  std::function<void()> processEvents = {});

    // Peak or RMS (digits, rounded) of `count` frames of one input, reported against the
    // window [low, high].
    std::int16_t CheckPegel(bool input1, int low, int high, std::uint32_t count, bool peak);
    // Byte position of the first trigger on input 1 (level 0: a sign change; else a rising
    // pass through `level`); one frame when there is none.
    std::uint32_t Trigger(bool input1, std::int16_t level);
    // Levels, frequencies, phase and impedance of a two-input recording, over whole periods of
    // the tone's steady part (the sine the engine played, else an outside tone as counted).
    // Phase: input 2 against input 1, degrees, positive when input 2 leads. Dropouts set bit 1
    // (input 1) and bit 2 (input 2) of bSignalUnvollstaendig.
    bool AnalogMesswerte(core::TMesswerte& m, const core::TFilterMMIO& f);

    // Frequency response by pink noise in bands of relative width 1/Q, one every 1 + 1/Q from
    // f.StartFr to f.StopFr (each reaching halfway to its neighbours), averaged over f.N
    // repetitions, normalised to a 0 dB maximum, into `data`; f.Min/f.Max take the lowest and
    // highest level between f.MStartFr and f.MStopFr. The pink noise the program plays is
    // periodic: a band then reads the mean of |H|^2 over it, H being recording / stimulus per
    // bin (see lastNoiseResponse). Other noise (low-pass noise, or with level 0 the last
    // recording as it is) goes through second-order band-passes of quality Q with
    // f.IIRCount_fum passes. rms: of the last repetition, digits. False (and a message) when
    // the parameters are refused, and false when the stop request ended the analysis.
    // The level of the last noise recording of one input as PNoise judges it: RMS and the peak
    // (the ends left out), digits.
    struct NoiseLevel {
        int rms = 0;
        double peak = 0.0;
    };
    NoiseLevel noiseLevel(bool input1);

    bool PNoise(core::TFilterMMIO& f, core::PDatentyp data, bool input1, int low, int high,
                std::uint32_t fo, std::uint32_t level, int& rms, bool filtered,
                std::uint32_t duration_ms, int fade, std::uint8_t mute);

    // Averaged magnitude spectrum (linear, 2|X|) of n-point FFTs of one input into `data`:
    // points k * rate / n from the first bin up to rate / 2. With freq above 10 Hz a sine of
    // `level` digits plays during each of the `averages` recordings (at most 10), else silence.
    // With a tone, the near-silent samples before it arrives are skipped. The transform takes
    // the samples at the converter's full resolution. With `hann` given,
    // it also receives the same spectrum through the Hanning window (what the harmonic
    // analysis reads, whatever window is shown). False when a recording with a tone shows a gap
    // (20 near-silent samples in a row).
    bool FFTMeas(std::uint32_t rate, std::uint32_t n, core::PDatentyp data, bool input1, int low,
                 int high, std::uint8_t window, std::uint8_t averages, std::uint64_t freq,
                 int level, core::PDatentyp hann = nullptr);

    // What the last PNoise measured: with `fromStimulus` its bands are the response to the
    // played noise, and the 0 dB of the curve is `topDb` dB of gain (input digits per output
    // digit); without it the levels are band levels of the recording.
    struct NoiseResponse {
        bool fromStimulus = false;
        double topDb = 0.0;
    };
    const NoiseResponse& lastNoiseResponse() const { return m_noiseResponse; }

    // Asked between the noise analysis' repetitions and bands: true ends it (the user stopped).
    void setStopRequest(std::function<bool()> stopRequested) {
        m_stopRequested = std::move(stopRequested);
    }

    // Shows the analyses' error boxes (captioned with the wave library's name).
    void setMessageBox(std::function<void(const std::string&)> show) {
        m_messageBox = std::move(show);
    }
    // Latency the noise runs are played with, ms.
    std::uint32_t latencyMs = 50;

    // The reference resistor (Ohm); a zero value is ignored. Returns the stored value.
    std::uint16_t SetRv(std::uint16_t value);
    std::uint16_t Rv() const { return m_Rv; }
    static int getversionwavcore32() { return kWaveLibraryVersion; }

    // Where Trigger starts (byte position; 0 = one frame) and an optional forced position.
    std::uint32_t triggerStart = 0;
    std::uint32_t forcedTrigger = 0;

private:
    struct NoisePeriods {
        std::size_t start; // frame of the recording
        std::size_t count; // whole periods
    };
    // Reads the noise recording of one input into m_noise (+-1.0 = full scale), reports its
    // peak against [low, high]; returns the frames read.
    std::size_t recordNoise(bool input1, int low, int high, int& rms);
    // Reads the noise recording of one input into m_noise; its frames, RMS and peak.
    std::size_t readNoise(bool input1, NoiseLevel& level);
    // The settled whole periods of the last noise in a recording of `frames` frames; none
    // when the noise was not periodic or no period fits.
    std::optional<NoisePeriods> noisePeriods(std::size_t frames) const;
    void addPeriodicRecording(const NoisePeriods& periods);
    // Adds each band's level (dB re full scale) of m_noise to `levels`; false when stopped.
    bool addBankLevels(const core::TFilterMMIO& f, const std::vector<double>& centres,
                       std::size_t frames, std::vector<double>& levels);
    bool stopped() const;
    std::int16_t sample(std::size_t frame, bool input1) const;
    void pump();

    PlayRecordEngine& m_engine;
    dsp::DspBuffers& m_dsp;
    LevelObserver& m_levels;
    std::function<void()> m_processEvents;
    std::int64_t m_lastPump = 0;
    std::uint32_t m_pumpCalls = 0;
    std::uint16_t m_Rv = 470;
    std::vector<float> m_input1; // work arrays, allocated on first use and reused
    std::vector<float> m_input2;
    std::vector<float> m_difference;
    std::vector<float> m_noise;         // PNoise: the recording, +-1.0 = full scale
    std::vector<double> m_spectrum;     // FFTMeas: sum of the passes' magnitudes
    std::vector<double> m_hannSpectrum; // FFTMeas: the same through the Hanning window
    std::vector<double> m_samples;      // FFTMeas: one pass, +-1.0 = full scale
    dsp::BandPassBank m_bank;           // PNoise: the band-pass bank
    std::vector<dsp::IIRType> m_bandCoefficients;
    std::vector<double> m_bandEnergy;
    dsp::PeriodicTransfer m_transfer; // PNoise: the response to the periodic noise
    NoiseResponse m_noiseResponse;
    std::function<bool()> m_stopRequested;
    std::function<void(const std::string&)> m_messageBox;
};

} // namespace z5::audio
