/*
 * Measures the electric phase curve by driving the stepped-sine engine with a PHIE branch. `sweep`
 * first runs a 2 kHz probe, then builds a request for the mode's slot and hands the branch to
 * `SteppedSineSweep::run`, which calls `begin` and then `measure` for each point. Each point's
 * phase is the circular mean of `bPhaseNCount` readings, less the "phi_e.dat" correction, wrapped
 * to -180..180. The first reading comes from the engine's own tone and the rest are replayed
 * through the same sweep object. A separate path turns a stored phase curve into a group delay
 * curve in another channel's slot 3, and `registerWith` binds mode PHIE to `MessenPhi_e`.
 */
#include "procedures/ElectricPhase.h"

#include "core/ChartPort.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/Modes.h"
#include "core/NumberFormat.h"
#include "core/ProcedureRegistry.h"
#include "core/UiPort.h"
#include "procedures/AudioChain.h"
#include "procedures/GroupDelay.h"
#include "procedures/ResponseMath.h"
#include "procedures/StatusText.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace z5::procedures {

namespace {

constexpr std::uint8_t kUnitDegrees = 3; // "Phi/°"
constexpr int kPhaseCorrection = 3;      // correction slot of "phi_e.dat"
constexpr std::uint32_t kProbeHz = 2000;
// Multiplying by this turns radians into degrees; dividing by it turns degrees back into radians.
constexpr double kDegrees = 180.0 / std::numbers::pi;

// The PHIE branch of the stepped-sine engine.
class PhaseBranch final : public SweepBranch {
public:
    PhaseBranch(ProcedureContext context, SteppedSineSweep& sweep, core::PDatentyp data)
        : m_context(context), m_sweep(sweep), m_data(data) {}

    // Marks the curve as degrees before any point is written; returning true lets the run go on.
    bool begin() override {
        m_data->bEinheitIndex = kUnitDegrees;
        return true;
    }
    std::uint16_t outputLevel() const override { return kPhaseLevel; }

    // The readings start with the value the engine already measured for this point. `count` is at
    // least 1, so a zero `bPhaseNCount` still stores that single reading. Each further reading
    // replays the point frequency; when one fails to play, the point gets no value and false is
    // returned.
    bool measure(const SweepPoint& point) override {
        core::Instrument& in = m_context.instrument;
        std::vector<double> readings{point.values.Phase};
        const int count = std::max<int>(in.inidata.bPhaseNCount, 1);
        core::TMesswerte values = point.values;
        for (int k = 1; k < count; ++k) {
            if (!m_sweep.measureTone(point.frequency, kPhaseLevel, point.frequency, values)
                     .played) {
                return false;
            }
            readings.push_back(values.Phase);
        }
        const double correction =
            GetYKorrektur(point.frequency, *in.korrekturdata(kPhaseCorrection));
        // `std::remainder` by 360 wraps into -180..180. For example, a mean of 170 with a
        // correction of -20 gives 190, which becomes -170.
        const double phase = std::remainder(circularMeanDegrees(readings) - correction, 360.0);
        m_data->yy[point.index] = static_cast<float>(phase);
        // The R and L levels shown are those of the last replay, or the engine's own reading when
        // only one was taken.
        m_context.ui.showInfoLine("f=" + std::to_string(point.frequency) +
                                      "  Phi=" + fixedInWidth(phase, 1, 3) +
                                      "  R=" + std::to_string(roundedDigits(values.UeffR)) +
                                      "  L=" + std::to_string(roundedDigits(values.UeffL)) + "  " +
                                      fixedInWidth(correction, 1, 8),
                                  core::InfoColour::Black);
        return true;
    }

    // The last point of the sweep is dropped.
    std::uint32_t pointsDroppedAtEnd() const override { return 1; }

private:
    ProcedureContext m_context;
    SteppedSineSweep& m_sweep;
    core::PDatentyp m_data;
};

} // namespace

// Averaging the angles as unit vectors keeps wrapped readings together. For example, 10 and 350
// give 0, where a plain mean would give 180. An empty list yields atan2(0, 0), which is 0.
double circularMeanDegrees(const std::vector<double>& degrees) {
    double s = 0.0;
    double c = 0.0;
    for (const double d : degrees) {
        s += std::sin(d / kDegrees);
        c += std::cos(d / kDegrees);
    }
    return std::atan2(s, c) * kDegrees;
}

