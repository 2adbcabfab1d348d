#include "procedures/ThieleSmall.h"

#include "core/DecimalText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace z5::procedures {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRhoC2 = kAirDensity * kSpeedOfSound * kSpeedOfSound; // Pa, 141650
constexpr double kReferencePressure = 2e-5;                            // Pa, 0 dB SPL

// A second resonance within about 10 % of the free-air one (a light test mass, a large box)
// leaves Mms or Vas to the small difference of two resonances, which multiplies their errors
// (an absolute 1 Hz rule let +25..40 % Mms errors through): the result then carries a note.
constexpr double kSmallShiftRatio = 0.9;
// Le is read where the motional part has died away: at least this many times fs.
constexpr double kLeMinFactor = 20.0;
constexpr double kLeTargetHz = 10000.0;

// Messages texts shown to the user.
constexpr const char* kErrImpedance = "Error impedance measurement";
constexpr const char* kErrNoPeak = "Phase error: Zero-crossing missed";
constexpr const char* kErrReMissed = "Re missed";
constexpr const char* kErrFaNotFound =
    "Error T-S measurement. Use another test mass: fa not found for Z=";
constexpr const char* kErrFbNotFound =
    "Error T-S measurement. Use another test mass: fb not found for Z=";
constexpr const char* kErrAbort = "Abort: Error T-S measurement";
constexpr const char* kErrTs = "Error T-S measurement";
constexpr const char* kErrIncreaseMass = "Error: Increasing mass of the test weight";
constexpr const char* kErrLowResonance = "Abort: Resonat frequency to low (10Hz)";
constexpr const char* kErrMass = "Input mass wrong";
constexpr const char* kErrSd = "Input Sd / diameter wrong";
constexpr const char* kErrVolume = "Volume input wrong";
constexpr const char* kErrMms = "Mms<=0";

std::string fixed(double value, int decimals) {
    return core::formatFixed(value, decimals, '.');
}

// The usable points of a curve: in ln f, each above its left neighbour (a repeated frequency is
// skipped as the sweep would have measured it twice). Empty when a point is not a finite,
// positive frequency with a finite, non-negative |Z|.
struct LogCurve {
    std::vector<double> u; // ln f
    std::vector<double> y; // |Z| Ohm
};

bool toLogCurve(const core::TDatentyp& z, LogCurve& out) {
    const std::uint32_t n = std::min(z.eintraege, core::kMaxCurvePoints);
    out.u.reserve(n);
    out.y.reserve(n);
    double lastF = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const double f = z.xx[i];
        const double y = z.yy[i];
        if (!std::isfinite(f) || !std::isfinite(y) || f <= 0 || y < 0) {
            return false;
        }
        if (f <= lastF) {
            continue;
        }
        lastF = f;
        out.u.push_back(std::log(f));
        out.y.push_back(y);
    }
    return true;
}

// Index of the largest interior local maximum (a flat top counts by its first point), or -1.
long largestInteriorMaximum(const LogCurve& c) {
    long best = -1;
    const long m = static_cast<long>(c.y.size());
    for (long i = 1; i + 1 < m; ++i) {
        if (!(c.y[i] > c.y[i - 1])) {
            continue;
        }
        long j = i;
        while (j + 1 < m && c.y[j + 1] == c.y[i]) {
            ++j;
        }
        if (j + 1 < m && c.y[j + 1] < c.y[i] && (best < 0 || c.y[i] > c.y[best])) {
            best = i;
        }
    }
    return best;
}

struct Vertex {
    double u;
    double y;
};

// The vertex of the parabola through three points (u ascending), limited to their span; the
// middle point itself when the three do not bend downwards.
Vertex parabolaVertex(double u0, double y0, double u1, double y1, double u2, double y2) {
    const double d0 = (y1 - y0) / (u1 - u0);
    const double d1 = (y2 - y1) / (u2 - u1);
    const double a = (d1 - d0) / (u2 - u0); // half the second derivative
    if (!(a < 0)) {
        return {u1, y1};
    }
    // y = y1 + b (u - u1) + a (u - u1)^2 with the slope b at u1
    const double b = d0 + a * (u1 - u0);
    const double du = std::clamp(-b / (2 * a), u0 - u1, u2 - u1);
    return {u1 + du, y1 + b * du + a * du * du};
}

