#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace z5::core {

// y of every point of a peak-hold curve that holds nothing yet ("Clear peak chart"), dB:
// below anything measurable.
inline constexpr float kClearedPeakLevel = -1000.0f;

// Capacity of one curve, points per axis.
inline constexpr std::uint32_t kMaxCurvePoints = 262144;

using Datentyp = std::array<float, kMaxCurvePoints>;

// One point of a curve kept outside the store (the chart's reference limits).
struct CurvePoint {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const CurvePoint&) const = default;
};

// One measurement curve. x is a frequency in Hz (data slots 1..4) or a time in ms (slots 5, 6);
// y is in the unit `bEinheitIndex` names. Only points 0 .. eintraege-1 are valid; the rest of
// the arrays is undefined. Records are 2 MiB each: they live on the heap (`allocate`) and are
// never copied by value, only with `copyFrom`.
struct TDatentyp {
    Datentyp xx;
    Datentyp yy;
    std::uint32_t eintraege = 0;    // valid points, never above kMaxCurvePoints
    std::uint8_t bEinheitIndex = 1; // 1..19 into EinheitText
    std::string sttag;              // free text, the "#XINFO" line of measurement files
    std::uint8_t bSprungKanal = 0;  // impulse response: channel of its step response, 0 = none
    std::uint8_t bEtcKanal = 0;     // impulse response: channel of its energy-time curve, 0 = none

    TDatentyp() = default;
    TDatentyp(const TDatentyp&) = delete;
    TDatentyp& operator=(const TDatentyp&) = delete;

    // A new empty record. The point arrays are left uninitialised: nothing reads beyond
    // `eintraege`, and 43 zeroed records would cost 90 MB of touched memory at start.
    static std::unique_ptr<TDatentyp> allocate(std::uint8_t unitIndex);

    bool isEmpty() const { return eintraege == 0; }

    // Adds one point; false (and nothing written) once the curve is full.
    bool append(float x, float y);

    // Sets the valid count, limited to the capacity.
    void setCount(std::uint64_t count);

    // Empties the curve as "Clear" does: text, step and ETC channels and count cleared, unit reset.
    void clear(std::uint8_t unitIndex);

    // Whole-record copy: every field and every valid point of `source`.
    void copyFrom(const TDatentyp& source);
};

using PDatentyp = TDatentyp*;

} // namespace z5::core
