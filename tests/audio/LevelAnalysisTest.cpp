/*
 * Tests the level, impedance, phase, noise and spectrum analyses on a virtual bench. Each test
 * builds a Rig that wires a signal generator, a play/record engine on the bench's stream or
 * callback path, DSP buffers and a sink that logs every observer report. A tone or pink noise is
 * played and recorded, then the analysis reads that recording, and the results are compared with
 * textbook impedances and filter responses. Some tests swap in an edited or synthetic recording
 * through useRecording before analysing. The order is fixed: set the rates, play and record, then
 * analyse.
 */
#include "audio/LevelAnalysis.h"

#include "audio/PlayRecordEngine.h"
#include "audio/device/bench/BenchModel.h"
#include "audio/device/bench/VirtualBench.h"
#include "audio/dsp/ComplexFft.h"
#include "audio/dsp/DspBuffers.h"
#include "support/FakeEngineHost.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <random>

using namespace z5::audio;
using namespace z5::audio::bench;

namespace {

// What the analyses reported, in order.
enum class Report { Low, High, Ok, NoPhaseReference, NoiseProgress, NoiseDone, Digits };

// Logs each observer call as one Post, in call order, so a test can check how many reports came
// and which. wParam and lParam hold the call's first and second number, or zero where the call has
// fewer.
struct RecordingSink : LevelObserver {
    struct Post {
        Report message;
        long wParam;
        long lParam;
    };
    // Nothing here empties the log, so a test that runs several analyses on one rig clears it
    // between them.
    std::vector<Post> posts;
    void levelLow(long reading, long beyond) override {
        posts.push_back({Report::Low, reading, beyond});
    }
    void levelHigh(long reading, long beyond) override {
        posts.push_back({Report::High, reading, beyond});
    }
    void levelOk(long reading) override { posts.push_back({Report::Ok, reading, 0}); }
    void noPhaseReference() override { posts.push_back({Report::NoPhaseReference, 0, 0}); }
    void noiseProgress(long centreHz, long repetition) override {
        posts.push_back({Report::NoiseProgress, centreHz, repetition});
    }
    void noiseDone() override { posts.push_back({Report::NoiseDone, 0, 0}); }
    void digits(long value) override { posts.push_back({Report::Digits, value, 0}); }
};

enum class Path { Stream, Callback };

// Recordings on the bench through either device path, analysed.
struct Rig {
    // The engine gets both the bench's exclusive devices and its callback host;
    // generator.devicePath picks which one is used. On the callback path the driver is selected
    // and ASIOInitStart runs before the rates are set, and the rates are set for 48 kHz and 300 ms
    // either way.
    explicit Rig(const BenchSetup& setup, Path devicePath = Path::Stream)
        : bench(setup), path(devicePath) {
        engine = std::make_unique<PlayRecordEngine>(generator, &bench.exclusiveDevices(),
                                                    &bench.callbackHost(), program);
        analysis = std::make_unique<LevelAnalysis>(*engine, dsp, sink);
        generator.by24bitWASAPI = 16;
        generator.devicePath = path == Path::Stream ? z5::audio::DevicePath::Streams
                                                    : z5::audio::DevicePath::CallbackHost;
        if (path == Path::Callback) {
            bench.callbackHost().selectDriver(0);
            engine->ASIOInitStart();
        }
        generator.SetSampleRatePlay(48000, 300);
        engine->SetSampleRateRec(48000, 300);
    }
    // Last argument of WavePlayRec: 1 on the stream path, 0 on the callback path, so every
    // recording matches the rig's path.
    std::uint32_t wdm() const { return path == Path::Stream ? 1 : 0; }
    // A 300 ms sine.
    void record(double frequency, int level) {
        // The rates are set again each time because recordSweepPoint changes the duration and the
        // same rig may record again afterwards.
        generator.SetSampleRatePlay(48000, 300);
        engine->SetSampleRateRec(48000, 300);
        ASSERT_EQ(engine->WavePlayRec(0, 0, static_cast<std::int16_t>(level),
                                      static_cast<std::int16_t>(level),
                                      static_cast<std::uint32_t>(frequency), 0, 50, wdm()),
                  0);
    }
    // A sine as long as a point of a stepped-sine sweep at f Hz lasts.
    void recordSweepPoint(std::uint32_t f, int level) {
        // The engine derives the length from half the frequency, and the halving is integer
        // division: 63 Hz passes 31.
        engine->SetDauer_msToFrequencyRecPlay(f / 2, "");
        ASSERT_EQ(engine->WavePlayRec(0, 0, static_cast<std::int16_t>(level),
                                      static_cast<std::int16_t>(level), f, 0, 50, wdm()),
                  0);
    }
    // Box type 4 unless a test asks otherwise. A failed analysis fails the test but still returns
    // the measurement.
    z5::core::TMesswerte analyse(int boxType = 4) {
        z5::core::TMesswerte m;
        m.VARDOBOXType = static_cast<std::uint8_t>(boxType);
        EXPECT_TRUE(analysis->AnalogMesswerte(m, z5::core::TFilterMMIO{}));
        return m;
    }

