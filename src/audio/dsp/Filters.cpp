#include "audio/dsp/Filters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace z5::audio::dsp {

namespace {

// K = cot(pi·f/rate): the bilinear-transform constant that maps the analogue prototype's
// corner (1 rad/s) onto f Hz exactly.
double prewarp(double f, double rate) {
    return 1.0 / std::tan(std::numbers::pi * f / rate);
}

} // namespace

IIRType CalcIIR1_TP_HP(float fc, float rate, std::uint8_t /*order*/, bool hp) {
    IIRType c;
    if (fc <= 0.0f || rate <= 0.0f) {
        return c;
    }
    const double K = prewarp(fc, rate);
    const double norm = K + 1.0;
    // Guard: K = -1 (fc at 3/4 of the rate, far above Nyquist) would divide by zero.
    if (norm == 0.0) {
        return c;
    }
    const double a0 = hp ? K / norm : 1.0 / norm;
    c.a0 = static_cast<float>(a0);
    c.a1 = static_cast<float>(hp ? -a0 : a0);
    c.b1 = static_cast<float>((1.0 - K) / norm);
    c.a2 = 0.0f;
    c.b2 = 0.0f;
    return c;
}

IIRType CalcIIRBandpass(float Q, float fm, float rate) {
    IIRType c;
    if (Q <= 0.0f || fm <= 0.0f || rate <= 0.0f) {
        return c;
    }
    // The analogue prototype's -3 dB edges lie at fm·(sqrt(1 + 1/4Q²) ∓ 1/2Q). Both edges are
    // prewarped, so the digital band keeps its width up to Nyquist: prewarping only the centre
    // narrows the bands near Nyquist (-2 dB for pink noise at 12 kHz, 48 kHz, Q 12). An upper
    // edge at or beyond Nyquist has no image; such a band keeps the centre-prewarped width.
    const double q = Q;
    const double half = 1.0 / (2.0 * q);
    const double root = std::sqrt(1.0 + half * half);
    const double lower = fm * (root - half);
    const double upper = fm * (root + half);
    double omega0Squared = 0.0;
    double bandwidth = 0.0; // of the prewarped prototype, in units of tan(pi·f/rate)
    if (upper < 0.5 * rate) {
        const double w1 = std::tan(std::numbers::pi * lower / rate);
        const double w2 = std::tan(std::numbers::pi * upper / rate);
        omega0Squared = w1 * w2;
        bandwidth = w2 - w1;
    } else {
        const double w0 = 1.0 / prewarp(fm, rate);
        omega0Squared = w0 * w0;
        bandwidth = w0 / q;
    }
    // H(s) = B·s / (s² + B·s + w0²) through s = (1 - z^-1) / (1 + z^-1).
    const double g = 1.0 + bandwidth + omega0Squared;
    if (!(g > 0.0) || !std::isfinite(g)) {
        return c;
    }
    const double a0 = bandwidth / g;
    c.a0 = static_cast<float>(a0);
    c.a1 = 0.0f;
    c.a2 = static_cast<float>(-a0);
    c.b1 = static_cast<float>(2.0 * (omega0Squared - 1.0) / g);
    c.b2 = static_cast<float>((1.0 - bandwidth + omega0Squared) / g);
    return c;
}

void IIR1Ord_Filter(std::uint8_t passes, const IIRType& c, std::span<float> x, std::span<float> y,
                    std::size_t n) {
    n = std::min({n, x.size(), y.size()});
    if (n == 0) {
        return;
    }
    const double a0 = c.a0;
    const double a1 = c.a1;
    const double b1 = c.b1;
    for (unsigned pass = 0; pass < passes; ++pass) {
        if (pass > 0) {
            std::copy_n(y.begin(), n, x.begin());
            std::fill_n(y.begin(), n, 0.0f);
        }
        // The sums run in double; the stored samples are single precision like the buffers.
        double x1 = 0.0;
        double y1 = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double x0 = x[i];
            const float out = static_cast<float>(a0 * x0 + a1 * x1 - b1 * y1);
            y[i] = out;
            x1 = x0;
            y1 = out;
        }
    }
}

void IIR2Ord_Filter(std::uint8_t passes, const IIRType& c, std::span<float> x, std::span<float> y,
                    std::size_t n) {
    n = std::min({n, x.size(), y.size()});
    if (n == 0) {
        return;
    }
    const double a0 = c.a0;
    const double a1 = c.a1;
    const double a2 = c.a2;
    const double b1 = c.b1;
    const double b2 = c.b2;
    for (unsigned pass = 0; pass < passes; ++pass) {
        if (pass > 0) {
            std::copy_n(y.begin(), n, x.begin());
        }
        double x1 = 0.0;
        double x2 = 0.0;
        double y1 = 0.0;
        double y2 = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double x0 = x[i];
            const float out = static_cast<float>(a0 * x0 + a1 * x1 + a2 * x2 - b1 * y1 - b2 * y2);
            y[i] = out;
            x2 = x1;
            x1 = x0;
            y2 = y1;
            y1 = out;
        }
    }
}

} // namespace z5::audio::dsp