// Where the straight line (in ln f) between two points reaches `level`.
double crossing(double uA, double yA, double uB, double yB, double level) {
    if (yB == yA) {
        return uA;
    }
    return uA + (level - yA) / (yB - yA) * (uB - uA);
}

double minimumOf(const core::TDatentyp& z) {
    double minimum = INFINITY;
    for (std::uint32_t i = 0; i < std::min(z.eintraege, core::kMaxCurvePoints); ++i) {
        minimum = std::min(minimum, double(z.yy[i]));
    }
    return minimum;
}

// Every stored value finite: a failed evaluation must not leave NaN or inf for the panel.
bool allFinite(const core::THSTyp& d) {
    for (const float v :
         {d.fms,  d.Qms, d.Qes, d.Qts,  d.Vas, d.Re,  d.Res, d.Le,  d.Cms, d.Mms, d.Rms,
          d.Xmax, d.SD,  d.SPL, d.Nref, d.BL,  d.EBP, d.fmc, d.qec, d.qmc, d.volc}) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

ThsResult failure(std::string error, std::string log = {}) {
    ThsResult r;
    r.error = std::move(error);
    r.log = std::move(log);
    return r;
}

// Le from the free-air curve well above resonance. Near 10 kHz the motional branch is the mass
// reactance alone, -Bl²/(w Mms) = -Re fs / (Qes f) (from Bl²/Mms = 2 pi fs Re / Qes), and its
// resistance is negligible, so the voice coil's reactance is X = sqrt(|Z|² - Re²) plus that
// motional part, and Le = X / (2 pi f). Read at the point nearest 10 kHz (the last one when
// the curve ends lower); 0 (undetermined) when the curve does not reach 20 fs or X is not
// positive.
void estimateLe(const LogCurve& c, double Re, double fs, double Qes, double& LeMilliHenry,
                double& atHz) {
    LeMilliHenry = 0;
    atHz = 0;
    if (c.u.empty() || fs <= 0 || Qes <= 0 || std::exp(c.u.back()) < kLeMinFactor * fs) {
        return;
    }
    const double target = std::log(kLeTargetHz);
    std::size_t k = 0;
    for (std::size_t i = 1; i < c.u.size(); ++i) {
        if (std::abs(c.u[i] - target) < std::abs(c.u[k] - target)) {
            k = i;
        }
    }
    const double f = std::exp(c.u[k]);
    const double z2 = c.y[k] * c.y[k] - Re * Re;
    if (z2 <= 0) {
        return;
    }
    const double x = std::sqrt(z2) + Re * fs / (Qes * f);
    if (x <= 0) {
        return;
    }
    LeMilliHenry = x / (2 * kPi * f) * 1e3;
    atHz = f;
}

// Qms, Qes and Qts from one analysed peak and Re.
struct Qs {
    double Qms = 0;
    double Qes = 0;
};

bool qualityFactors(const ImpedancePeak& p, double Re, Qs& q) {
    const double r0 = p.Zmax / Re;
    if (!(r0 > 1) || !(p.fb > p.fa)) {
        return false;
    }
    q.Qms = std::sqrt(p.fa * p.fb * r0) / (p.fb - p.fa);
    q.Qes = q.Qms / (r0 - 1);
    return std::isfinite(q.Qms) && std::isfinite(q.Qes) && q.Qms > 0 && q.Qes > 0;
}

// --- The textbook fit -----------------------------------------------------------------------

// The fit's unknowns, scaled so that one step moves each by a similar amount: ln Re, the coil's
// reactance at 1 kHz (Ohm), ln Res, ln fs, ln Qms.
using FitParameters = std::array<double, 5>;
constexpr double kLeReferenceHz = 1000.0;
constexpr double kFitUpToFs = 20.0;      // the points used: up to this many times fs
constexpr std::size_t kFitMinPoints = 8; // fewer: no fit
constexpr int kFitIterations = 200;

double fittedMagnitude(const FitParameters& p, double f) {
    const double fs = std::exp(p[3]);
    const std::complex<double> motional =
        std::exp(p[2]) / std::complex<double>(1.0, std::exp(p[4]) * (f / fs - fs / f));
    return std::abs(std::exp(p[0]) + std::complex<double>(0.0, p[1] * f / kLeReferenceHz) +
                    motional);
}

struct FitPoints {
    std::vector<double> f;
    std::vector<double> y;
};

double fitCost(const FitParameters& p, const FitPoints& pts) {
    double sum = 0;
    for (std::size_t i = 0; i < pts.f.size(); ++i) {
        const double r = fittedMagnitude(p, pts.f[i]) / pts.y[i] - 1;
        sum += r * r;
    }
    return sum;
}

// Solves the 5 x 5 system a x = b by Gaussian elimination with partial pivoting; false when
// singular.
bool solve5(std::array<std::array<double, 5>, 5> a, std::array<double, 5> b,
            std::array<double, 5>& x) {
    for (int c = 0; c < 5; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 5; ++r) {
            if (std::abs(a[r][c]) > std::abs(a[pivot][c])) {
                pivot = r;
            }
        }
        if (!(std::abs(a[pivot][c]) > 0)) {
            return false;
        }
        std::swap(a[c], a[pivot]);
        std::swap(b[c], b[pivot]);
        for (int r = c + 1; r < 5; ++r) {
            const double k = a[r][c] / a[c][c];
            for (int j = c; j < 5; ++j) {
                a[r][j] -= k * a[c][j];
            }
            b[r] -= k * b[c];
        }
    }
    for (int c = 4; c >= 0; --c) {
        double sum = b[c];
        for (int j = c + 1; j < 5; ++j) {
            sum -= a[c][j] * x[j];
        }
        x[c] = sum / a[c][c];
    }
    return true;
}