    VirtualBench bench;
    Path path;
    SignalGenerator generator{5};
    dsp::DspBuffers dsp;
    RecordingSink sink;
    z5::test::FakeEngineHost program;
    // engine and analysis are declared after the generator, bench, dsp and sink they get
    // references to, so those are built first and destroyed last.
    std::unique_ptr<PlayRecordEngine> engine;
    std::unique_ptr<LevelAnalysis> analysis;
};

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr double kRv = 470.0; // the adapter's series resistor, Ohm

// Textbook impedances, Ohm.
Complex seriesRL(double R, double L, double f) {
    // At 1 kHz, 8 Ohm + 1 mH gives 8 + j6.28 Ohm.
    return R + Complex(0, 2 * kPi * f * L);
}
Complex seriesRC(double R, double C, double f) {
    // At 1 kHz, 8 Ohm + 22 uF gives 8 - j7.23 Ohm, because 1/(j w C) is negative imaginary.
    return R + 1.0 / Complex(0, 2 * kPi * f * C);
}
// A moving-coil driver: Re + jwLe in series with the motional parallel resonance of
// Res = Re·Qms/Qes and quality Qms at fs.
Complex driver(double Re, double Le, double fs, double Qms, double Qes, double f) {
    // With Re 6, Qms 4 and Qes 0.5, Res is 48 Ohm. At f = fs the bracket is zero, so |Z| peaks at
    // about Re + Res = 54 Ohm plus the small jwLe.
    const double Res = Re * Qms / Qes;
    return Re + Complex(0, 2 * kPi * f * Le) + Res / Complex(1, Qms * (f / fs - fs / f));
}

double degreesOf(Complex z) {
    // std::arg gives -180 to +180 degrees, so the phase never folds beyond that range.
    return std::arg(z) * 180 / kPi;
}

// Rv is left at the setup's default, and the adapter is held in position Z whatever the mode.
BenchSetup resistorInZ(double ohms) {
    BenchSetup setup;
    setup.position = AdapterPosition::Z;
    setup.positionFollowsMode = false;
    setup.load.rlc = {false, ohms, 0.0, 0.0};
    return setup;
}

// Unlike resistorInZ, this sets Rv to kRv explicitly, so the phase formula in the impedance test
// uses the same resistor the bench uses.
BenchSetup loadInZ(const Load& load, int benchLatency) {
    BenchSetup setup;
    setup.position = AdapterPosition::Z;
    setup.positionFollowsMode = false;
    setup.Rv = kRv;
    setup.load = load;
    setup.converter.latencySamples = benchLatency;
    return setup;
}

// A 16-bit stream recording with `count` frames of both inputs silent from `from` on, as a
// card that drops a moment of its input leaves it.
void dropFrames(PlayRecordEngine& engine, std::size_t from, std::size_t count) {
    // The false argument gives the 16-bit stream recording's frame count. Every frame of both
    // inputs is copied through recordedSample, the window [from, from + count) is written as 0,
    // and the whole recording is handed back through useRecording.
    const std::size_t frames = engine.GetRealFrameSizeRec(false);
    std::vector<std::int16_t> input1(frames), input2(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const bool dropped = i >= from && i < from + count;
        input1[i] = dropped ? 0 : engine.recordedSample(i, 0);
        input2[i] = dropped ? 0 : engine.recordedSample(i, 1);
    }
    engine.useRecording(input1, input2);
}

TEST(LevelAnalysis, ImpedanceAndPhaseOfReactiveLoadsAcrossTheBand) {
    Load rl;
    rl.rlc = {false, 8.0, 1e-3, 0.0};
    Load rc;
    rc.rlc = {false, 8.0, 0.0, 22e-6};
    Load speaker;
    speaker.kind = LoadKind::Driver;
    speaker.driver.Re = 6.0;
    speaker.driver.Le = 0.5e-3;
    speaker.driver.fs = 50.0;
    speaker.driver.Qms = 4.0;
    speaker.driver.Qes = 0.5;
    struct Case {
        const char* name;
        Load load;
        std::function<Complex(double)> truth;
        int benchLatency; // samples: shifts where in its period the recording starts
    };
    const Case cases[] = {
        {"8 Ohm + 1 mH", rl, [](double f) { return seriesRL(8.0, 1e-3, f); }, 0},
        {"8 Ohm + 22 uF", rc, [](double f) { return seriesRC(8.0, 22e-6, f); }, 331},
        {"driver", speaker, [](double f) { return driver(6.0, 0.5e-3, 50.0, 4.0, 0.5, f); }, 97},
    };
    // 50 Hz is the driver's fs, where its impedance peaks and its phase crosses zero. The list
    // reaches 20 Hz and 20 kHz so both band edges are checked.
    const std::uint32_t frequencies[] = {20, 40, 50, 63, 100, 1000, 5000, 10000, 20000};
    for (const Path path : {Path::Stream, Path::Callback}) {
        for (const auto& c : cases) {
            // Each load gets a fresh rig per path, so its latency and load never leak into the
            // next case.
            Rig rig(loadInZ(c.load, c.benchLatency), path);
            for (const std::uint32_t f : frequencies) {
                SCOPED_TRACE(testing::Message()
                             << c.name << " at " << f << " Hz, "
                             << (path == Path::Stream ? "stream" : "callback") << " path");
                rig.recordSweepPoint(f, 20000);
                const Complex Z = c.truth(f);
                // Input 2 across the load, input 1 before Rv: U2/U1 = Z / (Rv + Z).
                const double phase = degreesOf(Z / (kRv + Z));
                // Both box types must give the same |Z|, phase and completeness for every load and
                // frequency.
                for (const int boxType : {0, 3}) {
                    const auto m = rig.analyse(boxType);
                    // The tolerance scales with |Z|: 0.27 Ohm at the driver's 54 Ohm peak, 0.04
                    // Ohm for 8 Ohm.
                    EXPECT_NEAR(m.X, std::abs(Z), std::abs(Z) * 0.005) << "|Z| within 0.5 %";
                    EXPECT_NEAR(m.Phase, phase, 1.0) << "degrees, box type " << boxType;
                    EXPECT_EQ(m.bSignalUnvollstaendig, 0) << "the tone's own end is no dropout";
                }
            }
        }
    }
}

TEST(LevelAnalysis, PhaseOfATwoPortLeadsPositiveAndLagsNegative) {
    struct Case {
        TwoPort twoPort;
        double f;
        double degrees; // arg of the textbook response
    };
    TwoPort rcLowPass; // 1 kHz corner: -45 degrees there
    rcLowPass.rcNetwork = true;
    rcLowPass.rcR = 1000.0;
    // C = 1/(2 pi f R) with R = 1000 Ohm and f = 1 kHz, about 159 nF, puts the corner at 1 kHz.
    rcLowPass.rcC = 1.0 / (2 * kPi * 1000.0 * 1000.0);
    TwoPort highPass2; // 2nd-order Butterworth at 200 Hz: +90 degrees at its corner
    highPass2.highPassOrder = 2;
    highPass2.highPassHz = 200.0;
    const auto butterworthHighPass = [](double f, double fc) {
        const Complex s(0, f / fc);
        // At f = fc, s = j, so s² = -1 and the denominator is j·sqrt2. The ratio is j/sqrt2, which
        // is +90 degrees. Below the corner the angle grows toward 180.
        return degreesOf(s * s / (s * s + std::sqrt(2.0) * s + 1.0));
    };
    const Case cases[] = {
        {rcLowPass, 1000.0, -45.0},
        {rcLowPass, 10000.0, degreesOf(1.0 / Complex(1, 10.0))},
        {highPass2, 200.0, 90.0},
        {highPass2, 50.0, butterworthHighPass(50.0, 200.0)}, // beyond 90: no fold-back
        {highPass2, 20.0, butterworthHighPass(20.0, 200.0)},
    };
    for (const Path path : {Path::Stream, Path::Callback}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.f << " Hz, expected " << c.degrees);
            BenchSetup setup;
            setup.position = AdapterPosition::AE;
            setup.positionFollowsMode = false;
            setup.twoPort = c.twoPort;
            Rig rig(setup, path);
            // Only whole-hertz frequencies are used, so the cast loses nothing.
            rig.recordSweepPoint(static_cast<std::uint32_t>(c.f), 20000);
            EXPECT_NEAR(rig.analyse(0).Phase, c.degrees, 1.0);
            EXPECT_NEAR(rig.analyse(3).Phase, c.degrees, 1.0);
        }
    }
}

