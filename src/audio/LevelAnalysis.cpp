#include "audio/LevelAnalysis.h"

#include "audio/PlayRecordEngine.h"
#include "audio/ToneAnalysis.h"
#include "audio/device/SteadyClock.h"
#include "audio/dsp/DigitScale.h"
#include "audio/dsp/DspBuffers.h"
#include "audio/dsp/Fft.h"
#include "audio/dsp/Filters.h"
#include "audio/dsp/MagnitudeSpectrum.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <optional>

namespace z5::audio {

namespace {

constexpr std::int64_t kPumpIntervalNs = 5'000'000; // let events run every 5 ms
constexpr std::uint32_t kPumpCheckEvery = 4096;
constexpr double kClipRms = dsp::kLevelWindowTopDigits;
constexpr double kSilentBandDb = -200.0; // a band that received nothing at all

double degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

// Zero-crossing counter with hysteresis for one input: thresholds to arm and to flip in each
// direction, digits.
struct CrossingCounter {
    int armNegative;  // positive state: arm below this
    int flipNegative; // armed: flip to negative below this
    int armPositive;  // negative state: arm at or above this
    int flipPositive; // armed: flip to positive at or above this
    bool positive = true;
    bool armed = false;
    int crossings = 0;
    bool counting = false;
    std::uint32_t halfWave = 0;
    std::uint32_t counted = 0;

    void feed(int s, std::size_t index, std::size_t firstThird) {
        if (counting) {
            ++halfWave;
        }
        if (positive) {
            armed = armed || s < armNegative;
            if (armed && s < flipNegative) {
                positive = false;
                armed = false;
                ++crossings;
                if (counting) {
                    counting = false;
                    counted = halfWave;
                }
            }
        } else {
            armed = armed || s >= armPositive;
            if (armed && s >= flipPositive) {
                positive = true;
                armed = false;
                if (index < firstThird) {
                    counting = true; // count the samples of the positive half-wave that follows
                    halfWave = 0;
                }
            }
        }
    }

    float frequency(double rate) const {
        if (crossings < 1 || crossings > 9999 || counted == 0) {
            return 0.0f;
        }
        return static_cast<float>(rate / (2.0 * counted));
    }
};

} // namespace

LevelAnalysis::LevelAnalysis(PlayRecordEngine& engine, dsp::DspBuffers& dsp, LevelObserver& levels,
                             std::function<void()> processEvents)
    : m_engine(engine), m_dsp(dsp), m_levels(levels), m_processEvents(std::move(processEvents)) {}

void LevelAnalysis::pump() {
    // Reading the clock costs more than a sample; look at it every few thousand samples.
    if (!m_processEvents || ++m_pumpCalls % kPumpCheckEvery != 0) {
        return;
    }
    const std::int64_t now = nowNanoseconds();
    if (now - m_lastPump >= kPumpIntervalNs) {
        m_lastPump = now;
        m_processEvents();
    }
}

std::int16_t LevelAnalysis::sample(std::size_t frame, bool input1) const {
    return m_engine.GetRecData(static_cast<std::uint32_t>(frame * m_engine.recordFrameSize()),
                               input1);
}

std::uint16_t LevelAnalysis::SetRv(std::uint16_t value) {
    if (value != 0) {
        m_Rv = value;
    }
    return m_Rv;
}

std::int16_t LevelAnalysis::CheckPegel(bool input1, int low, int high, std::uint32_t count,
                                       bool peak) {
    double peakValue = 0.0;
    double sum = 0.0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const double s = sample(i, input1);
        peakValue = std::max(peakValue, std::abs(s));
        sum += s * s;
        pump();
    }
    const double rms = count == 0 ? 0.0 : std::nearbyint(std::sqrt(sum / count));
    const double value = peak ? peakValue : rms;
    const auto result = static_cast<std::int16_t>(
        std::clamp(std::nearbyint(value), dsp::kLowestDigit, dsp::kFullScaleDigits));
    const auto dB = [value](int limit) {
        return limit > 0 && value > 0
                   ? static_cast<long>(std::nearbyint(20.0 * std::log10(value / limit)))
                   : 0L;
    };
    if (value > high) {
        m_levels.levelHigh(result, dB(high));
    } else if (value < low) {
        m_levels.levelLow(result, dB(low));
    } else {
        m_levels.levelOk(result);
    }
    return result;
}

