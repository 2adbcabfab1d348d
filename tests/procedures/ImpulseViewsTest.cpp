// The step response and the energy-time curve of an impulse curve, against textbook responses,
// and the channel each view lands in.

#include "procedures/ImpulseViews.h"

#include "support/BenchRig.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

using namespace z5;

namespace {

constexpr double kRate = 48000.0; // Hz
constexpr double kMsPerSample = 1000.0 / kRate;
constexpr int kSlot = 5;

// A session whose channels receive impulse curves (x in ms from 0, one sample per 1/48 ms).
struct ViewRig : test::BenchRig {
    void putImpulse(int channel, const std::string& text, const std::vector<double>& y) {
        core::TDatentyp& curve = *in.messdata(channel, kSlot);
        curve.clear(5);
        for (std::size_t n = 0; n < y.size(); ++n) {
            curve.append(static_cast<float>(n * kMsPerSample), static_cast<float>(y[n]));
        }
        chart.texts[channel] = text;
    }
    std::vector<double> samples(int channel) const {
        const core::TDatentyp& curve = *in.messdata(channel, kSlot);
        return {curve.yy.begin(), curve.yy.begin() + curve.eintraege};
    }
    procedures::ProcedureContext ctx = context();
};

// First-order low-pass, step response s(t) = 1 - e^(-t/tau). Sampled step-invariantly, its
// impulse response is h[n] = s(nT) - s((n-1)T) = (1 - a) a^(n-1) for n >= 1, a = e^(-T/tau),
// h[0] = 0: so the running sum of h is s(nT) exactly. The step happens `leadZeros` samples
// into the curve, every sample carries `dcShare` of the peak as an offset.
constexpr double kLowPassTauMs = 0.5;
double lowPassStep(double tMs) {
    return tMs < 0 ? 0.0 : 1.0 - std::exp(-tMs / kLowPassTauMs);
}
std::vector<double> lowPassImpulse(int leadZeros, int length, double dcShare) {
    const double peak = lowPassStep(kMsPerSample);
    std::vector<double> h(static_cast<std::size_t>(length), dcShare * peak);
    for (int n = leadZeros + 1; n < length; ++n) {
        h[static_cast<std::size_t>(n)] += lowPassStep((n - leadZeros) * kMsPerSample) -
                                          lowPassStep((n - leadZeros - 1) * kMsPerSample);
    }
    return h;
}

// A resonance at 500 Hz decaying with tau = 2 ms: h = e^(-t/tau) sin(2 pi 500 t) from t = 0.
constexpr double kResonanceTauMs = 2.0;
constexpr double kResonanceHz = 500.0;
std::vector<double> decayingResonance(int leadZeros, int length) {
    std::vector<double> h(static_cast<std::size_t>(length), 0.0);
    for (int n = leadZeros; n < length; ++n) {
        const double tMs = (n - leadZeros) * kMsPerSample;
        h[static_cast<std::size_t>(n)] = std::exp(-tMs / kResonanceTauMs) *
                                         std::sin(2 * std::numbers::pi * kResonanceHz * tMs / 1000);
    }
    return h;
}

// The two views, how the tests tell them apart.
struct ViewKind {
    const char* name;
    int (*show)(procedures::ProcedureContext&, int);
    const char* tag;
    std::uint8_t core::TDatentyp::*remembered;
    int unit;
};
const ViewKind kStep{"step response", procedures::ZeigeSprungantwort, "SR",
                     &core::TDatentyp::bSprungKanal, 15};
const ViewKind kEtc{"ETC", procedures::ZeigeETC, "ETC", &core::TDatentyp::bEtcKanal, 17};

std::string prefix(const ViewKind& kind, int source) {
    return std::string(kind.tag) + "(" + std::to_string(source) + ")";
}

// The low-pass from 24 samples (0.5 ms) in, 20 ms long: it settles to 1 - e^(-40).
constexpr int kLeadZeros = 24;
const std::vector<double> kLowPass = lowPassImpulse(kLeadZeros, kLeadZeros + 960, 0.001);

} // namespace