TEST(LevelAnalysis, PhaseSignHoldsWhateverPhaseTheRecordingStartsAt) {
    // A 2nd-order Butterworth low-pass at 1 kHz lags by atan2(sqrt2·x, 1 - x²): 30 degrees at
    // x = 0.374, 150 degrees at x = 2.80. The bench's latency moves the start of the recording
    // through the tone's period.
    TwoPort lowPass2;
    lowPass2.lowPassOrder = 2;
    lowPass2.lowPassHz = 1000.0;
    // Negated because a low-pass lags. atan2 lets the lag run past 90 degrees above the corner (x
    // > 1) instead of folding back as atan would.
    const auto lag = [](double f) {
        const double x = f / 1000.0;
        return -std::atan2(std::sqrt(2.0) * x, 1 - x * x) * 180 / kPi;
    };
    for (const double f : {374.0, 2800.0}) {
        // Each latency starts the recording at another point of the tone's period; the sign of the
        // phase must not depend on it.
        for (const int latency : {0, 7, 19, 44, 61, 90}) {
            SCOPED_TRACE(testing::Message() << f << " Hz, latency " << latency);
            BenchSetup setup;
            setup.position = AdapterPosition::AE;
            setup.positionFollowsMode = false;
            setup.twoPort = lowPass2;
            setup.converter.latencySamples = latency;
            // Stream path only: the latency is set on the converter, the path both analyses share.
            Rig rig(setup);
            rig.recordSweepPoint(static_cast<std::uint32_t>(f), 20000);
            EXPECT_NEAR(rig.analyse(3).Phase, lag(f), 1.0);
        }
    }
}