std::uint32_t LevelAnalysis::Trigger(bool input1, std::int16_t level) {
    const std::size_t size = m_engine.recordFrameSize();
    const std::uint32_t end = static_cast<std::uint32_t>(m_engine.GetRealFrameSizeRec(true) * size);
    std::uint32_t position = forcedTrigger != 0  ? forcedTrigger
                             : triggerStart != 0 ? triggerStart
                                                 : static_cast<std::uint32_t>(size);
    int previous = 3; // the first comparison treats the sample before as positive
    for (; position < end; position += static_cast<std::uint32_t>(size)) {
        const int s = m_engine.GetRecData(position, input1);
        if (level == 0) {
            if ((s >= 1 && previous < 0) || (s < 0 && previous >= 0)) {
                return position;
            }
        } else if (s >= level && position >= 8 &&
                   m_engine.GetRecData(position - 8, input1) < level) {
            return position;
        }
        previous = s;
        pump();
    }
    return static_cast<std::uint32_t>(size);
}

bool LevelAnalysis::AnalogMesswerte(core::TMesswerte& m, const core::TFilterMMIO& f) {
    const core::TFilterMMIO filter = f;
    // Frames beyond the work arrays are not analysed.
    const std::size_t frames =
        std::min<std::size_t>(m_engine.GetRealFrameSizeRec(true), kMaxFrames);
    m_input1.assign(frames, 0.0f);
    m_input2.assign(frames, 0.0f);
    m_difference.assign(frames, 0.0f);

    double peak1 = 0.0, peak2 = 0.0;
    CrossingCounter count1{50, -100, -49, 101};
    CrossingCounter count2{250, -1000, -249, 1001};
    const std::size_t firstThird = frames / 3;
    const std::size_t frameBytes = m_engine.recordFrameSize();
    for (std::size_t i = 0; i < frames; ++i) {
        // The converter's full resolution (24-bit streams, a host's float), in digits: whole
        // digits would move a reading of 200 digits in steps of 0.04 dB.
        const auto position = static_cast<std::uint32_t>(i * frameBytes);
        const double a = m_engine.GetRecDigits(position, true);
        const double b = m_engine.GetRecDigits(position, false);
        m_input1[i] = static_cast<float>(a);
        m_input2[i] = static_cast<float>(b);
        m_difference[i] = static_cast<float>(a - b);
        peak1 = std::max(peak1, std::abs(a));
        peak2 = std::max(peak2, std::abs(b));
        count1.feed(static_cast<int>(std::lround(a)), i, firstThird);
        count2.feed(static_cast<int>(std::lround(b)), i, firstThird);
        pump();
    }
    const double rate = m_engine.recordRate();
    m.FrequenzL = count1.frequency(rate);
    m.FrequenzR = count2.frequency(rate);

    // The tone analysed: the sine the engine played, else an outside tone as counted. Every
    // value below is taken over the played sine's steady part in whole periods; anything else
    // (noise, an outside tone) over the whole recording.
    const PlayedSignal& played = m_engine.lastSignal();
    const double toneHz = played.isSine()   ? static_cast<double>(played.freq)
                          : m.FrequenzL > 0 ? static_cast<double>(m.FrequenzL)
                                            : static_cast<double>(m.FrequenzR);
    const double period = toneHz > 0 && rate > 0 ? rate / toneHz : 0.0;
    const SampleWindow window =
        played.isSine() ? steadyToneWindow(m_input1, period) : SampleWindow{0, frames};

    m.bSignalUnvollstaendig =
        static_cast<std::uint8_t>((hasDropout(m_input1, window, period) ? 1 : 0) |
                                  (hasDropout(m_input2, window, period) ? 2 : 0));

    // Levels of the recording as it came in; a filter below changes one input's RMS.
    double r1 = windowRms(m_input1, window);
    double r2 = windowRms(m_input2, window);
    const double level1 = std::nearbyint(r1);
    const double level2 = std::nearbyint(r2);
    const auto p1 = static_cast<long>(peak1);
    const auto p2 = static_cast<long>(peak2);
    if (level1 > kClipRms || level2 > kClipRms) {
        m_levels.levelHigh(p1, p2);
    } else if (level1 > kQuietRmsDigits && level2 > kQuietRmsDigits) {
        m_levels.levelOk(p1);
    } else if (level1 < kQuietRmsDigits && level2 < kQuietRmsDigits) {
        m_levels.levelLow(p1, p2);
    }

    if (m.filteron == 1) {
        m_dsp.Filter_Data(m_input1, filter, frames, static_cast<float>(rate));
        r1 = windowRms(m_input1, window);
    } else if (m.filteron != 0) {
        m_dsp.Filter_Data(m_input2, filter, frames, static_cast<float>(rate));
        r2 = windowRms(m_input2, window);
    }

    m.PeakL = static_cast<float>(
        m.dbPeak ? 20.0 * std::log10(std::max(peak1, 1e-9) / dsp::kFullScaleDigits) : peak1);
    m.PeakR = static_cast<float>(
        m.dbPeak ? 20.0 * std::log10(std::max(peak2, 1e-9) / dsp::kFullScaleDigits) : peak2);
    const double current = windowRms(m_difference, window); // across Rv: input 1 - input 2
    m.UeffL = static_cast<float>(r1);
    m.UeffR = static_cast<float>(r2);

    // Impedance: the voltage across the load over the current through Rv. The current is the
    // RMS of the sample-wise difference, not the difference of the RMS values, which holds
    // only while load and Rv are in phase (a reactive load read up to 28 % high).
    if (m.VARDOBOXType == 1) {
        m.X = r1 > 0 ? static_cast<float>(r2 / r1 * m_Rv) : 0.1f;
    } else {
        m.X = r1 > 0 && current > 0 ? static_cast<float>(m_Rv * r2 / current) : 0.1f;
    }

    // Phase of input 2 against input 1 in degrees, positive when input 2 leads, from the two
    // complex amplitudes at the tone frequency (every box type). `TriggerLeft` turns the sign.
    const std::complex<double> u1 = toneAmplitude(m_input1, window, period);
    const std::complex<double> u2 = toneAmplitude(m_input2, window, period);
    if (period <= 0.0 || std::abs(u1) == 0.0) {
        m_levels.noPhaseReference();
        m.Phase = 0.0f;
    } else {
        const double phase = std::abs(u2) > 0.0 ? degrees(std::arg(u2 * std::conj(u1))) : 0.0;
        m.Phase = static_cast<float>(m.TriggerLeft ? -phase : phase);
    }
    return true;
}

