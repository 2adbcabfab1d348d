#pragma once

#include "core/CurveRecord.h"
#include "core/ThsData.h"

#include <string>

// The evaluation of a driver's impedance curves into its Thiele-Small parameters. Plain C++,
// no measurement: the curves come from the impedance sweeps.
namespace z5::procedures {

// Air at 20 °C, used by every relation below.
inline constexpr double kAirDensity = 1.204;   // kg/m³
inline constexpr double kSpeedOfSound = 343.0; // m/s

// The first impedance peak of a curve (x Hz ascending, y |Z| Ohm).
struct ImpedancePeak {
    double fs = 0;   // Hz, resonance: sqrt(fa fb)
    double Zmax = 0; // Ohm, the peak's height, interpolated
    double fa = 0;   // Hz, where |Z| crosses sqrt(Zmax Re) below the peak
    double fb = 0;   // Hz, and above it
};

struct PeakAnalysis {
    bool ok = false;
    std::string error;      // the user's message when not ok
    bool faMissing = false; // the curve starts above Z0: it does not reach below fa
    ImpedancePeak peak;
};

// `AnalyseImp2`: the largest interior local maximum of the curve is the resonance; its height
// by a parabola through the three points around it in ln f; the crossings of
// Z0 = sqrt(Zmax Re) on both sides linearly in ln f; fs = sqrt(fa fb). Both interpolations run
// on a function of |Z| that the textbook peak makes a parabola (height) or a straight line
// (crossings) in ln f, so a coarse grid costs little. `peakOnly`: only fs (then the peak's
// frequency) and Zmax, Re unused. `LeHenry`, when known, is the voice coil's
// inductance: its reactance is taken out of the peak's height and the crossings (it lifts |Z|
// below the resonance and lowers it above, which moves fs down on a broad peak).
PeakAnalysis AnalyseImp2(const core::TDatentyp& z, double Re, bool peakOnly, double LeHenry = 0);

// The textbook impedance of a driver in free air fitted to a curve (x Hz ascending, y |Z| Ohm):
// |Re + jwLe + Res / (1 + jQms (f/fs - fs/f))| by least squares on the relative error of |Z|
// (Levenberg-Marquardt), over the points up to 20 fs, where a voice coil's inductance is still
// close to a plain one. Exact for a curve of that shape; a real driver's lossy inductance
// leaves a small residual. Starts from the peak (fs, Zmax), the lowest point (Re) and the
// crossings of sqrt(Zmax Re) (Qms); not ok when the curve has no peak, fewer than 8 points, or
// the fit does not come within `kFitAccepted` of the curve.
struct ImpedanceFit {
    bool ok = false;
    double Re = 0;      // Ohm
    double LeHenry = 0; // H
    double Res = 0;     // Ohm, the motional peak's height above Re
    double fs = 0;      // Hz
    double Qms = 0;
    double rmsError = 0; // relative, of |Z| over the fitted points
};
inline constexpr double kFitAccepted = 0.02;
ImpedanceFit fitFreeAirImpedance(const core::TDatentyp& z);

// The check of a DC resistance against the lowest |Z| of a curve (|Z| never falls below Re).
// Up to `kReAboveMinimumAccepted` above the minimum (a resistance from a data sheet, rounded,
// or an estimate) passes with a warning; further above it is refused.
inline constexpr double kReAboveMinimumAccepted = 0.01;
struct ReCheck {
    bool ok = true;
    std::string error;   // the user's message when refused
    std::string log;     // a log line for the refusal or the warning
    std::string warning; // when Re passes above the minimum
};
ReCheck checkReAgainstMinimum(double Re, const core::TDatentyp& z);

// The message when a free-air curve starts above its lower crossing fa: the sweep's lower
// frequency `fminHz` was not low enough, whatever the second run would have shown.
std::string lowerCrossingMissing(double fminHz);

// What the user entered on the T-S panel.
struct ThsInputs {
    double Re = 0;          // Ohm, voice-coil DC resistance
    double massGrams = 0;   // added mass of the second run (added-mass method)
    double SdCm2 = 0;       // effective cone area
    bool closedBox = false; // second run in a closed box instead of with a mass
    double boxLitres = 0;   // the box's net volume (closed-box method)
};

struct ThsResult {
    bool ok = false;
    std::string error;   // the user's message when not ok
    std::string log;     // a log line for the failure, may be empty
    std::string warning; // a result that stands but deserves a note (a light test mass)
    core::THSTyp data;   // every field in its unit; zeros where not determined
    double LeAtHz = 0;   // where Le was read
};

// `CalcTHS`: run 1 free air (`freeAir`), run 2 with the test mass or in the box (`second`).
ThsResult CalcTHS(const core::TDatentyp& freeAir, const core::TDatentyp& second,
                  const ThsInputs& inputs);

// Sd from a diameter (cm) as the "Sd calculation" button does: r = d / 2 plus the surround,
// 1 cm for a bass ("Ø Bass"), 0.5 cm for a mid-range ("Ø Mid"); cm².
double coneAreaFromDiameter(double diameterCm, bool bass);

// The clipboard text of the results, what design programs read: the ten lines "Vas:", "Qts:",
// "Qms:", "Qes:", "SPL:", "Bl:", "fs:", "Nref:", "Cms:", "Mms:" each followed by the value as
// the panel shows it (Vas one decimal, the rest two, `decimalSeparator`), CR LF between the
// lines and none after the last.
std::string thsClipboardText(const core::THSTyp& data, char decimalSeparator);

} // namespace z5::procedures