// One Levenberg-Marquardt run from `p`; the Jacobian by central differences.
FitParameters levenbergMarquardt(FitParameters p, const FitPoints& pts) {
    const std::size_t n = pts.f.size();
    double cost = fitCost(p, pts);
    double lambda = 1e-3;
    std::vector<std::array<double, 5>> jacobian(n);
    std::vector<double> residual(n);
    for (int iteration = 0; iteration < kFitIterations && lambda < 1e12; ++iteration) {
        for (std::size_t i = 0; i < n; ++i) {
            residual[i] = fittedMagnitude(p, pts.f[i]) / pts.y[i] - 1;
            for (int k = 0; k < 5; ++k) {
                const double h = 1e-6 * std::max(1.0, std::abs(p[k]));
                FitParameters up = p;
                FitParameters down = p;
                up[k] += h;
                down[k] -= h;
                jacobian[i][k] = (fittedMagnitude(up, pts.f[i]) - fittedMagnitude(down, pts.f[i])) /
                                 (2 * h * pts.y[i]);
            }
        }
        std::array<std::array<double, 5>, 5> normal{};
        std::array<double, 5> gradient{};
        for (std::size_t i = 0; i < n; ++i) {
            for (int r = 0; r < 5; ++r) {
                gradient[r] -= jacobian[i][r] * residual[i];
                for (int c = 0; c < 5; ++c) {
                    normal[r][c] += jacobian[i][r] * jacobian[i][c];
                }
            }
        }
        bool improved = false;
        while (!improved && lambda < 1e12) {
            std::array<std::array<double, 5>, 5> damped = normal;
            for (int k = 0; k < 5; ++k) {
                damped[k][k] += lambda * std::max(normal[k][k], 1e-30);
            }
            std::array<double, 5> step{};
            FitParameters trial = p;
            if (solve5(damped, gradient, step)) {
                for (int k = 0; k < 5; ++k) {
                    trial[k] += step[k];
                }
            }
            const double trialCost = fitCost(trial, pts);
            if (std::isfinite(trialCost) && trialCost < cost) {
                const bool converged = cost - trialCost <= 1e-15 * (1 + cost);
                p = trial;
                cost = trialCost;
                lambda = std::max(lambda / 10, 1e-12);
                improved = true;
                if (converged) {
                    return p;
                }
            } else {
                lambda *= 10;
            }
        }
    }
    return p;
}

} // namespace