bool LevelAnalysis::FFTMeas(std::uint32_t rate, std::uint32_t n, core::PDatentyp data, bool input1,
                            int low, int high, std::uint8_t window, std::uint8_t averages,
                            std::uint64_t freq, int level, core::PDatentyp hann) {
    constexpr int kMaxAverages = 10;
    constexpr int kLeadingSilence = 2; // digits: leading samples up to this are skipped
    constexpr std::uint32_t kLevelFrames = 1024;
    constexpr std::uint8_t kHanning = 1;
    if (data == nullptr || n < 2 || n > kMaxFrames - 1 || (n & (n - 1)) != 0 || rate == 0) {
        return false;
    }
    const int passes = std::clamp<int>(averages, 1, kMaxAverages);
    const bool separateHann = hann != nullptr && window != kHanning;
    m_spectrum.assign(n / 2 + 1, 0.0);
    m_hannSpectrum.assign(separateHann ? n / 2 + 1 : 0, 0.0);
    const auto amplitude =
        static_cast<std::int16_t>(std::clamp(level, 0, dsp::kFullScaleDigitCount));
    dsp::MagnitudeSpectrum shown(n, window);
    std::optional<dsp::MagnitudeSpectrum> hannPass;
    if (separateHann) {
        hannPass.emplace(n, kHanning);
    }
    bool gapFound = false;
    for (int p = 1; p <= passes; ++p) {
        if (freq > 10) {
            m_engine.WavePlayRec(0, 0, amplitude, amplitude, static_cast<std::uint32_t>(freq), 0,
                                 latencyMs, m_engine.isStreamPath());
        } else {
            m_engine.WavePlayRec(0, 0, 0, 0, 1, 0, latencyMs, m_engine.isStreamPath());
        }
        const std::size_t frames = m_engine.GetRealFrameSizeRec(true);
        const std::size_t frameBytes = m_engine.recordFrameSize();
        m_input1.resize(n);
        m_samples.clear();
        for (std::size_t i = 0; i < frames && m_samples.size() < n; ++i) {
            const int s = sample(i, input1);
            // Before a tone arrives the recording is near-silent: skipped. Without a tone the
            // input's own noise is what is measured, however quiet.
            if (freq > 10 && m_samples.empty() && std::abs(s) <= kLeadingSilence) {
                continue;
            }
            m_input1[m_samples.size()] = static_cast<float>(s);
            // The transform takes the converter's full resolution, +-1.0 = full scale.
            const double digits =
                m_engine.GetRecDigits(static_cast<std::uint32_t>(i * frameBytes), input1);
            m_samples.push_back(digits / dsp::kFullScaleDigits);
            pump();
        }
        const std::size_t stored = m_samples.size();
        // A dropout anywhere in the analysed samples counts, not only one at their end.
        const double period =
            freq > 10 ? static_cast<double>(rate) / static_cast<double>(freq) : 0.0;
        // Without a tone a quiet input cannot be told from a gap.
        gapFound = gapFound || (freq > 10 && hasDropout(m_input1, {0, stored}, period));
        if (stored < n) {
            m_levels.levelLow(0, 0);
        }
        CheckPegel(input1, low, high,
                   std::min<std::uint32_t>(kLevelFrames, static_cast<std::uint32_t>(frames)),
                   false);
        shown.add(m_samples, m_spectrum);
        if (hannPass) {
            hannPass->add(m_samples, m_hannSpectrum);
        }
    }
    const auto store = [&](const std::vector<double>& sum, core::TDatentyp& curve) {
        std::uint32_t points = 0;
        for (std::size_t i = 1; i <= n / 2 && points < core::kMaxCurvePoints; ++i) {
            curve.xx[points] = static_cast<float>(static_cast<double>(i) * rate / n);
            curve.yy[points] = static_cast<float>(sum[i] / passes);
            ++points;
        }
        curve.eintraege = points;
    };
    store(m_spectrum, *data);
    if (hann != nullptr) {
        store(separateHann ? m_hannSpectrum : m_spectrum, *hann);
    }
    return !gapFound;
}

