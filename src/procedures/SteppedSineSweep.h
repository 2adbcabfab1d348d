#pragma once

#include "audio/EngineRun.h"
#include "core/CurveRecord.h"
#include "core/MeasurementRecords.h"
#include "procedures/ProcedureContext.h"

#include <cstdint>
#include <string>
#include <vector>

namespace z5::procedures {

// What the stepped-sine engine measures: 1 electric response, 2 impedance, 3 electric phase.
enum class SweepMode : int { AMPLE = 1, Z = 2, PHIE = 3 };

// A frequency display's text as Hz; `fallback` when it is no number.
std::uint32_t frequencyInput(const std::string& text, std::uint32_t fallback);

// The frequencies of a sweep: the frequency displays' range at the mode's points per decade,
// or a fixed one (the calibration's).
struct SweepRange {
    std::uint32_t fmin = 20; // Hz
    std::uint32_t fmax = 20000;
    std::uint32_t pointsPerDecade = 30;
};

// One measured point of a sweep, handed to the mode's branch.
struct SweepPoint {
    std::uint32_t frequency = 0; // Hz
    std::uint32_t index = 0;     // of the point in the curve, from 0
    const core::TMesswerte& values;
};

// How long a point's tone lasts. A device under test that rings (a driver's resonance behind
// the series resistor: a time constant of Qms / (pi fs), up to a quarter of a second) is read
// before it has settled when the tone is as short as elsewhere; such a branch asks for the
// tone to be extended until two successive readings of it agree.
struct Settling {
    // Largest relative difference between the two halves of the tone's steady part (the
    // complex transfer from input 1 to input 2) that counts as settled; 0: one tone of the
    // branch's duration, unchecked.
    double tolerance = 0;
    // The longest tone a point may get, ms; a point that has not settled by then keeps its
    // last reading and is reported.
    std::uint32_t longestMs = 0;
};

// The part of a sweep that differs per mode: level, step duration, and what a point's
// recording turns into.
class SweepBranch {
public:
    virtual ~SweepBranch() = default;
    // Before the first point (e.g. a reference measurement); false ends the sweep.
    virtual bool begin() { return true; }
    // Output level of every point, digits.
    virtual std::uint16_t outputLevel() const = 0;
    // The frequency the play/record duration of a point at `f` Hz is chosen for.
    virtual std::uint32_t durationFrequency(std::uint32_t f) const { return f / 2; }
    // Whether and how far a point's tone is extended until its reading settles.
    virtual Settling settling() const { return {}; }
    // Computes y of the point (and of a second curve); false asks the sweep to stop.
    virtual bool measure(const SweepPoint& point) = 0;
    // Points dropped after the cut at the system's upper frequency.
    virtual std::uint32_t pointsDroppedAtEnd() const { return 0; }
};

// The stepped-sine engine `mess_phi_ae_z`: a sine per grid frequency on both outputs, both
// inputs analysed, the curve growing on the chart. Main thread; pumps events between points.
class SteppedSineSweep {
public:
    explicit SteppedSineSweep(ProcedureContext context) : m_context(context) {}

    struct Request {
        core::PDatentyp data = nullptr;
        core::PDatentyp data2 = nullptr; // the next channel's curve in two-channel AMPLE
        std::uint32_t fmin = 20;         // Hz
        std::uint32_t fmax = 20000;      // Hz
        std::uint32_t pointsPerDecade = 30;
        SweepMode mode = SweepMode::AMPLE;
        int channel = 1;
        int slot = 1; // data slot of the curves
    };

    // True unless the user stopped the sweep or a level error ended it. A point the device
    // gives no recording of (it went away, or stalled on every try) throws std::runtime_error
    // naming the point; the curves then hold the points before it.
    bool run(const Request& request, SweepBranch& branch);

    // Plays a sine of `f` Hz at `level` digits on both outputs for the duration chosen for
    // `durationHz` and analyses the recording.
    struct ToneResult {
        bool played;   // the play/record run completed
        bool analysed; // the analysis accepted the recording
    };
    ToneResult measureTone(std::uint32_t f, std::uint16_t level, std::uint32_t durationHz,
                           core::TMesswerte& values);

    // The same, then the tone doubled in length until its two halves read alike within the
    // rule's tolerance or the longest tone is reached (reported in the log and, after the
    // sweep, in the information line). Main thread; pumps events between the tones.
    ToneResult measureSettledTone(std::uint32_t f, std::uint16_t level, std::uint32_t durationHz,
                                  const Settling& rule, core::TMesswerte& values);

    // Points of the last run whose reading had not settled within the longest tone, Hz.
    const std::vector<std::uint32_t>& unsettledPoints() const { return m_unsettled; }

private:
    // The sine of `f` Hz at `level` digits on both outputs.
    audio::SignalRequest toneRequest(std::uint32_t f, std::uint16_t level) const;
    // Hands the engine the point at `f` Hz ahead of the one it plays now.
    void queuePoint(std::uint32_t f, std::uint16_t level, const SweepBranch& branch);
    ToneResult playTone(std::uint32_t f, std::uint16_t level, core::TMesswerte& values);
    bool toneSettled(std::uint32_t f, double tolerance);
    void reportUnsettled(const Settling& rule);
    bool stopRequested(bool branchAbort) const;
    void showGrowingCurves(const Request& request);
    void finish(const Request& request, bool userStop, std::uint32_t dropped);

    ProcedureContext m_context;
    std::vector<std::uint32_t> m_unsettled;
    std::vector<float> m_input1; // the last recording's inputs, digits (settling check)
    std::vector<float> m_input2;
};

} // namespace z5::procedures
