#pragma once

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace z5::test {

// A second-order digital section y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2]:
// a device under test whose response is known exactly. The default passes the signal as it is.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    // H(e^jw) at `hz`, sampled at `rate`, from the coefficients.
    std::complex<double> response(double hz, double rate) const {
        const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / rate);
        return (b0 + b1 * z1 + b2 * z1 * z1) / (1.0 + a1 * z1 + a2 * z1 * z1);
    }
    double responseDb(double hz, double rate) const {
        return 20.0 * std::log10(std::abs(response(hz, rate)));
    }
    std::vector<double> filter(const std::vector<double>& x) const {
        std::vector<double> y(x.size());
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (std::size_t t = 0; t < x.size(); ++t) {
            y[t] = b0 * x[t] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = x[t], y2 = y1, y1 = y[t];
        }
        return y;
    }
};

// Second-order Butterworth sections by the bilinear transform, corner `fc` pre-warped:
//   H(s) = 1 / (s^2 + sqrt2 s + 1) (low-pass), s^2 / (s^2 + sqrt2 s + 1) (high-pass), with
//   s = (1/K) (1 - z^-1) / (1 + z^-1), K = tan(pi fc / fs).
inline Biquad butterworthLowPass(double fc, double rate) {
    const double k = std::tan(std::numbers::pi * fc / rate);
    const double norm = 1.0 / (1.0 + std::numbers::sqrt2 * k + k * k);
    return {k * k * norm, 2.0 * k * k * norm, k * k * norm, 2.0 * (k * k - 1.0) * norm,
            (1.0 - std::numbers::sqrt2 * k + k * k) * norm};
}

inline Biquad butterworthHighPass(double fc, double rate) {
    const double k = std::tan(std::numbers::pi * fc / rate);
    const double norm = 1.0 / (1.0 + std::numbers::sqrt2 * k + k * k);
    return {norm, -2.0 * norm, norm, 2.0 * (k * k - 1.0) * norm,
            (1.0 - std::numbers::sqrt2 * k + k * k) * norm};
}

} // namespace z5::test
