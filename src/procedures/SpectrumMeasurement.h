#pragma once

#include "core/CurveRecord.h"
#include "procedures/ProcedureContext.h"
#include "procedures/ThdAnalysis.h"

#include <cstdint>
#include <memory>

namespace z5::core {
class Instrument;
class ProcedureRegistry;
} // namespace z5::core

namespace z5::procedures {

// Shortest and longest FFT of the spectrum (2^10 .. 2^16 points).
inline constexpr int kMinFftExponent = 10;
inline constexpr int kMaxFftExponent = 16;

// The FFT length of a "FFT size" position, clamped to 10..16: 1024 .. 65536 points.
std::uint32_t fftLengthOfPosition(int position);

// Output level in digits of a level slider at `positionDb` dB re the calibrated output level
// `wavepegel` (digits), at most full scale. An uncalibrated system (wavepegel 0) counts from
// full scale instead, so the tone still plays.
std::uint16_t levelDigits(int positionDb, std::uint16_t wavepegel);

// Whether the spectrum or the distortion is read on input 1: the microphone's input, or with
// `lineIn` the line input chosen on the FFT page.
bool measuresLeftInput(const core::Instrument& instrument, bool lineIn);

// The recording's length for an n-point FFT at the engine's rate, ms (at least 500): half as
// long again as the transform on the stream path, twice the host's rule on the callback path.
std::uint32_t fftRecordingMs(AudioChain& audio, std::uint32_t n);

// The spectrum of mode FFT (`MessenFFT`): the chosen input recorded, optionally while a test
// tone plays, as a level curve in dB re full scale in data slot 1 of the channel, a peak-hold
// curve in the next channel, and the THD text of the fundamental and its harmonics k2..k7 in
// the chart's information line. Main thread; pumps events while it records.
class SpectrumMeasurement {
public:
    explicit SpectrumMeasurement(ProcedureContext context);

    // One spectrum into `channel` (1..6); false when the recording failed or had a gap (the
    // channel's curve is then left as it was).
    bool MessenFFT(int channel);

    // The test tone's frequency (the lower frequency display, at least 20 Hz) when the tone is
    // on, else 0.
    std::uint32_t testToneHz() const;
    // The analysis of the last spectrum (status NoSignal before the first).
    const ThdResult& lastThd() const { return m_thd; }

    void registerWith(core::ProcedureRegistry& registry);

private:
    void storePeakHold(const core::TDatentyp& level, int peakChannel);

    ProcedureContext m_context;
    std::unique_ptr<core::TDatentyp> m_raw;  // 2|X| of the chosen window
    std::unique_ptr<core::TDatentyp> m_hann; // 2|X| through the Hanning window
    ThdResult m_thd;
};

} // namespace z5::procedures