TEST(LevelAnalysis, ADropoutAnywhereIsReportedButNotTheTonesOwnEnd) {
    struct Case {
        std::uint32_t f;
        int level;
        const char* why;
    };
    const Case cases[] = {
        {20, 10000, "the 20 Hz tone ends early, silence follows in the recording"},
        {20, 300, "a quiet 20 Hz tone stays below 10 digits for 25 samples at each crossing"},
        {1000, 10000, "a tone that lasts the whole recording"},
    };
    BenchSetup flat;
    flat.position = AdapterPosition::AE;
    flat.positionFollowsMode = false;
    for (const Path path : {Path::Stream, Path::Callback}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.why);
            Rig rig(flat, path);
            rig.recordSweepPoint(c.f, c.level);
            // The recording as played must not count as a dropout, even where the tone stops
            // before the recording does.
            EXPECT_EQ(rig.analyse().bSignalUnvollstaendig, 0);
            // The edit below uses the 16-bit stream recording, so the callback path only checks
            // the unedited case.
            if (path != Path::Stream) {
                continue;
            }
            // The card drops 1 ms of both inputs 70 % into the recording, past the settling.
            const std::size_t frames = rig.engine->GetRealFrameSizeRec(true);
            // For example, 14400 frames gives a start of 10080, late enough that the settling at
            // the start is over.
            const std::size_t from = frames * 7 / 10;
            // 48 frames is 1 ms at 48 kHz.
            dropFrames(*rig.engine, from, 48);
            // Both inputs are silenced, and the analysis reports 3 for that.
            EXPECT_EQ(rig.analyse().bSignalUnvollstaendig, 3) << "both inputs dropped out";
        }
    }
}

