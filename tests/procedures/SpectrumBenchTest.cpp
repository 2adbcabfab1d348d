// The spectrum (mode FFT) and the distortion against frequency (mode THD) end to end on the
// virtual bench, against textbook values written here: a memoryless Chebyshev distortion T_k
// driven at full scale adds exactly h_k of harmonic k (T_k(cos t) = cos kt); a Hann window
// reads a line d bins off a bin centre at sinc(d) / (1 - d^2) of its level; white noise of
// RMS s gives bins of RMS 2 s sqrt(0.375 N) / (0.5 N) in the spectrum's scale.

#include "core/CurveStore.h"
#include "core/Modes.h"
#include "core/NumberFormat.h"
#include "core/ProcedureRegistry.h"
#include "core/RunDriver.h"
#include "procedures/SpectrumMeasurement.h"
#include "procedures/ThdSweep.h"
#include "support/BenchRig.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

using namespace z5;
using namespace z5::audio::bench;

namespace {

constexpr double kPi = std::numbers::pi;

double db(double v) {
    return 20.0 * std::log10(v);
}

// A text with numbers as the user's locale writes them ("1.04" or "1,04").
std::string local(std::string text) {
    std::replace(text.begin(), text.end(), '.', core::userDecimalSeparator());
    return text;
}

// The number after `label` in a chart text, in the user's decimal notation; NaN when none.
double shownPercent(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos) {
        return std::nan("");
    }
    std::string number;
    for (std::size_t i = at + label.size();
         i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) ||
                             text[i] == core::userDecimalSeparator());
         ++i) {
        number += text[i] == core::userDecimalSeparator() ? '.' : text[i];
    }
    double value = std::nan("");
    std::from_chars(number.data(), number.data() + number.size(), value);
    return value;
}

// A session on the bench with both procedures registered, as the program wires them.
struct SpectrumRig : test::BenchRig {
    explicit SpectrumRig(const BenchSetup& setup) : test::BenchRig(setup) {
        spectrum.registerWith(registry);
        distortion.registerWith(registry);
        in.inidata.wavepegel = 32767; // levels re full scale
    }

    bool run(int mode, int channel = 1) { return runMode(registry, mode, channel); }

    // A tone of `hz` at `levelDb` re full scale on the line input the device feeds.
    void lineInTone(int hz, int levelDb, int fftExponent) {
        in.panel.fftLineIn = true;
        in.panel.fftElectricInput = 1;
        in.panel.fftTestSignal = true;
        in.panel.tbFFTestLEvel = levelDb;
        in.panel.TrackBarfft = fftExponent;
        ui.fmin = std::to_string(hz);
    }

    const core::TDatentyp& curve(int channel, int slot) { return *in.messdata(channel, slot); }

    procedures::SpectrumMeasurement spectrum{context()};
    procedures::ThdSweep distortion{context()};
    core::ProcedureRegistry registry;
};

// An amplifier with the given harmonics (ratios at full scale) in the line path, 6 dB down so
// the distorted full-scale tone stays clear of the inputs' clipping.
BenchSetup distortingAmplifier(double k2, double k3) {
    BenchSetup setup;
    setup.amplifier.inAePath = true;
    setup.amplifier.gainDb = -6.0;
    if (k2 > 0) {
        setup.amplifier.harmonicDb[0] = db(k2);
    }
    if (k3 > 0) {
        setup.amplifier.harmonicDb[1] = db(k3);
    }
    return setup;
}

double peakLevel(const core::TDatentyp& c) {
    return *std::max_element(c.yy.begin(), c.yy.begin() + c.eintraege);
}

double medianLevel(const core::TDatentyp& c) {
    std::vector<float> y(c.yy.begin(), c.yy.begin() + c.eintraege);
    std::nth_element(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(y.size() / 2), y.end());
    return y[y.size() / 2];
}

} // namespace

