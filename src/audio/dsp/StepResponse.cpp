/*
 * Computes the offset-corrected running sum of an impulse response, optionally normalised to its
 * largest excursion.
 */
#include "audio/dsp/StepResponse.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace z5::audio::dsp {

std::vector<double> stepResponse(std::span<const double> h, std::size_t start, StepScale scale) {
    if (start > h.size()) {
        throw std::invalid_argument("stepResponse: the start lies beyond the response");
    }
    double offset = 0.0;
    for (std::size_t t = 0; t < start; ++t) {
        offset += h[t];
    }
    // With start 0 the offset stays 0, so nothing is divided by zero.
    if (start > 0) {
        offset /= static_cast<double>(start);
    }
    std::vector<double> step(h.size());
    double sum = 0.0;
    double peak = 0.0;
    for (std::size_t t = 0; t < h.size(); ++t) {
        sum += h[t] - offset;
        step[t] = sum;
        // Example: h = {0.1, 0.1, 1, 0.5} with start 2 gives c = 0.1 and s = {0, 0, 0.9, 1.3};
        // Peak then divides every value by 1.3.
        peak = std::max(peak, std::abs(sum));
    }
    if (scale == StepScale::Peak && peak > 0.0) {
        for (double& v : step) {
            v /= peak;
        }
    }
    return step;
}

} // namespace z5::audio::dsp