// The running sum of the low-pass follows 100 (1 - e^(-t/tau)) from the step on and stays at
// 0 before it; the 0.1 % offset, taken out, does not grow into a ramp that would lift the end
// far beyond 100 % or, normalised, pull the rise down.
TEST(ImpulseViews, StepResponseOfAFirstOrderLowPassFollowsItsTextbookRise) {
    ViewRig rig;
    const std::string longText(120, 'w');
    rig.putImpulse(1, longText, kLowPass);

    ASSERT_EQ(procedures::ZeigeSprungantwort(rig.ctx, 1), 2);
    const core::TDatentyp& source = *rig.in.messdata(1, kSlot);
    const core::TDatentyp& step = *rig.in.messdata(2, kSlot);
    ASSERT_EQ(step.eintraege, source.eintraege);
    EXPECT_EQ(step.bEinheitIndex, 15);
    const double stepMs = kLeadZeros * kMsPerSample;
    for (std::uint32_t n = 0; n < step.eintraege; ++n) {
        EXPECT_EQ(step.xx[n], source.xx[n]) << "x copied";
        EXPECT_NEAR(step.yy[n], 100.0 * lowPassStep(step.xx[n] - stepMs), 0.5)
            << "0.5 % of full scale at " << step.xx[n] << " ms";
    }
    EXPECT_NEAR(step.yy[step.eintraege - 1], 100.0, 0.5) << "settled at full scale";
    EXPECT_EQ(source.bSprungKanal, 2);
    EXPECT_EQ(rig.chart.texts[2], ("SR(1) " + longText).substr(0, 100));
    EXPECT_EQ(rig.chart.textViews[2], kSlot);
    EXPECT_TRUE(rig.chart.visible[2]);
    EXPECT_EQ(rig.chart.shownSlots, std::vector<int>{kSlot});
    EXPECT_TRUE(rig.ui.messages.empty());
}

// The energy-time curve of a decaying resonance falls by 20 log10(e^(-t/tau)) = -8.686 t / tau
// dB, with 0 dB at its maximum. It is the envelope of the analytic signal, so it does not dip
// where the oscillation crosses zero (|h| would read -infinity there). Of a resonance as broad
// as this one (Q = pi f tau = 3.1), switched on at t = 0, the analytic envelope is not the pure
// exponential: the transform of the switched-on sine carries a tail of about
// (1 / pi t) * sum h dt that beats against it, +-1.4 dB within the first 20 dB, and lifts the
// maximum 0.5 ms past the start. So the curve is held against that envelope, computed here
// with the ideal discrete Hilbert transformer g[k] = 2 / (pi k) for odd k (0 for even k) by
// direct convolution, and against the exponential's slope.
TEST(ImpulseViews, EtcOfADecayingResonanceFollowsItsAnalyticEnvelope) {
    constexpr int kLead = 96; // 2 ms
    ViewRig rig;
    const std::vector<double> h = decayingResonance(kLead, kLead + 4800);
    rig.putImpulse(1, "resonance", h);

    ASSERT_EQ(procedures::ZeigeETC(rig.ctx, 1), 2);
    const core::TDatentyp& etc = *rig.in.messdata(2, kSlot);
    ASSERT_EQ(etc.eintraege, h.size());
    EXPECT_EQ(etc.bEinheitIndex, 17);
    EXPECT_EQ(rig.chart.texts[2], "ETC(1) resonance");
    EXPECT_TRUE(rig.chart.visible[2]);
    EXPECT_EQ(rig.chart.shownSlots, std::vector<int>{kSlot});

    const auto top = std::max_element(etc.yy.begin(), etc.yy.begin() + etc.eintraege);
    EXPECT_NEAR(*top, 0.0, 1e-6) << "0 dB at the maximum";
    const auto peakAt = static_cast<std::uint32_t>(top - etc.yy.begin());

    // The first 20 dB: from the maximum to the first point below -20 dB.
    std::uint32_t end = peakAt;
    while (end < etc.eintraege && etc.yy[end] > -20.0f) {
        ++end;
    }
    ASSERT_GT(end - peakAt, 100u);

    // Least-squares slope over them, dB per second.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::uint32_t n = peakAt; n < end; ++n) {
        const double t = etc.xx[n] / 1000.0;
        sx += t;
        sy += etc.yy[n];
        sxx += t * t;
        sxy += t * etc.yy[n];
    }
    const double count = end - peakAt;
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    const double expectedSlope = -20.0 * std::log10(std::numbers::e) / (kResonanceTauMs / 1000);
    EXPECT_NEAR(slope, expectedSlope, 0.02 * std::abs(expectedSlope)) << "dB per second";

    // The analytic envelope, dB re its maximum.
    std::vector<double> power(h.size());
    for (std::size_t n = 0; n < h.size(); ++n) {
        double hilbert = 0.0;
        for (std::size_t m = 0; m < h.size(); ++m) {
            const auto k = static_cast<long>(n) - static_cast<long>(m);
            if (k % 2 != 0) {
                hilbert += h[m] * 2.0 / (std::numbers::pi * static_cast<double>(k));
            }
        }
        power[n] = h[n] * h[n] + hilbert * hilbert;
    }
    const double peakPower = *std::max_element(power.begin(), power.end());
    int crossings = 0;
    for (std::uint32_t n = peakAt; n < end; ++n) {
        const double envelope = 10.0 * std::log10(power[n] / peakPower);
        // The curve's transform is circular over twice its length, the textbook's linear: they
        // differ by the wrapped tail, a few 1e-4 of the peak.
        EXPECT_NEAR(etc.yy[n], envelope, 0.1) << "at " << etc.xx[n] << " ms";
        if ((h[n - 1] < 0) != (h[n] < 0)) {
            EXPECT_GT(etc.yy[n], envelope - 1.0)
                << "dip at the zero crossing at " << etc.xx[n] << " ms";
            ++crossings;
        }
    }
    EXPECT_GE(crossings, 4) << "the span holds the crossings of two periods";
}