std::size_t LevelAnalysis::readNoise(bool input1, NoiseLevel& level) {
    constexpr std::size_t kPeakMargin = 101; // frames left out at both ends for the peak
    // Frames beyond the work array are not analysed.
    const std::size_t frames =
        std::min<std::size_t>(m_engine.GetRealFrameSizeRec(true), kMaxFrames);
    m_noise.assign(frames, 0.0f);
    double sum = 0.0;
    double peak = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double s = sample(i, input1);
        m_noise[i] = static_cast<float>(s / dsp::kFullScaleDigits);
        sum += s * s;
        if (i >= kPeakMargin && i + kPeakMargin <= frames) {
            peak = std::max(peak, std::abs(s));
        }
        pump();
    }
    level.rms = frames == 0 ? 0 : static_cast<int>(std::nearbyint(std::sqrt(sum / frames)));
    level.peak = peak;
    return frames;
}

LevelAnalysis::NoiseLevel LevelAnalysis::noiseLevel(bool input1) {
    NoiseLevel level;
    readNoise(input1, level);
    return level;
}

std::size_t LevelAnalysis::recordNoise(bool input1, int low, int high, int& rms) {
    NoiseLevel level;
    const std::size_t frames = readNoise(input1, level);
    rms = level.rms;
    const double peak = level.peak;
    const auto p = static_cast<long>(peak);
    if (peak > high) {
        m_levels.levelHigh(p, 0);
    } else if (peak < low) {
        m_levels.levelLow(p, 0);
    } else {
        m_levels.levelOk(p);
    }
    return frames;
}