PeakAnalysis AnalyseImp2(const core::TDatentyp& z, double Re, bool peakOnly, double LeHenry) {
    PeakAnalysis result;
    LogCurve c;
    if (z.eintraege <= 4 || !toLogCurve(z, c) || c.u.size() <= 4) {
        result.error = kErrImpedance;
        return result;
    }
    const long q = largestInteriorMaximum(c);
    if (q < 0) {
        result.error = kErrNoPeak;
        return result;
    }
    if (peakOnly) {
        const Vertex top =
            parabolaVertex(c.u[q - 1], c.y[q - 1], c.u[q], c.y[q], c.u[q + 1], c.y[q + 1]);
        result.ok = true;
        result.peak.fs = std::exp(top.u);
        result.peak.Zmax = top.y;
        return result;
    }
    if (!(Re > 0)) {
        result.error = kErrReMissed;
        return result;
    }

    // |Z|² at point i without the voice coil's reactance wLe, for a motional reactance x there:
    // |Re + Zm + jwLe|² = |Re + Zm|² + 2 x wLe + (wLe)².
    const double le = LeHenry > 0 && std::isfinite(LeHenry) ? LeHenry : 0.0;
    const auto motional2 = [&](long i, double x) {
        const double wLe = 2 * kPi * std::exp(c.u[i]) * le;
        return c.y[i] * c.y[i] - wLe * wLe - 2 * x * wLe;
    };
    const double re2 = Re * Re;

    // The peak's height. Around a resonance Re + R0 / (1 + jy), with y = Qms (f/fs - fs/f),
    // 1 / (|Z|² - Re²) = (1 + y²) / ((Re + R0)² - Re²) is a parabola in y, and so nearly one in
    // ln f: the three points are fitted there. |Z| itself when a point is not above Re.
    double zmax = 0;
    {
        double w[3];
        bool transformed = true;
        for (int k = 0; k < 3; ++k) {
            const double m2 = motional2(q - 1 + k, 0.0);
            transformed = transformed && m2 > re2;
            w[k] = transformed ? -1 / (m2 - re2) : 0.0;
        }
        const Vertex top = transformed
                               ? parabolaVertex(c.u[q - 1], w[0], c.u[q], w[1], c.u[q + 1], w[2])
                               : Vertex{};
        // A vertex far beyond the top point (w under a quarter of it, |Z| above about twice)
        // is an outlier's doing, not a sampled peak: then the plain parabola on |Z|.
        if (transformed && top.y < 0 && top.y <= 0.25 * w[1]) {
            zmax = std::sqrt(re2 - 1 / top.y);
        } else {
            const Vertex plain =
                parabolaVertex(c.u[q - 1], c.y[q - 1], c.u[q], c.y[q], c.u[q + 1], c.y[q + 1]);
            const double wLe = 2 * kPi * std::exp(plain.u) * le;
            zmax = std::sqrt(std::max(plain.y * plain.y - wLe * wLe, 0.0));
        }
    }
    result.peak.Zmax = zmax;
    const double z0 = std::sqrt(zmax * Re);
    const double z02 = z0 * z0;

    // The crossings of Z0. At them y = -+sqrt(r0) and the motional reactance is
    // +-R0 sqrt(r0) / (1 + r0) = +-(Zmax - Re) Z0 / (Zmax + Re). Between the two points around a
    // crossing the interpolation runs on |y| = sqrt((Zmax² - Re²) / (|Z|² - Re²) - 1), which
    // follows ln f almost linearly; on |Z| when a point is not above Re.
    const double xCross = (zmax - Re) * z0 / (zmax + Re);
    const double k2 = zmax * zmax - re2;
    const auto interpolate = [&](long inner, long outer, double x) {
        const double mIn = motional2(inner, x);
        const double mOut = motional2(outer, x);
        if (mIn > re2 && mOut > re2 && k2 > 0 && z02 > re2) {
            const auto absY = [&](double m2) {
                return std::sqrt(std::max(k2 / (m2 - re2) - 1, 0.0));
            };
            return crossing(c.u[inner], absY(mIn), c.u[outer], absY(mOut), absY(z02));
        }
        return crossing(c.u[inner], std::sqrt(std::max(mIn, 0.0)), c.u[outer],
                        std::sqrt(std::max(mOut, 0.0)), z0);
    };
    double uA = NAN;
    for (long j = q; j >= 0; --j) {
        if (motional2(j, xCross) < z02) {
            if (j < q) {
                uA = interpolate(j + 1, j, xCross);
            }
            break;
        }
    }
    double uB = NAN;
    for (long j = q; j < static_cast<long>(c.y.size()); ++j) {
        if (motional2(j, -xCross) < z02) {
            if (j > q) {
                uB = interpolate(j - 1, j, -xCross);
            }
            break;
        }
    }
    if (std::isnan(uA)) {
        result.error = kErrFaNotFound + fixed(z0, 1) + "Ohm";
        result.faMissing = true;
        return result;
    }
    if (std::isnan(uB)) {
        result.error = kErrFbNotFound + fixed(z0, 1) + "Ohm";
        return result;
    }
    const double fa = std::exp(uA);
    const double fb = std::exp(uB);
    if (!(fa < fb)) {
        result.error =
            std::string(kErrAbort) + "\nfa=" + fixed(fa, 1) + "Hz\nfb=" + fixed(fb, 1) + "Hz";
        return result;
    }
    result.ok = true;
    result.peak.fa = fa;
    result.peak.fb = fb;
    result.peak.fs = std::sqrt(fa * fb);
    return result;
}

