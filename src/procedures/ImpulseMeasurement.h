#pragma once

#include "core/CurveRecord.h"
#include "procedures/ImpulseAcquisition.h"
#include "procedures/ImpulseSpectrum.h"
#include "procedures/ProcedureContext.h"
#include "procedures/Waterfall.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace z5::core {
class ProcedureRegistry;
}

namespace z5::procedures {

// The FFT length of an "FFT" slider position of the impulse or the acoustic phase: 2^p with p
// clamped to 8..12 (256 .. 4096 points).
std::uint32_t impulseFftLength(int position);
// Output digits of an attenuation slider at `attenuationDb` (0..60): 32767 x 10^(-a/20).
std::uint16_t attenuatedLevel(int attenuationDb);
// Fewer points than this count as no data for every impulse view.
inline constexpr std::uint32_t kLeastImpulsePoints = 250;

// Where the phase of an impulse's spectrum is referred to: the instant the signal left the
// outputs (the time of flight kept, "ABS"), or the impulse's peak (its delay removed).
enum class PhaseOrigin { Absolute, Peak };

// The phase of a gated spectrum moved to `origin`: the spectrum's own origin is the window's
// start, `windowStartSamples` after the time origin and `peakSamples` before the peak.
void referPhase(GatedSpectrum& spectrum, PhaseOrigin origin, double windowStartSamples,
                double peakSamples);

// The impulse-response mode (IS) and the acoustic phase (PHIA): the impulse measured by a
// sweep (or a maximum-length sequence), shown over time with the analysis window marked, its
// gated frequency response exported, and its phase. Main thread.
class ImpulseMeasurement {
public:
    explicit ImpulseMeasurement(ProcedureContext context);

    // IS: the impulse response of `channel` into its slot 5; false when nothing was recorded.
    bool MessenImpuls(int channel);
    // Shows the impulse curve of `channel` with the ton/toff markers; false (with the
    // "Selected channel without data" warning) when it holds fewer than 250 points.
    bool Zeigewasserdaten(int channel);
    // The gated frequency response of the impulse curve of `impulseChannel` into slot 1 of
    // `target`, after "Overwrite existing data?" when that holds data. False when nothing was
    // written (no data, a refused window, the user said no).
    bool wasserexport(int impulseChannel, int target);
    // The waterfall of the impulse curve of `channel` (`ZeigeWasser`): the window ton .. toff,
    // the slice step, FFT length and 0 dB frequency of the impulse page, handed to the
    // waterfall view. False (with the reason shown) when the curve gives none.
    bool ZeigeWasser(int channel);
    // Where a computed waterfall goes (the waterfall window); none: it is computed only.
    using WaterfallView = std::function<void(const Waterfall& waterfall, int channel)>;
    void setWaterfallView(WaterfallView view) { m_waterfallView = std::move(view); }
    // Slice `slice` (0-based) of the last waterfall into slot 1 of `target` as a frequency
    // response in dB re unit gain, after "Overwrite existing data?" when that holds data. False
    // when there is no such slice or the user said no.
    bool exportWaterfallSlice(int slice, int target);
    // The last waterfall computed (its slices, for the export of one of them).
    const std::optional<Waterfall>& lastWaterfall() const { return m_waterfall; }

    // PHIA: the acoustic phase of `channel` into its slot 3.
    bool MessenPhi_a(int channel);
    // THD from one sweep at `level` digits: THD into slot 4 of channel 1, k2 and k3 into the
    // channels whose harmonic selector names them (the higher harmonics are not measured this
    // way: their channels stay empty), over the frequency displays' range. Main thread.
    bool distortionFromSweep(std::uint16_t level);

    // The gated spectrum of a channel's impulse curve with the window of the settings (ton as
    // the lead before the peak, the window ending toff after its start).
    GatedSpectrumResult gatedResponse(int channel, double lengthMs) const;
    // What the last acquisition reported.
    const ImpulseOutcome& lastOutcome() const { return m_last; }

    void registerWith(core::ProcedureRegistry& registry);

private:
    ImpulseSettings settingsFor(std::uint16_t level, std::uint32_t fftLength, double rate) const;
    std::optional<ImpulseOutcome> acquire(const ImpulseSettings& settings, core::TDatentyp& target);
    void storePhase(const GatedSpectrum& spectrum, core::TDatentyp& phase) const;
    double unitPeak(int channel) const;

    ProcedureContext m_context;
    ImpulseAcquisition m_acquisition;
    ImpulseOutcome m_last;
    std::unique_ptr<core::TDatentyp> m_phaseImpulse; // PHIA's impulse, not the channel's
    WaterfallView m_waterfallView;
    std::optional<Waterfall> m_waterfall;
    // The level each channel's impulse was measured at (0: unknown, the slider's is taken).
    std::array<std::uint16_t, 7> m_levels{};
};

} // namespace z5::procedures