std::optional<LevelAnalysis::NoisePeriods> LevelAnalysis::noisePeriods(std::size_t frames) const {
    const PlayedSignal& played = m_engine.lastSignal();
    const PeriodicNoiseLayout& layout = m_engine.generator().periodicNoise();
    if (played.kind != 1 || played.variant != 0 || layout.period == 0) {
        return std::nullopt;
    }
    // The system settles for 100 ms after the fade-in; 20 ms before the fade-out and the
    // slack left over on both sides keep the periods clear of the fades when the recording
    // does not start exactly with the playback (a card's latency not fully taken out).
    const std::size_t rate = m_engine.recordRate();
    const std::size_t begin = layout.steadyBegin + rate / 10;
    const std::size_t end = std::min(frames, layout.steadyEnd);
    const std::size_t guard = rate / 50;
    if (end < begin + guard + layout.period) {
        return std::nullopt;
    }
    const std::size_t periods = (end - guard - begin) / layout.period;
    const std::size_t slack = end - guard - begin - periods * layout.period;
    return NoisePeriods{begin + slack / 2, periods};
}

bool LevelAnalysis::stopped() const {
    return m_stopRequested && m_stopRequested();
}

bool LevelAnalysis::PNoise(core::TFilterMMIO& f, core::PDatentyp data, bool input1, int low,
                           int high, std::uint32_t /*fo: the callers' low-pass, not used here*/,
                           std::uint32_t level, int& rms, bool filtered, std::uint32_t duration_ms,
                           int fade, std::uint8_t mute) {
    constexpr int kMaxRepetitions = 20;
    constexpr std::size_t kMaxBands = 5000;
    const auto refuse = [this](const char* text) {
        if (m_messageBox) {
            m_messageBox(text);
        }
        return false;
    };
    const long roundedQ = std::lround(f.Q);
    if (roundedQ < 2) {
        return refuse("PNOISE ERROR:Q<=1");
    }
    if (roundedQ >= 50) {
        return refuse("PNOISE ERROR:Q>50");
    }
    if (f.N > kMaxRepetitions) {
        return refuse("PNOISE ERROR:n>MaxN");
    }
    if (f.StopFr < f.StartFr) {
        return refuse("PNOISE ERROR:StartFr>StopFr");
    }
    // A start at 0 Hz would never reach the next band.
    if (f.StartFr <= 0 || f.StopFr < 0) {
        return refuse("PNOISE ERROR:StartFr/StopFr<0");
    }
    if (data == nullptr) {
        return false;
    }
    // The curve holds one point while the analysis runs; a stopped analysis gives the stored
    // curve back (its points are written only at the end).
    const std::uint32_t storedPoints = data->eintraege;
    data->eintraege = 1;
    m_noiseResponse = NoiseResponse{};
    m_transfer.reset();

    const std::int16_t levelA = static_cast<std::int16_t>(
        mute == 1 ? 0 : std::min<std::uint32_t>(level, dsp::kFullScaleDigitCount));
    const std::int16_t levelB = static_cast<std::int16_t>(
        mute == 2 ? 0 : std::min<std::uint32_t>(level, dsp::kFullScaleDigitCount));
    const std::uint32_t rate = m_engine.recordRate();
    m_engine.SetDurationRecPlay(duration_ms);
    const int repetitions = std::max<int>(f.N, 1);

    // The bands, one every 1 + 1/Q; each reaches halfway (geometrically) to its neighbours.
    std::vector<double> centres;
    for (double fm = f.StartFr; fm * (1.0 - 1.0 / f.Q) <= f.StopFr &&
                                fm * (1.0 + 1.0 / f.Q) <= rate / 2.0 && centres.size() < kMaxBands;
         fm += fm / f.Q) {
        centres.push_back(fm);
    }
    const double halfStep = std::sqrt(1.0 + 1.0 / f.Q);
    std::vector<double> levels(centres.size(), 0.0);
    bool periodic = false;
    int analysed = 0;

    for (int r = 1; r <= repetitions && !stopped(); ++r) {
        if (level != 0) {
            m_engine.WavePlayRec(1, filtered ? 1 : 0, levelA, levelB, 0,
                                 static_cast<std::uint32_t>(std::max(fade, 0)), latencyMs,
                                 m_engine.isStreamPath());
        }
        if (stopped()) {
            break;
        }
        const std::size_t frames = recordNoise(input1, low, high, rms);
        // The noise the program played repeats exactly: its response per bin, averaged over
        // each band (exact for any slope). Other noise goes through the band-pass bank.
        const std::optional<NoisePeriods> periods =
            level != 0 && (r == 1 || periodic) ? noisePeriods(frames) : std::nullopt;
        if (r == 1) {
            periodic = periods.has_value();
        }
        for (std::size_t k = 0; k < centres.size(); ++k) {
            m_levels.noiseProgress(std::lround(centres[k]), r);
        }
        if (periodic) {
            if (!periods) {
                continue; // a recording cut short: the others make the result
            }
            addPeriodicRecording(*periods);
        } else if (!addBankLevels(f, centres, frames, levels)) {
            break; // stopped between bands
        }
        ++analysed;
        pump();
    }
    if (stopped() || analysed == 0) {
        data->eintraege = storedPoints;
        return false;
    }

    // The band levels in dB: of the mean |H|^2 (digits in per digit out) with the periodic
    // noise, else the mean of the repetitions' band levels (dB re full scale).
    for (std::size_t k = 0; k < centres.size(); ++k) {
        if (periodic) {
            const double power = m_transfer.bandMean(centres[k] / halfStep, centres[k] * halfStep,
                                                     static_cast<double>(rate));
            levels[k] = power > 0.0 ? 10.0 * std::log10(power) : kSilentBandDb;
        } else {
            levels[k] /= static_cast<double>(analysed);
        }
    }
    double top = -99999.0;
    for (const double l : levels) {
        top = std::max(top, l);
    }
    const std::size_t points = std::min<std::size_t>(centres.size(), core::kMaxCurvePoints);
    data->eintraege = static_cast<std::uint32_t>(points);
    f.Min = 200.0f;
    f.Max = -200.0f;
    for (std::size_t k = 0; k < points; ++k) {
        data->xx[k] = static_cast<float>(centres[k]);
        data->yy[k] = static_cast<float>(levels[k] - top);
        if (f.MStartFr < centres[k] && centres[k] < f.MStopFr) {
            f.Min = std::min(f.Min, static_cast<float>(levels[k]));
            f.Max = std::max(f.Max, static_cast<float>(levels[k]));
        }
    }
    m_noiseResponse = NoiseResponse{periodic, points > 0 ? top : 0.0};
    m_levels.noiseDone();
    return true;
}