TEST(Spectrum, HarmonicsOfAOneKilohertzToneOnBothDevicePaths) {
    const double k2 = 0.01;
    const double k3 = 0.003;
    const double thd = 100.0 * std::hypot(k2, k3); // 1.04403 %
    for (const bool callback : {false, true}) {
        SCOPED_TRACE(callback ? "callback path" : "stream path");
        SpectrumRig rig(distortingAmplifier(k2, k3));
        if (callback) {
            rig.useCallbackPath();
        }
        rig.lineInTone(1000, 0, 14);
        ASSERT_TRUE(rig.run(core::kModeFFT));

        const procedures::ThdResult& r = rig.spectrum.lastThd();
        ASSERT_EQ(r.status, procedures::ThdStatus::Ok);
        EXPECT_NEAR(r.f0, 1000.0, 0.05);
        EXPECT_NEAR(100.0 * r.thd, thd, 0.01);
        EXPECT_NEAR(100.0 * r.harmonic(2).value(), 100.0 * k2, 0.01);
        EXPECT_NEAR(100.0 * r.harmonic(3).value(), 100.0 * k3, 0.01);
        for (int k = 4; k <= 7; ++k) {
            EXPECT_NEAR(100.0 * r.harmonic(k).value(), 0.0, 0.01) << "k" << k;
        }
        EXPECT_NEAR(db(r.harmonic(2).value()), -40.0, 0.05) << "1 % is -40 dB";

        const std::string& text = rig.chart.graphText;
        EXPECT_EQ(text.rfind(local("THD=1.04"), 0), 0u) << text;
        std::size_t at = 0;
        for (int k = 2; k <= 7; ++k) {
            const std::size_t found = text.find("k" + std::to_string(k) + ":", at);
            ASSERT_NE(found, std::string::npos) << "k" << k << " in order: " << text;
            at = found;
        }
        EXPECT_NEAR(shownPercent(text, "k2:"), 100.0 * k2, 0.01) << text;
        EXPECT_NEAR(shownPercent(text, "k3:"), 100.0 * k3, 0.01) << text;

        // The harmonics stand in the level spectrum where they belong: -6 dB of the amplifier,
        // then -40 dB (k2) below the tone.
        const core::TDatentyp& level = rig.curve(1, core::kSlotAmplitude);
        EXPECT_EQ(level.bEinheitIndex, 11);
        EXPECT_EQ(rig.chart.texts[1], "FFT");
        double atK2 = -300.0;
        for (std::uint32_t i = 0; i < level.eintraege; ++i) {
            if (std::abs(level.xx[i] - 2000.0f) < 3.0f) {
                atK2 = std::max(atK2, static_cast<double>(level.yy[i]));
            }
        }
        EXPECT_NEAR(atK2, -6.0 - 40.0, 1.5) << "peak bin of k2 (Hann scallop at most 1.4 dB)";
    }
}

// A full-scale tone reads 0 dB re full scale whatever the window, when it sits on a bin (3 kHz
// is bin 64 of 1024 at 48 kHz); at 1 kHz (bin 21.33) the Hann peak bin reads the scallop loss.
TEST(Spectrum, FullScaleToneLevelPerWindowAndHannScallopAtOneKilohertz) {
    struct Case {
        int hz;
        std::uint8_t window;
        double expectedDb;
    };
    const double d = 1000.0 * 1024 / 48000 - 21.0; // 1/3 bin off the peak bin
    const double hannScallop = std::sin(kPi * d) / (kPi * d) / (1.0 - d * d);
    const Case cases[] = {
        {3000, 0, 0.0}, {3000, 1, 0.0}, {3000, 2, 0.0}, {1000, 1, db(hannScallop)}, // -0.63 dB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hz) + " Hz, window " + std::to_string(c.window));
        SpectrumRig rig(BenchSetup{});
        rig.lineInTone(c.hz, 0, 10);
        rig.in.inidata.fftfensterindex = c.window;
        ASSERT_TRUE(rig.run(core::kModeFFT));
        const core::TDatentyp& level = rig.curve(1, core::kSlotAmplitude);
        ASSERT_EQ(level.eintraege, 426u) << "bins from 46.9 Hz below 20 kHz";
        EXPECT_NEAR(peakLevel(level), c.expectedDb, 0.1);
    }
}