ThsResult CalcTHS(const core::TDatentyp& freeAir, const core::TDatentyp& second,
                  const ThsInputs& inputs) {
    if (inputs.closedBox ? !(inputs.boxLitres > 0) : !(inputs.massGrams > 0)) {
        return failure(inputs.closedBox ? kErrVolume : kErrMass);
    }
    if (!(inputs.SdCm2 > 0) || !std::isfinite(inputs.SdCm2)) {
        return failure(kErrSd);
    }
    const double Re = inputs.Re;
    const ReCheck reCheck = checkReAgainstMinimum(Re, freeAir);
    if (!reCheck.ok) {
        return failure(reCheck.error, reCheck.log);
    }

    PeakAnalysis free = AnalyseImp2(freeAir, Re, false);
    if (!free.ok) {
        return failure(free.faMissing ? lowerCrossingMissing(freeAir.xx[0]) : free.error);
    }
    Qs qFree;
    if (!qualityFactors(free.peak, Re, qFree)) {
        return failure(kErrTs, "THS, no Q from the free-air peak: Zmax=" +
                                   fixed(free.peak.Zmax, 3) + " Re=" + fixed(Re, 3));
    }
    // Le from the top end needs fs and Qes for the small motional part there (the first
    // analysis' values serve); both peaks are then analysed without the coil's reactance.
    double leMilliHenry = 0;
    double leAtHz = 0;
    LogCurve top;
    if (toLogCurve(freeAir, top)) {
        estimateLe(top, Re, free.peak.fs, qFree.Qes, leMilliHenry, leAtHz);
    }
    if (leMilliHenry > 0) {
        const PeakAnalysis corrected = AnalyseImp2(freeAir, Re, false, leMilliHenry * 1e-3);
        Qs qCorrected;
        if (corrected.ok && qualityFactors(corrected.peak, Re, qCorrected)) {
            free = corrected;
            qFree = qCorrected;
        }
    }
    const double fms = free.peak.fs;

    const PeakAnalysis loaded = AnalyseImp2(second, Re, false, leMilliHenry * 1e-3);
    const double fm = loaded.peak.fs;
    if (!loaded.ok) {
        const double fmin = second.eintraege > 0 ? second.xx[0] : 0.0;
        const double fmax = second.eintraege > 0 ? second.xx[second.eintraege - 1] : 0.0;
        return failure(loaded.error, "THS: Analyse Imp2, fmin=" + fixed(fmin, 1) +
                                         " fmax=" + fixed(fmax, 1) + " fmasse=" + fixed(fm, 2) +
                                         " fa=" + fixed(loaded.peak.fa, 2) +
                                         " fb=" + fixed(loaded.peak.fb, 2));
    }

    ThsResult result;
    core::THSTyp& d = result.data;
    const double w = 2 * kPi * fms;
    const double sd = inputs.SdCm2 * 1e-4; // m²
    double mmsKg = 0;
    double cmsMetrePerNewton = 0;
    double vasCubicMetres = 0;

    if (inputs.closedBox) {
        Qs qBox;
        if (!(fm > fms) || !qualityFactors(loaded.peak, Re, qBox)) {
            return failure(kErrTs + std::string("\nThe resonance in the box (fc=") + fixed(fm, 1) +
                               "Hz) is not above the free-air one (fs=" + fixed(fms, 1) + "Hz)",
                           "THS, closed box: fs=" + fixed(fms, 2) + " fc=" + fixed(fm, 2));
        }
        // The box's air stiffens the suspension: (fc Qec / (fs Qes)) - 1 = Vas / Vb.
        const double ratio = fm * qBox.Qes / (fms * qFree.Qes);
        vasCubicMetres = inputs.boxLitres * 1e-3 * (ratio - 1);
        if (!(vasCubicMetres > 0)) {
            return failure(kErrTs + std::string("\nThe box does not raise fc*Qec above fs*Qes"),
                           "THS, closed box: fs=" + fixed(fms, 2) + " Qes=" + fixed(qFree.Qes, 3) +
                               " fc=" + fixed(fm, 2) + " Qec=" + fixed(qBox.Qes, 3));
        }
        cmsMetrePerNewton = vasCubicMetres / (kRhoC2 * sd * sd);
        mmsKg = 1 / (w * w * cmsMetrePerNewton);
        if (fm < fms / kSmallShiftRatio) {
            result.warning = "The box is large for this driver: the resonance rose only from " +
                             fixed(fms, 1) + "Hz to " + fixed(fm, 1) +
                             "Hz. Vas, Cms and Mms are uncertain; use a smaller box";
        }
        d.fmc = static_cast<float>(fm);
        d.qec = static_cast<float>(qBox.Qes);
        d.qmc = static_cast<float>(qBox.Qms);
        d.volc = static_cast<float>(inputs.boxLitres);
    } else {
        const std::string logValues = "fms ohne=" + fixed(fms, 2) + "  fms mit=" + fixed(fm, 2);
        if (!(fm < fms)) {
            return failure(kErrIncreaseMass,
                           "THS, Differenz Resonszfr. mit/ohne Masse zu gering. " + logValues);
        }
        if (fm < 10) {
            return failure(kErrLowResonance, "THS, fmasse<10Hz, " + logValues);
        }
        const double ratio = fms / fm;
        mmsKg = inputs.massGrams * 1e-3 / (ratio * ratio - 1);
        if (!(mmsKg > 0) || !std::isfinite(mmsKg)) {
            return failure(kErrMms);
        }
        cmsMetrePerNewton = 1 / (w * w * mmsKg);
        vasCubicMetres = kRhoC2 * sd * sd * cmsMetrePerNewton;
        if (fm > kSmallShiftRatio * fms) {
            result.warning = "The test mass is light: the resonance fell only from " +
                             fixed(fms, 1) + "Hz to " + fixed(fm, 1) +
                             "Hz. Mms, Cms and Vas are uncertain; use a heavier test mass";
        }
    }

    const double Qms = qFree.Qms;
    const double Qes = qFree.Qes;
    // Reference efficiency, half space: eta0 = 4 pi² fs³ Vas / (c³ Qes).
    const double eta0 =
        4 * kPi * kPi / std::pow(kSpeedOfSound, 3) * std::pow(fms, 3) * vasCubicMetres / Qes;
    // 1 W radiated into half space gives p² = eta0 rho c / (2 pi r²) at r = 1 m.
    const double spl = 10 * std::log10(eta0 * kAirDensity * kSpeedOfSound /
                                       (2 * kPi * kReferencePressure * kReferencePressure));

    d.fms = static_cast<float>(fms);
    d.Qms = static_cast<float>(Qms);
    d.Qes = static_cast<float>(Qes);
    d.Qts = static_cast<float>(Qms * Qes / (Qms + Qes));
    d.Vas = static_cast<float>(vasCubicMetres * 1e3);
    d.Re = static_cast<float>(Re);
    d.Res = static_cast<float>(w * mmsKg / Qes);
    d.Cms = static_cast<float>(cmsMetrePerNewton * 1e3);
    d.Mms = static_cast<float>(mmsKg * 1e3);
    d.Rms = static_cast<float>(w * mmsKg / Qms);
    d.SD = static_cast<float>(inputs.SdCm2);
    d.SPL = static_cast<float>(spl);
    d.Nref = static_cast<float>(100 * eta0);
    d.BL = static_cast<float>(std::sqrt(w * mmsKg * Re / Qes));
    d.EBP = static_cast<float>(fms / Qes);

    d.Le = static_cast<float>(leMilliHenry);
    result.LeAtHz = leAtHz;
    if (!reCheck.warning.empty()) {
        result.warning = reCheck.warning + (result.warning.empty() ? "" : "\n" + result.warning);
    }

    if (!allFinite(d)) {
        return failure(kErrTs, "THS, a parameter is not a finite number");
    }
    result.ok = true;
    return result;
}