void LevelAnalysis::addPeriodicRecording(const NoisePeriods& periods) {
    const PeriodicNoiseLayout& layout = m_engine.generator().periodicNoise();
    // The stimulus in digits: the memory's period times the louder output's amplitude (both
    // play the same noise unless one is muted). Every run plays a period of its own.
    const double amplitude = std::max(layout.amplitude1, layout.amplitude2);
    m_transfer.setStimulus(m_engine.generator().outx().subspan(0, layout.period),
                           std::max(amplitude, 1.0));
    // The recording is kept at +-1.0 = full scale; the transfer is in digits per digit.
    for (float& v : m_noise) {
        v *= static_cast<float>(dsp::kFullScaleDigits);
    }
    m_transfer.addRecording(m_noise, periods.start, periods.count);
}

bool LevelAnalysis::addBankLevels(const core::TFilterMMIO& f, const std::vector<double>& centres,
                                  std::size_t frames, std::vector<double>& levels) {
    // Second-order band-passes of quality Q; the bank filters groups of bands together, and
    // the stop request is looked at between groups.
    constexpr std::size_t kBandsPerStep = 32;
    const auto rate = static_cast<float>(m_engine.recordRate());
    m_bandCoefficients.clear();
    for (const double fm : centres) {
        m_bandCoefficients.push_back(dsp::CalcIIRBandpass(f.Q, static_cast<float>(fm), rate));
    }
    m_bandEnergy.assign(m_bandCoefficients.size(), 0.0);
    const std::span<const dsp::IIRType> all(m_bandCoefficients);
    for (std::size_t first = 0; first < all.size(); first += kBandsPerStep) {
        if (stopped()) {
            return false;
        }
        const std::size_t count = std::min(kBandsPerStep, all.size() - first);
        m_bank.energies(std::span<const float>(m_noise.data(), frames), all.subspan(first, count),
                        f.IIRCount_fum, std::span<double>(m_bandEnergy).subspan(first, count));
        pump();
    }
    for (std::size_t k = 0; k < m_bandEnergy.size(); ++k) {
        const double ratio =
            frames == 0 ? 0.0 : std::sqrt(std::abs(m_bandEnergy[k]) / static_cast<double>(frames));
        levels[k] += ratio > 0 ? 20.0 * std::log10(ratio) : 0.0;
    }
    return true;
}

} // namespace z5::audio