// 24-bit inputs with the noise of a good converter (-120 dB re full scale) and nothing else:
// the floor reads the textbook bin level of that noise, far below what 16-bit samples would
// allow (-123 dB here). With a full-scale tone the floor rises to the 16-bit steps of the
// played tone, still below -130 dB.
TEST(Spectrum, NoiseFloorOfTwentyFourBitInputs) {
    BenchSetup setup;
    setup.converter.bits = 24;
    setup.converter.noiseFloorDbfs = -120.0;
    const double n = 1024.0;
    const double sigma = std::pow(10.0, -120.0 / 20.0);
    // The median of Rayleigh-distributed bins lies sqrt(ln 2) below their RMS.
    const double expected = db(4.0 * sigma * std::sqrt(0.375 / n) * std::sqrt(std::log(2.0)));
    for (const bool callback : {false, true}) {
        SCOPED_TRACE(callback ? "callback path" : "stream path");
        SpectrumRig rig(setup);
        rig.in.inidata.ActiveAudioInterface.iResolution = 24; // the stream's format
        rig.audio.applySampleRate(48000, 50);
        if (callback) {
            rig.useCallbackPath();
        }
        rig.lineInTone(1000, 0, 10);
        rig.in.panel.fftTestSignal = false;
        ASSERT_TRUE(rig.run(core::kModeFFT));
        EXPECT_NEAR(medianLevel(rig.curve(1, core::kSlotAmplitude)), expected, 1.0); // -143.9 dB

        rig.in.panel.fftTestSignal = true;
        ASSERT_TRUE(rig.run(core::kModeFFT));
        EXPECT_LT(medianLevel(rig.curve(1, core::kSlotAmplitude)), -130.0);
    }
}