TEST(LevelAnalysis, LoudInputOneIsReportedEvenWhenInputTwoIsQuiet) {
    Rig rig(resistorInZ(10.0));
    // 32767/sqrt2 is 23170. Input 2 reads only 10 Ohm of the divider, so it is much quieter.
    rig.record(1000, 32767); // RMS 23170 on input 1, about 480 on input 2
    z5::core::TMesswerte m;
    m.VARDOBOXType = 4;
    // The return value is ignored here; the test is about the one High report it posts.
    rig.analysis->AnalogMesswerte(m, z5::core::TFilterMMIO{});
    ASSERT_EQ(rig.sink.posts.size(), 1u);
    EXPECT_EQ(rig.sink.posts[0].message, Report::High);
    // For High, the first number is the peak reading of the loud input, not its RMS.
    EXPECT_NEAR(rig.sink.posts[0].wParam, 32767, 2) << "peak of input 1";
}

TEST(LevelAnalysis, CheckPegelAgainstItsWindow) {
    Rig rig(resistorInZ(10.0));
    // 10000/sqrt2 is 7071.
    rig.record(1000, 10000); // input 1: RMS 7071, peak 10000
    struct Case {
        int low;
        int high;
        bool peak;
        Report message;
        long dB;
    };
    const Case cases[] = {
        {7000, 7200, false, Report::Ok, 0},
        {14142, 20000, false, Report::Low, -6},
        {1000, 3536, false, Report::High, 6},
        {9000, 11000, true, Report::Ok, 0},
    };
    // The cases: 7071 lies inside 7000..7200, so Ok. 20·log10(7071/14142) = -6 dB, so Low.
    // 20·log10(7071/3536) = +6 dB, so High. The peak of 10000 lies inside 9000..11000, so Ok.
    for (const auto& c : cases) {
        rig.sink.posts.clear();
        const int value = rig.analysis->CheckPegel(true, c.low, c.high, 4800, c.peak);
        // The return value is the peak or the RMS, whichever the last argument picks, and the
        // window is judged on that reading.
        EXPECT_NEAR(value, c.peak ? 10000 : 7071, c.peak ? 2 : 3);
        ASSERT_EQ(rig.sink.posts.size(), 1u);
        EXPECT_EQ(rig.sink.posts[0].message, c.message) << c.low << ".." << c.high;
        EXPECT_EQ(rig.sink.posts[0].lParam, c.dB);
    }
}

TEST(LevelAnalysisNoise, RefusedParameters) {
    struct Case {
        float Q;
        int N;
        float start;
        float stop;
        const char* message;
    };
    const Case cases[] = {
        {1.4f, 1, 20, 20000, "PNOISE ERROR:Q<=1"},
        {49.6f, 1, 20, 20000, "PNOISE ERROR:Q>50"},
        {12, 21, 20, 20000, "PNOISE ERROR:n>MaxN"},
        {12, 1, 2000, 200, "PNOISE ERROR:StartFr>StopFr"},
        {12, 1, 0, 20000, "PNOISE ERROR:StartFr/StopFr<0"},
    };
    Rig rig(resistorInZ(10.0));
    std::vector<std::string> boxes;
    // Refusals are caught as strings instead of being shown, so the exact text can be compared.
    rig.analysis->setMessageBox([&](const std::string& text) { boxes.push_back(text); });
    // One curve serves every case, since no refused run is expected to fill it.
    auto curve = z5::core::TDatentyp::allocate(1);
    for (const auto& c : cases) {
        boxes.clear();
        z5::core::TFilterMMIO f;
        f.Q = c.Q;
        f.N = static_cast<std::uint16_t>(c.N);
        f.StartFr = c.start;
        f.StopFr = c.stop;
        int rms = 0;
        // Each case breaks one limit. The run must fail and post exactly that one message.
        EXPECT_FALSE(rig.analysis->PNoise(f, curve.get(), true, 0, 32767, 0, 8000, rms, false, 500,
                                          2500, 0));
        EXPECT_EQ(boxes, std::vector<std::string>{c.message});
    }
}

