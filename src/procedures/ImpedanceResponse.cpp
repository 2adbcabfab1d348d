#include "procedures/ImpedanceResponse.h"

#include "audio/LevelAnalysis.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/Modes.h"
#include "core/NumberFormat.h"
#include "core/ProcedureRegistry.h"
#include "core/UiPort.h"
#include "procedures/AudioChain.h"
#include "procedures/ElectricResponse.h"
#include "procedures/ResponseMath.h"
#include "procedures/StatusText.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace z5::procedures {

namespace {

constexpr std::uint8_t kUnitOhm = 2;    // "Z/Ohm"
constexpr int kImpedanceCorrection = 4; // correction slot of "z.dat"
constexpr int kReversedPauseMs = 3000;
constexpr double kOpenCircuitOhms = 1000.0;
constexpr double kOpenCircuitDigits = 10.0;
constexpr std::uint32_t kStrictHz = 1000;
constexpr std::uint32_t kLowestHz = 100;
constexpr std::uint32_t kHighestHz = 1000;
// A point's reading counts as settled when the two halves of its tone's steady part agree
// within this (relative, complex); |Z| is then within about a tenth of a percent.
constexpr double kSettledWithin = 0.0005;
// The longest tone of a point, ms: lead-in enough for a time constant of a quarter second
// (Qms 30 at 40 Hz), and within the recording arrays at 192 kHz.
constexpr std::uint32_t kLongestToneMs = 5000;

// The Z branch of the stepped-sine engine.
class ImpedanceBranch final : public SweepBranch {
public:
    ImpedanceBranch(ProcedureContext context, const ImpedanceResponse& response,
                    core::PDatentyp data)
        : m_context(context), m_response(response), m_data(data) {}

    bool begin() override {
        m_context.audio.analysis().SetRv(m_context.instrument.inidata.Rv);
        m_data->bEinheitIndex = kUnitOhm;
        return true;
    }

    std::uint16_t outputLevel() const override { return m_response.outputLevel(); }

    // Twice the electric response's duration: behind the series resistor a driver rings with
    // its mechanical Q (4..6 at 35..70 Hz: a time constant of 50 ms), and the half of the
    // tone the analysis reads must start after that has died away.
    std::uint32_t durationFrequency(std::uint32_t f) const override { return std::max(f / 4, 1u); }

    // A higher Q rings longer (Qms 30: up to 0.25 s): where a reading has not settled, its
    // tone is extended; elsewhere the sweep keeps its pace.
    Settling settling() const override { return {kSettledWithin, kLongestToneMs}; }

    bool measure(const SweepPoint& point) override {
        core::Instrument& in = m_context.instrument;
        const core::TMesswerte& v = point.values;
        if (v.X > kOpenCircuitOhms && v.UeffL < kOpenCircuitDigits) {
            core::FehlerMeldung(m_context.ui, "Abort: Signal low. Check the audio interface "
                                              "connection, setting or test object connection.");
            return false;
        }
        const double W = GetYKorrektur(point.frequency, *in.korrekturdata(kImpedanceCorrection));
        const double Z = std::min(correctedImpedance(v.X, W, in.inidata.Rtest), kMaxImpedance);
        m_data->yy[point.index] = static_cast<float>(Z);

        const int UL = roundedDigits(v.UeffL);
        const int UR = roundedDigits(v.UeffR);
        const std::string line = "f=" + std::to_string(point.frequency) +
                                 "  Z=" + fixedInWidth(Z, 1, 3) + "  R=" + std::to_string(UR) +
                                 "  L=" + std::to_string(UL);
        const LevelLine shown = electricLevelLine(line, UL, UR, in.inidata.AMPLE_MinValue);
        m_context.ui.showInfoLine(shown.text, shown.colour);
        if (UR > UL) {
            // The voltage across a passive load cannot exceed the voltage before Rv.
            m_context.ui.message(core::MsgDlgType::Warning,
                                 "No resistor or inputs L/1 & R/2 reversed! Check the cables",
                                 core::kButtonOk);
            in.fehler.signal = true;
            m_context.ui.delay(kReversedPauseMs);
        } else if (shown.overloaded) {
            m_context.ui.delay(kReversedPauseMs);
        }
        return true;
    }

private:
    ProcedureContext m_context;
    const ImpedanceResponse& m_response;
    core::PDatentyp m_data;
};

} // namespace

double correctedImpedance(double X, double W, double Rtest) {
    if (Rtest <= 0.0 || Rtest + W <= 0.0) {
        return X;
    }
    return X * Rtest / (Rtest + W);
}

std::uint16_t ImpedanceResponse::outputLevel() const {
    const core::tinidata& ini = m_context.instrument.inidata;
    return static_cast<std::uint16_t>(ini.KALDATA[2].wavvalue / std::max(ini.iZ_Pegel_Div, 1));
}

bool ImpedanceResponse::MessenZ(int channel) {
    const core::Instrument& in = m_context.instrument;
    return sweep(channel, {frequencyInput(m_context.ui.fminText(), 20),
                           frequencyInput(m_context.ui.fmaxText(), 20000),
                           static_cast<std::uint32_t>(std::clamp(in.panel.TrackBarnz, 1, 100))});
}

bool ImpedanceResponse::sweep(int channel, const SweepRange& range) {
    core::Instrument& in = m_context.instrument;
    const int slot = core::modeInfo(core::kModeZ)->slot;
    SteppedSineSweep::Request request;
    request.data = in.messdata(channel, slot);
    request.fmin = range.fmin;
    request.fmax = range.fmax;
    request.pointsPerDecade = range.pointsPerDecade;
    request.mode = SweepMode::Z;
    request.channel = channel;
    request.slot = slot;
    ImpedanceBranch branch(m_context, *this, request.data);
    return m_sweep.run(request, branch);
}

double ImpedanceResponse::GetRtest(bool strict, std::uint32_t f) {
    core::Instrument& in = m_context.instrument;
    std::uint32_t hz = strict ? kStrictHz : f;
    if (hz < kLowestHz || hz > kHighestHz) {
        hz = kLowestHz;
    }
    m_context.audio.analysis().SetRv(in.inidata.Rv);
    core::TMesswerte values;
    const auto level = static_cast<std::uint16_t>(in.inidata.KALDATA[2].wavvalue);
    const auto result = m_sweep.measureTone(hz, level, hz, values);
    if (!result.played || !result.analysed) {
        return 0.0;
    }
    const double W = GetYKorrektur(hz, *in.korrekturdata(kImpedanceCorrection));
    const double R = correctedImpedance(values.X, W, in.inidata.Rtest);
    if (strict && (R < 5.0 || R > 15.0)) {
        m_context.log.InsertLogEntry(core::MsgDlgType::Error,
                                     "R=" + core::formatFixedForUser(R, 2) +
                                         "UL=" + std::to_string(roundedDigits(values.UeffL)) +
                                         "UR=" + std::to_string(roundedDigits(values.UeffR)) +
                                         "WAV LEVEL=" + std::to_string(level));
    } else {
        m_context.log.InsertLogEntry(core::MsgDlgType::Information,
                                     "R=" + core::formatFixedForUser(R, 2));
    }
    return R;
}

void ImpedanceResponse::registerWith(core::ProcedureRegistry& registry) {
    registry.add(core::kModeZ, [this](const core::ProcedureCall& call) {
        m_context.audio.announceMode(call.mode, false);
        return MessenZ(call.channel);
    });
}

} // namespace z5::procedures
