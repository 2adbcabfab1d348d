#include "audio/LevelAnalysis.h"

#include "audio/PlayRecordEngine.h"
#include "audio/device/bench/BenchModel.h"
#include "audio/device/bench/VirtualBench.h"
#include "audio/dsp/DspBuffers.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <numbers>

using namespace z5::audio;
using namespace z5::audio::bench;

namespace {

struct RecordingSink : LevelMessageSink {
    struct Post {
        int message;
        long wParam;
        long lParam;
    };
    std::vector<Post> posts;
    void post(int message, long wParam, long lParam) override {
        posts.push_back({message, wParam, lParam});
    }
};

// One stream-path recording of a sine on the bench, analysed.
struct Rig {
    explicit Rig(const BenchSetup& setup) : bench(setup) {
        EngineHooks hooks;
        hooks.sleepMs = [](int) {};
        engine = std::make_unique<PlayRecordEngine>(generator, &bench.exclusiveDevices(), nullptr,
                                                    hooks);
        analysis = std::make_unique<LevelAnalysis>(*engine, dsp, sink);
    }
    void record(double frequency, int level) {
        generator.by24bitWASAPI = 16;
        generator.byReadASIOdata = 1;
        generator.SetSampleRatePlay(48000, 300);
        engine->SetSampleRateRec(48000, 300);
        ASSERT_EQ(engine->WavePlayRec(0, 0, static_cast<std::int16_t>(level),
                                      static_cast<std::int16_t>(level),
                                      static_cast<std::uint32_t>(frequency), 0, 50, 1),
                  0);
    }