ImpedanceFit fitFreeAirImpedance(const core::TDatentyp& z) {
    ImpedanceFit fit;
    const PeakAnalysis top = AnalyseImp2(z, 0, true);
    LogCurve c;
    if (!top.ok || !toLogCurve(z, c)) {
        return fit;
    }
    FitPoints pts;
    double lowest = INFINITY;
    for (std::size_t i = 0; i < c.u.size(); ++i) {
        const double f = std::exp(c.u[i]);
        if (f <= kFitUpToFs * top.peak.fs && c.y[i] > 0) {
            pts.f.push_back(f);
            pts.y.push_back(c.y[i]);
            lowest = std::min(lowest, c.y[i]);
        }
    }
    if (pts.f.size() < kFitMinPoints || !(top.peak.Zmax > lowest)) {
        return fit;
    }
    // Starting values: Re just below the lowest point, the peak's height above it, Qms from the
    // crossings of sqrt(Zmax Re), the coil's reactance from the last point.
    const double re0 = 0.99 * lowest;
    const PeakAnalysis crossings = AnalyseImp2(z, re0, false);
    Qs q0;
    const double qms0 = crossings.ok && qualityFactors(crossings.peak, re0, q0) ? q0.Qms : 5.0;
    const double fLast = pts.f.back();
    const double xLast = std::sqrt(std::max(pts.y.back() * pts.y.back() - re0 * re0, 0.0));
    const FitParameters start{std::log(re0), xLast * kLeReferenceHz / fLast,
                              std::log(top.peak.Zmax - re0), std::log(top.peak.fs), std::log(qms0)};
    const FitParameters p = levenbergMarquardt(start, pts);
    fit.Re = std::exp(p[0]);
    fit.LeHenry = p[1] / (2 * kPi * kLeReferenceHz);
    fit.Res = std::exp(p[2]);
    fit.fs = std::exp(p[3]);
    fit.Qms = std::exp(p[4]);
    fit.rmsError = std::sqrt(fitCost(p, pts) / static_cast<double>(pts.f.size()));
    fit.ok = std::isfinite(fit.rmsError) && fit.rmsError < kFitAccepted && fit.Re > 0 &&
             std::isfinite(fit.Re) && fit.LeHenry > -1e-6;
    fit.LeHenry = std::max(fit.LeHenry, 0.0);
    return fit;
}

