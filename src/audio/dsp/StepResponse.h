#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace z5::audio::dsp {

// The step response of an impulse response h: its running sum
//   s[t] = sum_{u <= t} (h[u] - c),   c = the mean of h[0 .. start) (0 when start is 0),
// the offset c (a DC the recording carried, measured where the impulse has not begun) taken
// out so that it does not grow into a ramp. With StepScale::Gain s keeps the system's scale
// (a low-pass of DC gain g settles at g); with StepScale::Peak it is divided by max |s|, so its
// largest excursion is +-1, unless that maximum is 0, when it stays all zeros.
// `start` at most h.size(), else std::invalid_argument.
enum class StepScale { Gain, Peak };

std::vector<double> stepResponse(std::span<const double> h, std::size_t start,
                                 StepScale scale = StepScale::Gain);

} // namespace z5::audio::dsp