// Where a view goes: its remembered channel while that still holds this source's view or
// nothing, else the first other channel with an empty slot 5, never overwriting a curve that
// took the remembered channel since.
TEST(ImpulseViews, EachViewFindsItsChannel) {
    struct Case {
        const char* name;
        int source;
        void (*prepare)(ViewRig&, const ViewKind&);
        int destination;
        int untouched; // a channel whose impulse and text must stay as they were, 0: none
    };
    const Case cases[] = {
        {"a fresh source takes the first free channel other than itself", 2,
         [](ViewRig& rig, const ViewKind&) { rig.putImpulse(1, "other", kLowPass); }, 3, 1},
        {"a second view of the source replaces its first", 1,
         [](ViewRig& rig, const ViewKind& kind) { ASSERT_EQ(kind.show(rig.ctx, 1), 2); }, 2, 0},
        {"a remembered channel now holding a measured impulse is left alone", 1,
         [](ViewRig& rig, const ViewKind& kind) {
             ASSERT_EQ(kind.show(rig.ctx, 1), 2);
             rig.putImpulse(2, "woofer B", kLowPass);
         },
         3, 2},
        {"a remembered channel now holding another source's view is left alone", 1,
         [](ViewRig& rig, const ViewKind& kind) {
             rig.in.messdata(1, kSlot)->*kind.remembered = 2;
             rig.putImpulse(2, prefix(kind, 4) + " woofer D", kLowPass);
         },
         3, 2},
        {"a remembered channel emptied since is used again", 1,
         [](ViewRig& rig, const ViewKind& kind) {
             rig.in.messdata(1, kSlot)->*kind.remembered = 4;
         },
         4, 0},
        {"a remembered channel that is the source itself is not", 1,
         [](ViewRig& rig, const ViewKind& kind) {
             rig.in.messdata(1, kSlot)->*kind.remembered = 1;
         },
         2, 0},
    };
    for (const ViewKind& kind : {kStep, kEtc}) {
        for (const Case& c : cases) {
            ViewRig rig;
            rig.putImpulse(c.source, "woofer A", kLowPass);
            c.prepare(rig, kind);
            const std::vector<double> kept =
                c.untouched ? rig.samples(c.untouched) : std::vector<double>{};
            const std::string keptText = c.untouched ? rig.chart.texts[c.untouched] : "";

            EXPECT_EQ(kind.show(rig.ctx, c.source), c.destination) << kind.name << ": " << c.name;
            EXPECT_EQ(rig.in.messdata(c.source, kSlot)->*kind.remembered, c.destination)
                << kind.name << ": " << c.name;
            EXPECT_EQ(rig.chart.texts[c.destination], prefix(kind, c.source) + " woofer A")
                << kind.name << ": " << c.name;
            EXPECT_EQ(rig.in.messdata(c.destination, kSlot)->bEinheitIndex, kind.unit)
                << kind.name << ": " << c.name;
            if (c.untouched) {
                EXPECT_EQ(rig.samples(c.untouched), kept) << kind.name << ": " << c.name;
                EXPECT_EQ(rig.chart.texts[c.untouched], keptText) << kind.name << ": " << c.name;
            }
            for (int channel = 1; channel <= 6; ++channel) {
                if (channel != c.source && channel != c.destination && channel != c.untouched) {
                    EXPECT_TRUE(rig.in.messdata(channel, kSlot)->isEmpty())
                        << kind.name << ": " << c.name << ", channel " << channel;
                }
            }
            EXPECT_TRUE(rig.ui.messages.empty()) << kind.name << ": " << c.name;
        }
    }
}