// A pink-noise analysis (Q 12, 20 Hz .. 20 kHz) of a flat system (gain 1) on a DC-coupled card,
// the noise played for `durationMs` per repetition.
struct PinkNoiseRun {
    // Static, so the ideal-noise test can build the same flat bench without running a noise
    // analysis.
    static BenchSetup flatSetup(int rate) {
        BenchSetup flat;
        flat.position = AdapterPosition::AE;
        flat.positionFollowsMode = false;
        flat.converter.sampleRate = rate;
        return flat;
    }

    PinkNoiseRun(std::uint16_t repetitions, std::uint32_t durationMs, int rate = 48000,
                 Path path = Path::Stream)
        : setup(flatSetup(rate)), rig(setup, path) {
        // The rates are set again with durationMs, overriding the 300 ms that Rig set, because the
        // noise plays that long per repetition.
        rig.generator.SetSampleRatePlay(static_cast<std::uint32_t>(rate), durationMs);
        rig.engine->SetSampleRateRec(static_cast<std::uint32_t>(rate), durationMs);
        filter.Q = 12;
        filter.N = repetitions;
        filter.StartFr = 20;
        filter.StopFr = 20000;
        filter.IIRCount_fum = 1;
        filter.MStartFr = 40;
        filter.MStopFr = 16000;
        // The result is kept in ok instead of asserted, so each test decides how to treat a failed
        // run.
        ok = rig.analysis->PNoise(filter, curve.get(), false, 0, 32767, 0, 8000, rms, false,
                                  durationMs, 2500, 0);
    }

    BenchSetup setup;
    Rig rig;
    std::unique_ptr<z5::core::TDatentyp> curve = z5::core::TDatentyp::allocate(1);
    z5::core::TFilterMMIO filter;
    int rms = 0;
    bool ok = false;
};

TEST(LevelAnalysisNoise, BandBankFromTwentyHertzToTwentyKilohertz) {
    // Two repetitions of 2 s each.
    PinkNoiseRun run(2, 2000);
    ASSERT_TRUE(run.ok);
    const auto& curve = run.curve;
    const auto& f = run.filter;
    const auto& rig = run.rig;
    const int rms = run.rms;
    ASSERT_EQ(curve->eintraege, 88u) << "points 1 + 1/12 apart";
    EXPECT_FLOAT_EQ(curve->xx[0], 20.0f);
    EXPECT_NEAR(curve->xx[1], 20.0f * 13.0f / 12.0f, 1e-3f);
    float top = -1000;
    for (std::uint32_t k = 0; k < curve->eintraege; ++k) {
        top = std::max(top, curve->yy[k]);
    }
    // The curve is relative: the loudest band reads exactly 0 dB and the others are below it.
    EXPECT_FLOAT_EQ(top, 0.0f) << "normalised to the highest band";
    EXPECT_GT(f.Max, f.Min);
    EXPECT_GT(rms, 100);
    // Once the run ends, the last report must be NoiseDone.
    EXPECT_EQ(rig.sink.posts.back().message, Report::NoiseDone);
}