    VirtualBench bench;
    SignalGenerator generator{5};
    dsp::DspBuffers dsp;
    RecordingSink sink;
    std::unique_ptr<PlayRecordEngine> engine;
    std::unique_ptr<LevelAnalysis> analysis;
};

BenchSetup resistorInZ(double ohms) {
    BenchSetup setup;
    setup.position = AdapterPosition::Z;
    setup.positionFollowsMode = false;
    setup.load.rlc = {false, ohms, 0.0, 0.0};
    return setup;
}

BenchSetup rcInAe() {
    BenchSetup setup;
    setup.position = AdapterPosition::AE;
    setup.positionFollowsMode = false;
    setup.twoPort.rcNetwork = true;
    setup.twoPort.rcR = 1000.0;
    setup.twoPort.rcC = 1.0 / (2 * std::numbers::pi * 1000.0 * 1000.0); // corner 1 kHz
    return setup;
}

TEST(LevelAnalysis, ImpedanceOfAResistorAndTheFrequency) {
    Rig rig(resistorInZ(10.0));
    rig.record(1000, 20000);
    z5::core::TMesswerte m;
    m.VARDOBOXType = 4;
    ASSERT_TRUE(rig.analysis->AnalogMesswerte(m, z5::core::TFilterMMIO{}));
    const double truth = std::abs(loadImpedance(rig.bench.setup().load, 1000.0));
    EXPECT_NEAR(m.X, truth, truth * 0.005) << "within 0.5 % of the bench";
    EXPECT_NEAR(m.FrequenzL, 1000.0f, 1.0f);
    EXPECT_NEAR(m.UeffL, 20000 / std::sqrt(2.0), 30.0);
    EXPECT_EQ(m.bSignalUnvollstaendig, 0);
    ASSERT_FALSE(rig.sink.posts.empty());
    EXPECT_EQ(rig.sink.posts.back().message, kMsgLevelOk);
}

TEST(LevelAnalysis, PhaseOfAnRcNetworkByBothMethods) {
    for (const int boxType : {3, 0}) {
        // Frequencies whose periods are no whole number of samples, so the two-voltage method
        // finds a sample close to a zero crossing.
        for (const double f : {150.0, 310.0, 610.0}) {
            SCOPED_TRACE(std::to_string(boxType) + " / " + std::to_string(f));
            Rig rig(rcInAe());
            rig.record(f, 20000);
            z5::core::TMesswerte m;
            m.VARDOBOXType = static_cast<std::uint8_t>(boxType);
            ASSERT_TRUE(rig.analysis->AnalogMesswerte(m, z5::core::TFilterMMIO{}));
            const double truth =
                std::arg(twoPortResponse(rig.bench.setup().twoPort, f)) * 180 / std::numbers::pi;
            EXPECT_NEAR(m.Phase, truth, 1.0) << "degrees";
        }
    }
}

TEST(LevelAnalysis, LoudInputOneIsReportedEvenWhenInputTwoIsQuiet) {
    Rig rig(resistorInZ(10.0));
    rig.record(1000, 32767); // RMS 23170 on input 1, about 480 on input 2
    z5::core::TMesswerte m;
    m.VARDOBOXType = 4;
    rig.analysis->AnalogMesswerte(m, z5::core::TFilterMMIO{});
    ASSERT_EQ(rig.sink.posts.size(), 1u);
    EXPECT_EQ(rig.sink.posts[0].message, kMsgLevelHigh);
    EXPECT_NEAR(rig.sink.posts[0].wParam, 32767, 2) << "peak of input 1";
}

TEST(LevelAnalysis, CheckPegelAgainstItsWindow) {
    Rig rig(resistorInZ(10.0));
    rig.record(1000, 10000); // input 1: RMS 7071, peak 10000
    struct Case {
        int low;
        int high;
        bool peak;
        int message;
        long dB;
    };
    const Case cases[] = {
        {7000, 7200, false, kMsgLevelOk, 0},
        {14142, 20000, false, kMsgLevelLow, -6},
        {1000, 3536, false, kMsgLevelHigh, 6},
        {9000, 11000, true, kMsgLevelOk, 0},
    };
    for (const auto& c : cases) {
        rig.sink.posts.clear();
        const int value = rig.analysis->CheckPegel(true, c.low, c.high, 4800, c.peak);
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
    rig.analysis->setMessageBox([&](const std::string& text) { boxes.push_back(text); });
    auto curve = z5::core::TDatentyp::allocate(1);
    for (const auto& c : cases) {
        boxes.clear();
        z5::core::TFilterMMIO f;
        f.Q = c.Q;
        f.N = static_cast<std::uint16_t>(c.N);
        f.StartFr = c.start;
        f.StopFr = c.stop;
        int rms = 0;
        EXPECT_FALSE(rig.analysis->PNoise(f, curve.get(), true, 0, 32767, 0, 8000, rms, false, 500,
                                          2500, 0));
        EXPECT_EQ(boxes, std::vector<std::string>{c.message});
    }
}

// A pink-noise analysis (Q 12, 20 Hz .. 20 kHz, 2 s per repetition at 48 kHz) of a flat
// system behind an AC-coupled card: the noise carries a DC offset that a card blocks.
struct PinkNoiseRun {
    static BenchSetup flatSetup() {
        BenchSetup flat;
        flat.position = AdapterPosition::AE;
        flat.positionFollowsMode = false;
        flat.converter.dcBlockHz = 20.0;
        return flat;
    }

    explicit PinkNoiseRun(std::uint16_t repetitions) : setup(flatSetup()), rig(setup) {
        rig.generator.by24bitWASAPI = 16;
        rig.generator.byReadASIOdata = 1;
        rig.engine->SetSampleRateRec(48000, 2000);
        filter.Q = 12;
        filter.N = repetitions;
        filter.StartFr = 20;
        filter.StopFr = 20000;
        filter.IIRCount_fum = 1;
        filter.MStartFr = 40;
        filter.MStopFr = 16000;
        ok = rig.analysis->PNoise(filter, curve.get(), false, 0, 32767, 0, 8000, rms, false, 2000,
                                  2500, 0);
    }

    BenchSetup setup;
    Rig rig;
    std::unique_ptr<z5::core::TDatentyp> curve = z5::core::TDatentyp::allocate(1);
    z5::core::TFilterMMIO filter;
    int rms = 0;
    bool ok = false;
};

TEST(LevelAnalysisNoise, BandBankFromTwentyHertzToTwentyKilohertz) {
    PinkNoiseRun run(2);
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
    EXPECT_FLOAT_EQ(top, 0.0f) << "normalised to the highest band";
    EXPECT_GT(f.Max, f.Min);
    EXPECT_GT(rms, 100);
    EXPECT_EQ(rig.sink.posts.back().message, kMsgNoiseDone);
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
    const Case cases[] = {{1500, 1, 0.05}, {1000, 1, 1.5}, {1500, 0, 0.05}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frequency);
        Rig rig(flat);
        rig.generator.by24bitWASAPI = 16;
        rig.generator.byReadASIOdata = 1;
        rig.generator.SetSampleRatePlay(48000, 300);
        rig.engine->SetSampleRateRec(48000, 300);
        auto curve = z5::core::TDatentyp::allocate(1);
        EXPECT_TRUE(rig.analysis->FFTMeas(48000, 8192, curve.get(), true, 0, 32767, c.window, 2,
                                          c.frequency, 16384));
        ASSERT_EQ(curve->eintraege, 4096u);
        EXPECT_FLOAT_EQ(curve->xx[0], 5.859375f);
        EXPECT_FLOAT_EQ(curve->xx[4095], 24000.0f);
        const auto peak = std::max_element(curve->yy.begin(), curve->yy.begin() + 4096);
        const auto bin = static_cast<std::size_t>(peak - curve->yy.begin()) + 1;
        EXPECT_EQ(bin, static_cast<std::size_t>(std::lround(c.frequency / 5.859375)));
        // 2|X| of an unscaled transform: amplitude x n / 2, halved by the Hanning window.
        const double amplitude = 16384.0 / 32767.0;
        const double expected = amplitude * 8192 / 2 * (c.window == 1 ? 0.5 : 1.0) * 2;
        EXPECT_NEAR(20 * std::log10(*peak / expected), 0.0, c.toleranceDb);
    }
}

// What the band bank must give for the generator's pink noise through the bench: per band the
// power of |band|^2 x |pink bank|^2 x |bench|^2 summed over a fine frequency grid, in dB.
std::vector<double> expectedBandLevels(const BenchSetup& setup, const std::vector<float>& centres,
                                       float Q, double rate) {
    const PinkFilterBank pink = SignalGenerator::pinkFilterBank(static_cast<std::uint32_t>(rate));
    const auto pinkGain = [&](double f) {
        const std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * f / rate);
        std::complex<double> sum = 0;
        for (std::size_t j = 0; j < pink.count; ++j) {
            sum += pink.gain[j] * pink.coef[j] / (1.0 - (1.0 - pink.coef[j]) * z);
        }
        return std::norm(sum);
    };
    std::vector<double> levels;
    for (const float fm : centres) {
        const dsp::IIRType c = dsp::CalcIIRBandpass(Q, fm, static_cast<float>(rate));
        double power = 0;
        // Geometric grid around the band, 2000 points per band width.
        for (double f = fm / 2; f < std::min(2.0 * fm, rate / 2); f *= 1 + 1.0 / (Q * 2000)) {
            const std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * f / rate);
            const std::complex<double> band =
                (double(c.a0) + double(c.a1) * z + double(c.a2) * z * z) /
                (1.0 + double(c.b1) * z + double(c.b2) * z * z);
            power += std::norm(band) * pinkGain(f) * std::norm(benchResponse(setup, 1, 2, f)) *
                     f; // df on the geometric grid
        }
        levels.push_back(10 * std::log10(power));
    }
    return levels;
}

