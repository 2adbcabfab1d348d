#pragma once

#include "audio/dsp/ImpulseDeconvolution.h"
#include "core/CurveRecord.h"
#include "procedures/ProcedureContext.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace z5::procedures {

// The unit index of an impulse curve: % of full scale over ms.
inline constexpr std::uint8_t kImpulseUnit = 5;

// How the impulse response is measured.
enum class ImpulseMethod {
    Sweep, // exponential sine sweep, deconvolved by its inverse filter
    Mls,   // maximum-length sequence, deconvolved by a Hadamard transform
};

// What an impulse acquisition is asked for.
struct ImpulseSettings {
    std::uint16_t level = 16384;    // digits of the sweep or sequence, on both outputs
    std::uint32_t fftLength = 0;    // the curve holds at least this many points
    std::int32_t startOffset = 0;   // samples from the peak to the curve's start (< 0: before)
    bool normal = true;             // false while a test button is down (no effect here)
    std::int16_t threshold = 0;     // |height| below this: no impulse (the caller decides)
    std::int16_t peakLimit = 30000; // recorded digits above this count as overload
    bool inverse = false;           // the chain inverts: the curve is turned over
    bool measureLeft = true;        // the measured input: 1 (else 2); the other is the reference
    ImpulseMethod method = ImpulseMethod::Sweep;
    double sweepSeconds = 1.0;
    int mlsOrder = 13;
};

// What came of it.
struct ImpulseOutcome {
    bool recorded = false;
    std::string problem; // why not, for the user
    // The impulse height in digits: the response's peak (signed) as a full-scale impulse
    // would give it, so a straight wire reads 32767 whatever the level the sweep played at.
    std::int16_t height = 0;
    // Samples from the time origin (the instant the signal left the outputs) to the peak.
    std::uint32_t sampleOffset = 0;
    // Samples from the time origin to the curve's first point (may be negative).
    std::int64_t curveStart = 0;
    // The measured input's largest |sample| in digits: how much of the converter it used.
    double recordingPeak = 0;
    bool overload = false;       // recordingPeak above the peak limit
    bool referenceTimed = false; // the origin came from the reference input's own response
    double sampleRate = 0;       // Hz
    // What the distortion from a sweep reads: the sweep, its harmonic responses (orders 2..5)
    // and the linear response with its lead-in, `timeZero` being the sample where the sweep
    // started (after the devices' delay the reference input showed). None for a sequence.
    struct SweepRecord {
        audio::dsp::LogSweep sweep;
        audio::dsp::SweepImpulseResponse harmonics;
        std::vector<double> linear;
        std::size_t timeZero = 0;
    };
    std::shared_ptr<const SweepRecord> sweepRecord;
};

// The signal one acquisition plays: `digits` on both outputs, the sweep or the sequence from
// `signalStart` on, silence before (the lead its low-frequency ringing needs) and after (the
// response's tail).
struct ImpulseExcitation {
    ImpulseMethod method = ImpulseMethod::Sweep;
    double sampleRate = 0;
    std::vector<float> digits;
    std::size_t signalStart = 0;
    std::size_t keep = 0; // samples of the response the curve may hold
    std::optional<audio::dsp::LogSweep> sweep;
    int mlsOrder = 0;
};

// Lowest frequency of the sweep, Hz: below the lowest a measurement mode asks for.
inline constexpr double kSweepStartHz = 10.0;

// The excitation for `settings` at `rate` Hz, at most `maxFrames` long: a sweep shortened to
// fit (never below 0.1 s). std::nullopt with `why` set when it cannot fit.
std::optional<ImpulseExcitation> makeExcitation(const ImpulseSettings& settings, double rate,
                                                std::size_t maxFrames, std::string& why);

// The impulse response from the two recorded inputs (digits; `recordingLead`: samples that
// had been played when the recording's first sample was taken) into `target` (x in ms from
// the curve's start at 1000 / rate steps, y in % of full scale: a wire reads `level` / 32767 x
// 100 % at its peak, unit kImpulseUnit). The time origin is the reference input's own impulse
// when it carries the signal, else the excitation's start less `recordingLead`.
ImpulseOutcome evaluateImpulse(const ImpulseExcitation& excitation, const ImpulseSettings& settings,
                               std::span<const double> measured, std::span<const double> reference,
                               std::int64_t recordingLead, core::TDatentyp& target);

// Whether an impulse height (or a recording's peak) lies in the range a measurement wants:
// 40 % .. 90 % of full scale, 13107 .. 29490 digits.
bool impulseHeightInRange(double digits);

// Plays the excitation on the session's devices and records the response (`mess_impuls`).
// Main thread; pumps events while it records; ESC ends it without a curve.
class ImpulseAcquisition {
public:
    explicit ImpulseAcquisition(ProcedureContext context) : m_context(context) {}

    ImpulseOutcome mess_impuls(const ImpulseSettings& settings, core::TDatentyp& target);

private:
    ProcedureContext m_context;
};

} // namespace z5::procedures
