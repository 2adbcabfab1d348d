#include "procedures/ImpulseViews.h"

#include "audio/dsp/EnergyTimeCurve.h"
#include "audio/dsp/StepResponse.h"
#include "core/ChartPort.h"
#include "core/Dialogs.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/UiPort.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace z5::procedures {

namespace {

constexpr int kSlot = core::kSlotImpulse;
constexpr std::uint8_t kUnitStepPercent = 15; // "Level/%"
constexpr std::uint8_t kUnitEtcDb = 17;       // "Level/dB"
constexpr double kStartThreshold = 0.1;       // of the largest |h|
constexpr double kStartLeadMs = 0.1;
constexpr std::size_t kChannelTextChars = 100;

// One kind of view: its chart-text tag and where the source remembers its channel.
struct ViewKind {
    const char* tag;
    std::uint8_t core::TDatentyp::*remembered;
    std::uint8_t unit;
};
constexpr ViewKind kStepView{"SR", &core::TDatentyp::bSprungKanal, kUnitStepPercent};
constexpr ViewKind kEtcView{"ETC", &core::TDatentyp::bEtcKanal, kUnitEtcDb};

std::string viewPrefix(const ViewKind& kind, int sourceChannel) {
    return std::string(kind.tag) + "(" + std::to_string(sourceChannel) + ")";
}

// The source's impulse curve, nullptr when the channel holds none.
core::PDatentyp impulseCurve(const core::Instrument& in, int sourceChannel) {
    core::PDatentyp curve = in.messdata(sourceChannel, kSlot);
    return curve != nullptr && curve->eintraege >= kImpulseViewMinimumPoints ? curve : nullptr;
}

// Samples per ms from the x axis (ms), over the whole curve so that float steps average out.
double samplesPerMs(const core::TDatentyp& curve) {
    const double span = static_cast<double>(curve.xx[curve.eintraege - 1]) - curve.xx[0];
    return span > 0.0 ? (curve.eintraege - 1) / span : 0.0;
}

// The remembered channel while it still holds this source's view (or nothing), else the first
// other channel with an empty slot 5, now remembered; 0 when every other channel holds data.
int destinationChannel(ProcedureContext& context, int sourceChannel, core::TDatentyp& source,
                       const ViewKind& kind) {
    const core::Instrument& in = context.instrument;
    const int kept = source.*kind.remembered;
    if (kept != sourceChannel && core::isValidChannel(kept) &&
        (in.messdata(kept, kSlot)->isEmpty() ||
         context.chart.channelText(kept).starts_with(viewPrefix(kind, sourceChannel)))) {
        return kept;
    }
    for (int channel = 1; channel <= core::kChannelCount; ++channel) {
        if (channel != sourceChannel && in.messdata(channel, kSlot)->isEmpty()) {
            source.*kind.remembered = static_cast<std::uint8_t>(channel);
            return channel;
        }
    }
    const std::string text = "No channel without data found. Erase first a measurement ";
    if (in.ddeback.online) {
        // A remote client waits on no box; the log says why nothing was written.
        context.log.InsertLogEntry(core::MsgDlgType::Error, "Impulse view: " + text);
    } else {
        core::FehlerMeldung(context.ui, text);
    }
    return 0;
}

// `y` over the source's x into the destination's slot 5, with its chart text, shown.
void writeView(ProcedureContext& context, int sourceChannel, const core::TDatentyp& source,
               int destination, const ViewKind& kind, const std::vector<double>& y) {
    core::Instrument& in = context.instrument;
    core::TDatentyp& target = *in.messdata(destination, kSlot);
    target.clear(kind.unit);
    std::copy_n(source.xx.begin(), source.eintraege, target.xx.begin());
    std::transform(y.begin(), y.end(), target.yy.begin(),
                   [](double v) { return static_cast<float>(v); });
    target.setCount(source.eintraege);
    in.aenderungsflag = true;

    core::ChartPort& chart = context.chart;
    chart.setChannelText(destination,
                         (viewPrefix(kind, sourceChannel) + " " + chart.channelText(sourceChannel))
                             .substr(0, kChannelTextChars),
                         kSlot);
    chart.setChannelVisible(destination, true);
    chart.showSlot(kSlot);
}

std::vector<double> samplesOf(const core::TDatentyp& curve) {
    return {curve.yy.begin(), curve.yy.begin() + curve.eintraege};
}

} // namespace

std::size_t impulseStart(std::span<const double> h, double samplesPerMs) {
    double peak = 0.0;
    for (const double v : h) {
        peak = std::max(peak, std::abs(v));
    }
    if (!(peak > 0.0)) {
        return 0;
    }
    const auto rise = static_cast<std::size_t>(
        std::find_if(h.begin(), h.end(),
                     [&](double v) { return std::abs(v) > kStartThreshold * peak; }) -
        h.begin());
    const auto lead =
        static_cast<std::size_t>(std::lround(std::max(samplesPerMs, 0.0) * kStartLeadMs));
    return rise > lead ? rise - lead : 0;
}

int ZeigeSprungantwort(ProcedureContext& context, int sourceChannel) {
    core::PDatentyp source = impulseCurve(context.instrument, sourceChannel);
    if (source == nullptr) {
        return 0;
    }
    const int destination = destinationChannel(context, sourceChannel, *source, kStepView);
    if (destination == 0) {
        return 0;
    }
    const std::vector<double> h = samplesOf(*source);
    std::vector<double> step = audio::dsp::stepResponse(h, impulseStart(h, samplesPerMs(*source)),
                                                        audio::dsp::StepScale::Peak);
    for (double& v : step) {
        v *= 100.0; // % of the largest excursion
    }
    writeView(context, sourceChannel, *source, destination, kStepView, step);
    return destination;
}

int ZeigeETC(ProcedureContext& context, int sourceChannel) {
    core::PDatentyp source = impulseCurve(context.instrument, sourceChannel);
    if (source == nullptr) {
        return 0;
    }
    const int destination = destinationChannel(context, sourceChannel, *source, kEtcView);
    if (destination == 0) {
        return 0;
    }
    const std::vector<double> h = samplesOf(*source);
    writeView(context, sourceChannel, *source, destination, kEtcView,
              audio::dsp::energyTimeCurve(h));
    return destination;
}

} // namespace z5::procedures