TEST(LevelAnalysisFft, SpectrumPointsAndATone) {
    BenchSetup flat;
    flat.position = AdapterPosition::AE;
    flat.positionFollowsMode = false;
    struct Case {
        std::uint64_t frequency;
        std::uint8_t window;
        double toleranceDb; // Hanning loses up to 1.42 dB between bins
    };
    // 1500 Hz is exactly bin 256 (1500/5.859375), so the tolerance is tight. 1000 Hz falls at bin
    // 170.67, between bins, where the Hanning window loses level. Window 0 repeats the on-bin case
    // without that window.
    const Case cases[] = {{1500, 1, 0.05}, {1000, 1, 1.5}, {1500, 0, 0.05}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frequency);
        Rig rig(flat);
        rig.generator.by24bitWASAPI = 16;
        rig.generator.devicePath = z5::audio::DevicePath::Streams;
        rig.generator.SetSampleRatePlay(48000, 300);
        rig.engine->SetSampleRateRec(48000, 300);
        auto curve = z5::core::TDatentyp::allocate(1);
        EXPECT_TRUE(rig.analysis->FFTMeas(48000, 8192, curve.get(), true, 0, 32767, c.window, 2,
                                          c.frequency, 16384));
        ASSERT_EQ(curve->eintraege, 4096u);
        // The bin width is 48000/8192 = 5.859375 Hz. The curve holds bins 1 to 4096, so it ends at
        // 24 kHz.
        EXPECT_FLOAT_EQ(curve->xx[0], 5.859375f);
        EXPECT_FLOAT_EQ(curve->xx[4095], 24000.0f);
        const auto peak = std::max_element(curve->yy.begin(), curve->yy.begin() + 4096);
        // The + 1 is there because xx[0] is bin 1, not bin 0.
        const auto bin = static_cast<std::size_t>(peak - curve->yy.begin()) + 1;
        EXPECT_EQ(bin, static_cast<std::size_t>(std::lround(c.frequency / 5.859375)));
        // 2|X| of an unscaled transform: amplitude x n / 2, halved by the Hanning window.
        const double amplitude = 16384.0 / 32767.0;
        // With Hanning: 0.50002 · 4096 · 0.5 · 2 ≈ 2048. Without it: about 4096.
        const double expected = amplitude * 8192 / 2 * (c.window == 1 ? 0.5 : 1.0) * 2;
        EXPECT_NEAR(20 * std::log10(*peak / expected), 0.0, c.toleranceDb);
    }
}

// Ideal pink noise over one period of n samples: a tone on every bin k of the period with an
// amplitude of 1/sqrt(f) and a random phase, so each band's expected power is exactly the sum
// over its bins, free of the scatter of random noise. RMS about 3000 digits.
std::vector<double> idealPink(std::size_t n, std::uint32_t seed) {
    // The fixed seed makes the noise, and so each run, repeatable.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> phase(0.0, 2 * kPi);
    std::vector<Complex> spectrum(n);
    // Amplitude 1/sqrt(k) gives power 1/k, the same power per octave. Mirroring each bin as a
    // conjugate makes the inverse transform real. Bin 0 and bin n/2 stay zero.
    for (std::size_t k = 1; k < n / 2; ++k) {
        spectrum[k] = std::polar(1.0 / std::sqrt(static_cast<double>(k)), phase(random));
        spectrum[n - k] = std::conj(spectrum[k]);
    }
    // Whatever scale the inverse transform applies is undone by the rescaling below.
    dsp::ComplexFft(n).inverse(spectrum);
    std::vector<double> x(n);
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = spectrum[i].real();
        sum += x[i] * x[i];
    }
    // The samples are scaled so their RMS is exactly 3000.
    const double scale = 3000.0 / std::sqrt(sum / static_cast<double>(n));
    for (double& v : x) {
        v *= scale;
    }
    return x;
}

// Puts `signal` (repeated) on both inputs of a stream-path recording that the analyses read.
void fakeRecording(PlayRecordEngine& engine, const std::vector<double>& signal,
                   std::size_t frames) {
    std::vector<std::int16_t> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        // The signal repeats modulo its length, and each sample is rounded to the nearest integer.
        samples[i] = static_cast<std::int16_t>(std::nearbyint(signal[i % signal.size()]));
    }
    engine.useRecording(samples, samples);
}

// Mean of the curve in dB over the band [from, to) Hz.
double meanDb(const z5::core::TDatentyp& curve, double from, double to) {
    double sum = 0;
    int count = 0;
    for (std::uint32_t k = 0; k < curve.eintraege; ++k) {
        if (curve.xx[k] >= from && curve.xx[k] < to) {
            sum += curve.yy[k];
            ++count;
        }
    }
    // -999 marks a band that holds no curve point.
    return count > 0 ? sum / count : -999;
}