// One 2 kHz reading at the phase level before the sweep, so a missing signal is known first.
bool ElectricPhase::probeLevel() {
    core::Instrument& in = m_context.instrument;
    core::TMesswerte values;
    // The duration frequency is half the probe, 1000 Hz. Whether a signal arrived is judged from
    // `in.fehler.signal` below.
    m_sweep.measureTone(kProbeHz, kPhaseLevel, kProbeHz / 2, values);
    // Calibration window 3 supplies the MAX and MIN figures shown beside the measured levels.
    const auto& window = in.inidata.KALDATA[3];
    const std::string levels = "Level R =" + std::to_string(roundedDigits(values.UeffR)) +
                               "  Level L =" + std::to_string(roundedDigits(values.UeffL));
    m_context.ui.showInfoLine("Cal. phi, " + levels + "  Max =" + std::to_string(window.MAX) +
                                  "  Min =" + std::to_string(window.MIN),
                              core::InfoColour::Black);
    m_context.log.InsertLogEntry(core::MsgDlgType::Information,
                                 "MESSEN mess_phi_ae_z, kal phase, " + levels +
                                     "  WAVE LEVEL dig   =" + std::to_string(kPhaseLevel));
    // Without a signal error the sweep may start. Otherwise the error is logged and the user is
    // asked: only Yes continues, and it clears the flag.
    if (!in.fehler.signal) {
        return true;
    }
    m_context.log.InsertLogEntry(core::MsgDlgType::Error,
                                 "MESSEN mess_phi_ae_z, kal phase, Messung trotz Fehlermeldung "
                                 "(kein Signal) gestartet (siehe Meldung vorher");
    const core::DlgButton answer =
        m_context.ui.message(core::MsgDlgType::Warning, in.texts.translate("Signal error ", 140),
                             core::kButtonYes | core::kButtonAbort);
    if (answer != core::kButtonYes) {
        return false;
    }
    in.fehler.signal = false; // measured anyway, as the user chose
    return true;
}

bool ElectricPhase::MessenPhi_e(int channel) {
    const core::Instrument& in = m_context.instrument;
    // The minimum and maximum frequencies come from the panel texts, with 20 and 20000 handed to
    // `frequencyInput`. The slider's points per decade are clamped to 1..100.
    return sweep(channel, {frequencyInput(m_context.ui.fminText(), 20),
                           frequencyInput(m_context.ui.fmaxText(), 20000),
                           static_cast<std::uint32_t>(std::clamp(in.panel.TrackBarnpe, 1, 100))});
}

bool ElectricPhase::sweep(int channel, const SweepRange& range) {
    core::Instrument& in = m_context.instrument;
    // The probe runs before any curve is touched, so a declined warning returns false with no
    // sweep.
    if (!probeLevel()) {
        return false;
    }
    const int slot = core::modeInfo(core::kModePHIE)->slot;
    SteppedSineSweep::Request request;
    request.data = in.messdata(channel, slot);
    request.fmin = range.fmin;
    request.fmax = range.fmax;
    request.pointsPerDecade = range.pointsPerDecade;
    request.mode = SweepMode::PHIE;
    request.channel = channel;
    request.slot = slot;
    // The branch shares the request's curve pointer and uses `m_sweep` for its extra readings. It
    // exists only for the duration of `run`.
    PhaseBranch branch(m_context, m_sweep, request.data);
    return m_sweep.run(request, branch);
}

bool ElectricPhase::MessenGruppenLaufzeit(int sourceChannel) {
    core::Instrument& in = m_context.instrument;
    constexpr int kPhaseSlot = 3;
    core::PDatentyp source = in.messdata(sourceChannel, kPhaseSlot);
    if (source == nullptr) {
        return false;
    }
    // A remembered destination counts only when it is 1..kChannelCount and not the source.
    // Otherwise the first other channel with an empty slot 3 is chosen and remembered. For
    // example, source 2 with nothing remembered and channel 1 empty gives destination 1.
    int destination = source->bSprungKanal;
    if (destination < 1 || destination > core::kChannelCount || destination == sourceChannel) {
        destination = 0;
        for (int channel = 1; channel <= core::kChannelCount && destination == 0; ++channel) {
            if (channel != sourceChannel && in.messdata(channel, kPhaseSlot)->isEmpty()) {
                destination = channel;
            }
        }
        if (destination == 0) {
            core::FehlerMeldung(m_context.ui,
                                "All channel with measurements. Delete first the data of one "
                                "channel");
            return false;
        }
        source->bSprungKanal = static_cast<std::uint8_t>(destination);
    }
    groupDelay(*source, *in.messdata(destination, kPhaseSlot));
    core::ChartPort& chart = m_context.chart;
    // The new channel text is cut to 100 characters.
    chart.setChannelText(
        destination,
        ("tg(" + std::to_string(sourceChannel) + ") " + chart.channelText(sourceChannel))
            .substr(0, 100),
        kPhaseSlot);
    chart.setChannelVisible(destination, true);
    chart.showSlot(kPhaseSlot);
    return true;
}

void ElectricPhase::registerWith(core::ProcedureRegistry& registry) {
    registry.add(core::kModePHIE, [this](const core::ProcedureCall& call) {
        // The mode is announced with false before the sweep starts.
        m_context.audio.announceMode(call.mode, false);
        return MessenPhi_e(call.channel);
    });
}

} // namespace z5::procedures
