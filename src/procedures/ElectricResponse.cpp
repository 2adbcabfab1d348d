/*
 * Runs the electric frequency response. `MessenAmple` and `sweep` build a `SteppedSineSweep`
 * request for the AMPLE slot and pass it an `ElectricBranch`. The branch's `begin` takes a 1 kHz
 * reference through `Get1kDigit`, and its `measure` turns each point's RMS readings into the
 * chosen unit. In one-channel mode the result fills one curve against that reference. With the
 * stereo box ticked, two neighbouring channels receive input 1 and input 2, both divided by the
 * kind-5 gain correction. Each point updates a status line coloured by `electricLevelLine`, and
 * `outputLevel` sets the tone level for every reading.
 */
#include "procedures/ElectricResponse.h"

#include "audio/LevelAnalysis.h"
#include "audio/dsp/DigitScale.h"
#include "core/CurveStore.h"
#include "core/Instrument.h"
#include "core/Modes.h"
#include "core/NumberFormat.h"
#include "core/ParseNumber.h"
#include "core/UiPort.h"
#include "core/Units.h"
#include "procedures/AudioChain.h"
#include "procedures/ResponseMath.h"
#include "procedures/StatusText.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace z5::procedures {

namespace {

constexpr std::uint32_t kReferenceHz = 1000;
constexpr std::uint32_t kReferenceDurationHz = 50;
// In two-channel mode every point uses a fixed duration frequency of 10 Hz. One channel uses f/2,
// so a 1000 Hz point gets 500.
constexpr std::uint32_t kTwoChannelDurationHz = 10;
constexpr int kHighPauseMs = 3000;

// Right-aligned in six characters, as the status line has always shown it.
std::string fixedOneDecimal(double value) {
    return fixedInWidth(value, 1, 6);
}

// The AMPLE branch of the stepped-sine engine.
class ElectricBranch final : public SweepBranch {
public:
    ElectricBranch(ProcedureContext context, ElectricResponse& response, core::PDatentyp data,
                   core::PDatentyp data2, int unit)
        : m_context(context), m_response(response), m_data(data), m_data2(data2), m_unit(unit) {}

    bool begin() override {
        // The reference reading of input 1 is taken once per run. A failed analysis returns 0,
        // which is replaced by 1 so the reference is never zero.
        m_reference = m_response.Get1kDigit(true);
        if (m_reference == 0) {
            m_reference = 1;
        }
        // The unit item is offset by the electric base, and both curves receive the same index.
        const auto unitIndex = static_cast<std::uint8_t>(kElectricUnitIndexBase + m_unit);
        m_data->bEinheitIndex = unitIndex;
        if (m_data2 != nullptr) {
            m_data2->bEinheitIndex = unitIndex;
        }
        return true;
    }

    std::uint16_t outputLevel() const override { return m_response.outputLevel(); }

    std::uint32_t durationFrequency(std::uint32_t f) const override {
        return m_data2 != nullptr ? kTwoChannelDurationHz : f / 2;
    }

    bool measure(const SweepPoint& point) override {
        const core::Instrument& in = m_context.instrument;
        const UnitReferences ref{in.inidata.mv_digit, in.inidata.dbmVbezug, in.inidata.ZBezug};
        // Zero readings become 1 before conversion, so a silent input still yields a finite value.
        const double UL = point.values.UeffL == 0 ? 1.0 : point.values.UeffL;
        const double UR = point.values.UeffR == 0 ? 1.0 : point.values.UeffR;
        const std::string unitText(kAmpleUnitItems[static_cast<std::size_t>(m_unit)]);
        std::string line;
        if (m_data2 == nullptr) {
            double value = Einheit_Umrechnen(UL, UR, m_unit, m_reference, ref);
            // The raw item stores input 2's digits unchanged, whatever the conversion returned.
            if (m_unit == kUnitRaw) {
                value = UR;
            }
            m_data->yy[point.index] = static_cast<float>(value);
            line = "Vu=" + fixedOneDecimal(value) + unitText;
        } else {
            // The electric correction is a gain near 1; a neutral (zero) curve divides by 1.
            double A = GetYKorrektur(point.frequency, *in.korrekturdata(5));
            if (A == 0.0) {
                A = 1.0;
            }
            // Both inputs are divided by the same gain `A`. Both calls pass input 1's corrected
            // value and differ in the second value and the reference (kUnitOfA, kUnitOfB).
            const double left = Einheit_Umrechnen(UL / A, UR, m_unit, kUnitOfA, ref);
            const double right = Einheit_Umrechnen(UL / A, UR / A, m_unit, kUnitOfB, ref);
            m_data->yy[point.index] = static_cast<float>(left);
            m_data2->yy[point.index] = static_cast<float>(right);
            line = "Vl=" + fixedOneDecimal(left) + unitText + " Vr=" + fixedOneDecimal(right) +
                   unitText;
        }
        showLevelLine(line, roundedDigits(UL), roundedDigits(UR));
        reportQuietReference(point.values.UeffL);
        return true;
    }

private:
    // Input 1 carries the generator's own signal in the one-channel response: when it is below
    // the analysis' lower limit, every ratio is quantisation noise (a 20-digit tone read up to
    // 3 dB wrong), so the under-level is a level error that ends the run like in every other
    // mode. Two channels are both device outputs and may be quiet on purpose.
    void reportQuietReference(double referenceRms) {
        // Two-channel runs, and a reference at or above the quiet limit, report nothing.
        if (m_data2 != nullptr || referenceRms >= audio::LevelAnalysis::kQuietRmsDigits) {
            return;
        }
        // Flooring at 1 keeps log10 finite for readings of 0. Below the limit the result is
        // negative dB.
        const double dB =
            20.0 * std::log10(std::max(referenceRms, 1.0) / audio::LevelAnalysis::kQuietRmsDigits);
        m_context.audio.levels().levelLow(roundedDigits(referenceRms), std::lround(dB));
        m_context.instrument.fehler.signal = true;
    }