ReCheck checkReAgainstMinimum(double Re, const core::TDatentyp& z) {
    ReCheck check;
    const double minimum = minimumOf(z);
    if (!(Re > 0) || !std::isfinite(minimum) || Re <= minimum) {
        return check;
    }
    const std::string values = "Re=" + fixed(Re, 4) + " min=" + fixed(minimum, 4);
    if (Re > (1 + kReAboveMinimumAccepted) * minimum) {
        check.ok = false;
        check.error = "Re=" + fixed(Re, 2) + "Ohm is above the measured impedance minimum of " +
                      fixed(minimum, 2) + "Ohm. Check the DC resistor Re";
        check.log = "THS, Re above the impedance minimum: " + values;
        return check;
    }
    check.warning = "Re=" + fixed(Re, 3) + "Ohm lies above the measured impedance minimum of " +
                    fixed(minimum, 3) + "Ohm; Qes, Qts and Bl may read a little low";
    check.log = "THS, Re within 1 % above the impedance minimum: " + values;
    return check;
}

std::string lowerCrossingMissing(double fminHz) {
    const double suggested = std::max(1.0, std::min(10.0, std::floor(fminHz / 2)));
    return "Error T-S measurement: the impedance curve does not reach below fa: lower the lower "
           "frequency to " +
           fixed(suggested, 0) + " Hz";
}

double coneAreaFromDiameter(double diameterCm, bool bass) {
    const double r = diameterCm / 2 + (bass ? 1.0 : 0.5);
    return kPi * r * r;
}

std::string thsClipboardText(const core::THSTyp& data, char decimalSeparator) {
    const struct {
        const char* label;
        float value;
        int decimals;
    } lines[] = {{"Vas:", data.Vas, 1}, {"Qts:", data.Qts, 2},   {"Qms:", data.Qms, 2},
                 {"Qes:", data.Qes, 2}, {"SPL:", data.SPL, 2},   {"Bl:", data.BL, 2},
                 {"fs:", data.fms, 2},  {"Nref:", data.Nref, 2}, {"Cms:", data.Cms, 2},
                 {"Mms:", data.Mms, 2}};
    std::string text;
    for (const auto& line : lines) {
        if (!text.empty()) {
            text += "\r\n";
        }
        text += line.label + core::formatFixed(line.value, line.decimals, decimalSeparator);
    }
    return text;
}

} // namespace z5::procedures