TEST(LevelAnalysisNoise, IdealPinkNoiseReadsFlatUpToTwentyKilohertz) {
    for (const int rate : {44100, 48000}) {
        SCOPED_TRACE(rate);
        Rig rig(PinkNoiseRun::flatSetup(rate));
        rig.engine->SetSampleRateRec(static_cast<std::uint32_t>(rate), 300);
        // 2^18 = 262144 samples per period.
        const auto pink = idealPink(std::size_t{1} << 18, 3);
        // 92 % of the recording is analysed: exactly four periods.
        fakeRecording(*rig.engine, pink, static_cast<std::size_t>(4 * pink.size() / 0.92) + 1);
        z5::core::TFilterMMIO f;
        f.Q = 12;
        f.N = 1;
        f.StartFr = 20;
        f.StopFr = 20000;
        f.IIRCount_fum = 1;
        auto curve = z5::core::TDatentyp::allocate(1);
        int rms = 0;
        ASSERT_TRUE(
            rig.analysis->PNoise(f, curve.get(), false, 0, 32767, 0, 0, rms, false, 300, 2500, 0));
        ASSERT_GT(curve->eintraege, 80u);
        EXPECT_GT(curve->xx[curve->eintraege - 1], 19000.0f);
        const double mean = meanDb(*curve, 0, 1e6);
        for (std::uint32_t k = 0; k < curve->eintraege; ++k) {
            // Each band must lie within 0.3 dB of the curve's mean.
            EXPECT_NEAR(curve->yy[k], mean, 0.3) << curve->xx[k] << " Hz";
        }
    }
}

// The generator's pink noise through a flat system on a DC-coupled card, end to end: per
// octave the mean of the bands lies within 0.5 dB of the mean of all. A band of B Hz measured
// for T s scatters by 4.3/sqrt(B T) dB; 4 x 11 s give 0.5 dB for one band at 20 Hz, and about
// 0.2 dB for the mean of an octave's eight bands.
TEST(LevelAnalysisNoise, FlatSystemReadsFlatByThePinkNoiseOfTheGenerator) {
    struct Case {
        int rate;
        Path path;
        std::uint32_t durationMs;
    };
    // Each case covers a different rate and device path. The longer 12 s run on the stream path
    // keeps the scatter within the bound given above.
    const Case cases[] = {{44100, Path::Stream, 12000}, {48000, Path::Callback, 10000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        PinkNoiseRun run(4, c.durationMs, c.rate, c.path);
        ASSERT_TRUE(run.ok);
        const auto& curve = *run.curve;
        const double all = meanDb(curve, 0, 1e6);
        // The octaves start at 20, 40, ... up to 10240. The next doubling, 20480, ends the loop,
        // so the last octave reaches beyond 20 kHz.
        for (double octave = 20; octave < 20000; octave *= 2) {
            EXPECT_NEAR(meanDb(curve, octave, 2 * octave), all, 0.5) << "octave from " << octave;
        }
        // 20001 keeps a point at exactly 20 kHz inside the half-open band.
        EXPECT_NEAR(meanDb(curve, 16000, 20001), all, 0.5) << "the top bands";
    }
}

TEST(LevelAnalysis, TriggerAndReferenceResistor) {
    Rig rig(resistorInZ(10.0));
    rig.record(1000, 10000);
    // Positions step by 4 per frame, as GetRecData reads them, so position - 4 is the frame
    // before. A sign change between the two frames marks the crossing.
    const std::uint32_t position = rig.analysis->Trigger(true, 0);
    EXPECT_EQ(position % 4, 0u);
    const int before = rig.engine->GetRecData(position - 4, true);
    const int at = rig.engine->GetRecData(position, true);
    EXPECT_TRUE((before < 0) != (at < 0)) << before << " -> " << at;

    // 470 is the default in effect: resistorInZ never sets Rv, and the zero is ignored.
    EXPECT_EQ(rig.analysis->SetRv(0), 470) << "zero is ignored";
    EXPECT_EQ(rig.analysis->SetRv(1000), 1000);
    EXPECT_EQ(LevelAnalysis::getversionwavcore32(), 21733);
}

} // namespace
