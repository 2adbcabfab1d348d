#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace z5::procedures {

// An impulse curve as the samples of a WAV file and back. The curve holds x in ms from its
// first point at 1000 / rate steps and y in % of full scale (unit kImpulseUnit); a WAV sample
// is in full scale, so a sample is y / 100 and y is sample x 100.
//
// Both directions compute in double and round once to float. A curve that came from samples
// goes back to the same curve bit for bit (samples -> curve -> samples -> curve); samples that
// went through a curve come back within one float step (x 100 maps some neighbouring floats to
// one), and exactly for every sample a 16-bit file holds (k / 32768). Plain C++, no allocation
// beyond the results.

// The sample rate of a curve's x axis in whole Hz: its points' count over its span,
// (n - 1) x 1000 / (x[n-1] - x[0]). Nothing for fewer than two points, a span that does not
// grow, or a rate that is no positive int.
std::optional<int> impulseCurveRate(std::span<const float> xMs);

// The samples of a curve's y values (% of full scale).
std::vector<float> impulseCurveSamples(std::span<const float> yPercent);

// The curve of `samples` at `sampleRate` Hz (> 0): x[i] = i x 1000 / rate ms, y[i] = sample x
// 100 %. `x` and `y` take samples.size() points each.
void impulseCurveFromSamples(std::span<const float> samples, int sampleRate, std::span<float> x,
                             std::span<float> y);

} // namespace z5::procedures