// The step response and the ETC of one source keep a channel each, again and again.
TEST(ImpulseViews, StepResponseAndEtcOfOneSourceKeepSeparateChannels) {
    ViewRig rig;
    rig.putImpulse(1, "woofer A", kLowPass);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(procedures::ZeigeSprungantwort(rig.ctx, 1), 2) << "round " << round;
        EXPECT_EQ(procedures::ZeigeETC(rig.ctx, 1), 3) << "round " << round;
    }
    EXPECT_EQ(rig.chart.texts[2], "SR(1) woofer A");
    EXPECT_EQ(rig.chart.texts[3], "ETC(1) woofer A");
    EXPECT_EQ(rig.in.messdata(2, kSlot)->bEinheitIndex, 15);
    EXPECT_EQ(rig.in.messdata(3, kSlot)->bEinheitIndex, 17);
    EXPECT_NEAR(rig.in.messdata(2, kSlot)->yy[kLowPass.size() - 1], 100.0f, 0.5f);
    EXPECT_TRUE(rig.in.messdata(4, kSlot)->isEmpty());
}

// Every other channel holds an impulse: an error box (none under remote control), 0, nothing
// written.
TEST(ImpulseViews, NoFreeChannelWritesNothing) {
    for (const ViewKind& kind : {kStep, kEtc}) {
        for (const bool remote : {false, true}) {
            ViewRig rig;
            rig.in.ddeback.online = remote;
            for (int channel = 1; channel <= 6; ++channel) {
                rig.putImpulse(channel, "impulse " + std::to_string(channel), kLowPass);
            }
            const std::vector<double> before = rig.samples(2);

            EXPECT_EQ(kind.show(rig.ctx, 1), 0) << kind.name;
            if (remote) {
                EXPECT_TRUE(rig.ui.messages.empty()) << kind.name << ": no box under remote";
            } else {
                ASSERT_EQ(rig.ui.messages.size(), 1u) << kind.name;
                EXPECT_EQ(rig.ui.messages[0].kind, core::MsgDlgType::Error);
                EXPECT_EQ(rig.ui.messages[0].text,
                          "No channel without data found. Erase first a measurement ");
            }
            EXPECT_EQ(rig.samples(2), before) << kind.name;
            EXPECT_EQ(rig.chart.texts[2], "impulse 2") << kind.name;
            EXPECT_EQ(rig.in.messdata(1, kSlot)->*kind.remembered, 0) << kind.name;
            EXPECT_TRUE(rig.chart.shownSlots.empty()) << kind.name;
        }
    }
}

// Below 250 points a channel holds no impulse: nothing is shown or written, the caller says so.
TEST(ImpulseViews, TooShortASourceCountsAsNoData) {
    for (const ViewKind& kind : {kStep, kEtc}) {
        struct Case {
            std::size_t points;
            int destination;
        };
        for (const Case c : {Case{0, 0}, Case{249, 0}, Case{250, 2}}) {
            ViewRig rig;
            rig.putImpulse(1, "short",
                           std::vector<double>(kLowPass.begin(), kLowPass.begin() + c.points));
            EXPECT_EQ(kind.show(rig.ctx, 1), c.destination) << kind.name << ", " << c.points;
            if (c.destination == 0) {
                for (int channel = 2; channel <= 6; ++channel) {
                    EXPECT_TRUE(rig.in.messdata(channel, kSlot)->isEmpty()) << kind.name;
                    EXPECT_EQ(rig.chart.texts[channel], "") << kind.name;
                }
                EXPECT_EQ(rig.in.messdata(1, kSlot)->*kind.remembered, 0) << kind.name;
                EXPECT_TRUE(rig.chart.shownSlots.empty()) << kind.name;
                EXPECT_TRUE(rig.ui.messages.empty()) << kind.name;
            }
        }
    }
}