TEST(Spectrum, WhatTheThdTextSaysWithoutAUsableTone) {
    struct Case {
        const char* name;
        bool tone;
        int hz;
        const char* text;
    };
    const Case cases[] = {
        // The first-start settings: a 20 Hz tone lies under one bin of 1024 points.
        {"20 Hz tone, 1024 points", true, 20, "THD: FFT too short for this tone"},
        {"nothing on the input", false, 1000, "THD: No signal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BenchSetup setup;
        setup.converter.noiseFloorDbfs = -100.0;
        SpectrumRig rig(setup);
        rig.lineInTone(c.hz, 0, 10);
        rig.in.panel.fftTestSignal = c.tone;
        rig.in.panel.fftElectricInput = 0; // the reference input: nothing when silent
        ASSERT_TRUE(rig.run(core::kModeFFT));
        EXPECT_EQ(rig.chart.graphText, c.text);
    }
}

// A device 12 dB louder than the inputs take: the spectrum is stored and the level error is
// reported as in the other modes; the distortion sweep ends at the first clipped point rather
// than show the card's own clipping as the device's distortion.
TEST(Spectrum, OverloadIsReported) {
    BenchSetup setup;
    setup.twoPort.gain = 4.0;
    {
        SpectrumRig rig(setup);
        rig.lineInTone(1000, 0, 12);
        EXPECT_TRUE(rig.run(core::kModeFFT));
        EXPECT_TRUE(rig.in.fehler.signalover);
        EXPECT_TRUE(rig.in.fehler.signal);
    }
    {
        SpectrumRig rig(setup);
        rig.in.panel.thdLineIn = true;
        rig.in.panel.thdpegel = 0;
        rig.in.panel.thdsingle = false;
        rig.ui.fmin = "100";
        rig.ui.fmax = "1000";
        EXPECT_FALSE(rig.run(core::kModeTHD));
        EXPECT_TRUE(rig.in.fehler.signalover);
        EXPECT_EQ(rig.curve(1, core::kSlotDistortion).eintraege, 0u);
        ASSERT_FALSE(rig.ui.infoLines.empty());
        EXPECT_EQ(rig.ui.infoLines.back().colour, core::InfoColour::Red);
        EXPECT_EQ(rig.ui.infoLines.back().text.rfind("f=100Hz: ", 0), 0u);
    }
}

// The noise floor of a quiet input without a test tone is the measurement itself: every pass
// stores its spectrum without a level error. With a tone, a quiet input still is one.
TEST(Spectrum, TheLowerLevelLimitAppliesOnlyWhileAToneIsPlaying) {
    struct Case {
        const char* name;
        bool tone;
        core::SeriesOutcome outcome;
    };
    const Case cases[] = {
        {"a shorted input, no tone", false, core::SeriesOutcome::Measured},
        {"a tone far below the window", true, core::SeriesOutcome::SignalLow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BenchSetup setup;
        setup.converter.noiseFloorDbfs = -100.0; // a third of a digit: mostly zeros
        SpectrumRig rig(setup);
        core::RunDriver driver(rig.in, rig.registry,
                               {rig.ui, rig.chart, rig.audio, rig.mixer, rig.log});
        rig.lineInTone(1000, -50, 10);
        rig.in.panel.fftTestSignal = c.tone;
        rig.in.inidata.wavepegel = 300; // -50 dB: a tone of 1 digit
        rig.in.inidata.calflag = 0;
        rig.in.mode.Index = "09";
        rig.in.Messdata_ModeIndex = core::kSlotAmplitude;
        rig.in.mode.lspindex = 1;
        for (int pass = 1; pass <= 3; ++pass) {
            rig.ui.startDown = true;
            driver.MessTaste();
            EXPECT_EQ(driver.lastSeries().outcome, c.outcome) << "pass " << pass;
        }
        const bool lowReported =
            std::any_of(rig.ui.infoLines.begin(), rig.ui.infoLines.end(),
                        [](const auto& line) { return line.text == "Abort, signal low"; });
        EXPECT_EQ(lowReported, c.tone);
        if (!c.tone) {
            // 1024 points at 48 kHz: the bins k * 46.875 Hz below 20 kHz, k = 1 .. 426.
            EXPECT_EQ(rig.curve(1, core::kSlotAmplitude).eintraege, 426u);
            EXPECT_EQ(rig.ui.lastInfoLine().text, "Measurement finished");
        }
    }
}

TEST(Spectrum, PeakHoldKeepsTheMaximumUntilCleared) {
    SpectrumRig rig(BenchSetup{});
    core::RunDriver driver(rig.in, rig.registry,
                           {rig.ui, rig.chart, rig.audio, rig.mixer, rig.log});
    rig.in.inidata.boFFTViewPeak = true;
    rig.lineInTone(3000, 0, 10);
    const int levels[] = {-20, -6, -12};
    for (int level : levels) {
        rig.in.panel.tbFFTestLEvel = level;
        ASSERT_TRUE(rig.run(core::kModeFFT, 6));
    }
    const core::TDatentyp& spectrum = rig.curve(6, core::kSlotAmplitude);
    const core::TDatentyp& peak = rig.curve(1, core::kSlotAmplitude); // after channel 6: 1
    EXPECT_EQ(rig.chart.texts[1], "Peak");
    ASSERT_EQ(peak.eintraege, spectrum.eintraege);
    EXPECT_NEAR(peakLevel(spectrum), -12.0, 0.1) << "the last run";
    EXPECT_NEAR(peakLevel(peak), -6.0, 0.1) << "the loudest run";
    for (std::uint32_t i = 0; i < peak.eintraege; ++i) {
        ASSERT_GE(peak.yy[i], spectrum.yy[i]) << peak.xx[i] << " Hz";
    }

    driver.FFT_ClearPeakMessung();
    EXPECT_EQ(peakLevel(peak), -1000.0);
    ASSERT_TRUE(rig.run(core::kModeFFT, 6));
    EXPECT_NEAR(peakLevel(peak), peakLevel(spectrum), 1e-6) << "starts again from the next run";
}

// Distortion against frequency with a frequency-independent k3 of 0.1 %. The bench's converter
// passes its inputs flat up to 0.46 fs (22.08 kHz) and rolls off to Nyquist, as a card's
// anti-alias filter does. Where 3 f lies above the Nyquist frequency (from 8 kHz at 48 kHz) the
// bench's k3 folds back below it; it must not be read as a harmonic: there THD is 0 and the k3
// channel has no point.
TEST(ThdSweep, ThirdHarmonicFrom20HzTo10kHz) {
    for (const bool callback : {false, true}) {
        SCOPED_TRACE(callback ? "callback path" : "stream path");
        SpectrumRig rig(distortingAmplifier(0.0, 0.001));
        if (callback) {
            rig.useCallbackPath();
        }
        rig.in.panel.thdLineIn = true;
        rig.in.panel.fftElectricInput = 1;
        rig.in.panel.thdpegel = 0; // the calibrated level: full scale here
        rig.in.panel.thdsingle = false;
        rig.in.panel.tbTHD_PD = 10;
        rig.ui.fmin = "20";
        rig.ui.fmax = "10000";
        ASSERT_TRUE(rig.run(core::kModeTHD));

        const core::TDatentyp& thd = rig.curve(1, core::kSlotDistortion);
        const core::TDatentyp& h2 = rig.curve(2, core::kSlotDistortion);
        const core::TDatentyp& h3 = rig.curve(3, core::kSlotDistortion);
        for (const auto& line : rig.ui.infoLines) {
            if (line.colour == core::InfoColour::Red) {
                ADD_FAILURE() << line.text;
            }
        }
        ASSERT_EQ(thd.eintraege, 27u) << "20 .. 7943 Hz at 10 per decade, 100 and 1000 Hz included";
        EXPECT_EQ(thd.xx[0], 20.0f);
        EXPECT_EQ(thd.bEinheitIndex, 4);
        std::uint32_t below = 0;
        for (std::uint32_t i = 0; i < thd.eintraege; ++i) {
            const double f = thd.xx[i];
            const bool k3Readable = 3.0 * f < 24000.0 - 3.0 * 48000.0 / 4096.0;
            if (3.0 * f <= 22080.0) {
                EXPECT_NEAR(thd.yy[i], 0.1, 0.01) << f << " Hz";
            } else if (!k3Readable) {
                EXPECT_NEAR(thd.yy[i], 0.0, 0.01) << f << " Hz: not from the alias";
            } else {
                EXPECT_LT(thd.yy[i], 0.1) << f << " Hz: in the converter's roll-off";
            }
            EXPECT_EQ(h2.xx[i], thd.xx[i]);
            EXPECT_NEAR(h2.yy[i], 0.0, 0.01) << f << " Hz";
            below += k3Readable ? 1 : 0;
        }
        ASSERT_EQ(h3.eintraege, below) << "no k3 point above Nyquist";
        for (std::uint32_t i = 0; i < h3.eintraege; ++i) {
            if (3.0 * h3.xx[i] <= 22080.0) {
                EXPECT_NEAR(h3.yy[i], 0.1, 0.01) << h3.xx[i] << " Hz";
            }
        }
        EXPECT_EQ(rig.chart.shownSlots.back(), core::kSlotDistortion);

        // The sweep's grid ends at 7943 Hz; 10 kHz itself, where k3 would lie at 30 kHz and
        // its alias at 18 kHz, measured alone.
        rig.in.panel.thdsingle = true;
        rig.ui.fmin = "10000";
        ASSERT_TRUE(rig.run(core::kModeTHD));
        ASSERT_EQ(thd.eintraege, 1u);
        EXPECT_NEAR(thd.yy[0], 0.0, 0.01) << "not from the alias";
        EXPECT_EQ(h3.eintraege, 0u);
        EXPECT_EQ(h2.eintraege, 1u) << "k2 at 20 kHz is below Nyquist";
    }
}

TEST(ThdSweep, SingleFrequencyNamesItsValuesInPercentOrDb) {
    struct Case {
        bool inDb;
        bool hq;
        const char* thdText;
        const char* k2Text;
    };
    const Case cases[] = {
        {false, false, "THD=1.04", "k2=1.00"},
        {true, true, "THD=-39.6", "k2=-40.0"}, // -39.626 and -40.000: 2 decimals shown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thdText);
        SpectrumRig rig(distortingAmplifier(0.01, 0.003));
        rig.in.panel.thdLineIn = true;
        rig.in.panel.thdpegel = 0;
        rig.in.panel.thdsingle = true;
        rig.in.panel.thd_db = c.inDb;
        rig.in.inidata.bothdHq = c.hq;
        rig.ui.fmin = "1000";
        ASSERT_TRUE(rig.run(core::kModeTHD));
        ASSERT_EQ(rig.curve(1, core::kSlotDistortion).eintraege, 1u);
        EXPECT_NEAR(rig.curve(1, core::kSlotDistortion).yy[0], 1.04403, 0.01) << "stored in %";
        EXPECT_EQ(rig.chart.texts[1].rfind(local(c.thdText), 0), 0u) << rig.chart.texts[1];
        EXPECT_EQ(rig.chart.texts[2].rfind(local(c.k2Text), 0), 0u) << rig.chart.texts[2];
        EXPECT_EQ(rig.chart.texts[3].substr(0, 3), "k3=");
    }
}

TEST(ThdSweep, FftLengthPutsTheToneAtLeastSixteenBinsUp) {
    struct Case {
        double f;
        bool hq;
        std::uint32_t n;
    };
    const Case cases[] = {
        {20, false, 65536},  {100, false, 8192}, {200, false, 4096},
        {1000, false, 4096}, {1000, true, 8192}, {20, true, 65536},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(procedures::thdFftLength(c.f, 48000, c.hq), c.n) << c.f << " Hz";
    }
}