    void showLevelLine(std::string line, int UL, int UR) {
        const LevelLine shown =
            electricLevelLine(std::move(line), UL, UR, m_context.instrument.inidata.AMPLE_MinValue);
        m_context.ui.showInfoLine(shown.text, shown.colour);
        if (shown.overloaded) {
            // After a red overload line, the run pauses for 3 s.
            m_context.ui.delay(kHighPauseMs);
        }
    }

    ProcedureContext m_context;
    ElectricResponse& m_response;
    core::PDatentyp m_data;
    core::PDatentyp m_data2;
    int m_unit;
    double m_reference = 1.0; // digits of input 1 at 1 kHz
};

} // namespace

LevelLine electricLevelLine(std::string line, int UL, int UR, int minDigits) {
    const std::string readings = " R=" + std::to_string(UR) + " L=" + std::to_string(UL);
    // Overload is checked first, so one input above the maximum wins even when the other is low.
    // LOW needs both inputs below `minDigits`. For example, with a minimum of 50, UR 30 and UL 80
    // stay black.
    if (UR > kElectricMaxDigits || UL > kElectricMaxDigits) {
        return {"Signal HIGH, Max:" + std::to_string(kElectricMaxDigits) + readings,
                core::InfoColour::Red, true};
    }
    if (UR < minDigits && UL < minDigits) {
        return {line + ". Signal LOW, Min:" + std::to_string(minDigits) + readings,
                core::InfoColour::Yellow, false};
    }
    return {std::move(line), core::InfoColour::Black, false};
}

std::uint16_t ElectricResponse::outputLevel() const {
    const core::Instrument& in = m_context.instrument;
    const double calibrated = in.inidata.KALDATA[1].wavvalue;
    // While the wizard is open, the calibrated level is used unscaled.
    if (wizardOpen) {
        return static_cast<std::uint16_t>(calibrated);
    }
    // The slider is clamped to -60..0 dB and applied as 10^(dB/20). For example, a calibrated
    // 10000 at -6 dB gives about 5012 digits; the result is capped at full scale.
    const double slider = std::clamp(in.panel.TrackBarlae, -60, 0);
    return static_cast<std::uint16_t>(std::min(
        audio::dsp::kFullScaleDigits, std::nearbyint(calibrated * std::pow(10.0, slider / 20.0))));
}

int ElectricResponse::Get1kDigit(bool left) {
    core::TMesswerte values;
    const auto result =
        m_sweep.measureTone(kReferenceHz, outputLevel(), kReferenceDurationHz, values);
    // Either a failed play or a failed analysis yields 0.
    if (!result.played || !result.analysed) {
        return 0;
    }
    return roundedDigits(left ? values.UeffL : values.UeffR);
}

bool ElectricResponse::MessenAmple(int channel) {
    core::Instrument& in = m_context.instrument;
    const bool twoChannel = in.panel.cbAmplEStereoMEss;
    // Two-channel mode also writes channel + 1, so the last channel is refused.
    if (twoChannel && channel == core::kChannelCount) {
        core::FehlerMeldung(m_context.ui, "Channel 6 not allowed in \"Amplifier Mode\"! Select "
                                          "channel 1,2,3,4 or 5.");
        return false;
    }
    const int slot = core::modeInfo(core::kModeAMPLE)->slot;
    SteppedSineSweep::Request request;
    request.data = in.messdata(channel, slot);
    // The second curve is the next channel's curve in the same slot.
    request.data2 = twoChannel ? in.messdata(channel + 1, slot) : nullptr;
    request.fmin = frequencyInput(m_context.ui.fminText(), 20);
    request.fmax = frequencyInput(m_context.ui.fmaxText(), 20000);
    request.pointsPerDecade = static_cast<std::uint32_t>(std::clamp(in.panel.TrackBarnae, 1, 100));
    request.mode = SweepMode::AMPLE;
    request.channel = channel;
    request.slot = slot;
    // The unit item is clamped to the valid items of the unit choice.
    const int unit = std::clamp(in.panel.cbAmpleEinheit, 0, kElectricUnitCount - 1);
    ElectricBranch branch(m_context, *this, request.data, request.data2, unit);
    return m_sweep.run(request, branch);
}

bool ElectricResponse::sweep(int channel, const SweepRange& range, int unit) {
    const int slot = core::modeInfo(core::kModeAMPLE)->slot;
    SteppedSineSweep::Request request;
    request.data = m_context.instrument.messdata(channel, slot);
    request.fmin = range.fmin;
    request.fmax = range.fmax;
    request.pointsPerDecade = range.pointsPerDecade;
    request.mode = SweepMode::AMPLE;
    request.channel = channel;
    request.slot = slot;
    // The fixed sweep is always one-channel, whatever the stereo box says.
    ElectricBranch branch(m_context, *this, request.data, nullptr,
                          std::clamp(unit, 0, kElectricUnitCount - 1));
    return m_sweep.run(request, branch);
}

} // namespace z5::procedures