TEST(LevelAnalysisNoise, FlatSystemFollowsTheGeneratorsSpectrum) {
    PinkNoiseRun run(8);
    ASSERT_TRUE(run.ok);
    const auto& curve = run.curve;
    const BenchSetup& flat = run.setup;
    std::vector<float> centres(curve->xx.begin(), curve->xx.begin() + curve->eintraege);
    const auto expected = expectedBandLevels(flat, centres, 12, 48000);
    // Both curves relative to their mean over 300 Hz .. 16 kHz. Below that the fades of the
    // noise's DC offset leave energy in the narrow low bands, and the estimate scatters: a band
    // of B Hz measured for T s has a power scatter of 1/sqrt(B T); at 300 Hz (B = 25 Hz,
    // 8 x 1.84 s) that is 0.23 dB, so 0.75 dB is about three standard deviations.
    double measuredMean = 0, expectedMean = 0;
    std::size_t count = 0;
    for (std::size_t k = 0; k < centres.size(); ++k) {
        if (centres[k] >= 300 && centres[k] <= 16000) {
            measuredMean += curve->yy[k];
            expectedMean += expected[k];
            ++count;
        }
    }
    ASSERT_GT(count, 45u);
    measuredMean /= static_cast<double>(count);
    expectedMean /= static_cast<double>(count);
    for (std::size_t k = 0; k < centres.size(); ++k) {
        if (centres[k] >= 300 && centres[k] <= 16000) {
            EXPECT_NEAR(curve->yy[k] - measuredMean, expected[k] - expectedMean, 0.75)
                << centres[k] << " Hz";
        }
    }
}

TEST(LevelAnalysis, TriggerAndReferenceResistor) {
    Rig rig(resistorInZ(10.0));
    rig.record(1000, 10000);
    const std::uint32_t position = rig.analysis->Trigger(true, 0);
    EXPECT_EQ(position % 4, 0u);
    const int before = rig.engine->GetRecData(position - 4, true);
    const int at = rig.engine->GetRecData(position, true);
    EXPECT_TRUE((before < 0) != (at < 0)) << before << " -> " << at;

    EXPECT_EQ(rig.analysis->SetRv(0), 470) << "zero is ignored";
    EXPECT_EQ(rig.analysis->SetRv(1000), 1000);
    EXPECT_EQ(LevelAnalysis::getversionwavcore32(), 21733);
}

} // namespace
