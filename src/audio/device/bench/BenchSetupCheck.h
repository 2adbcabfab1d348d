#pragma once

#include "audio/device/bench/BenchSetup.h"

#include <string>
#include <vector>

namespace z5::audio::bench {

// A value of a bench set-up that the bench cannot simulate, and the default that took its
// place.
struct BenchCorrection {
    std::string name; // as the "Bench" settings name the value ("Output full scale")
    double value = 0.0;
    double replacement = 0.0;
};

// Replaces every value the bench would refuse (a zero full scale, a negative resistor, a
// driver without mass, a rate it does not offer, values that are not finite ...) by its
// default, so that a set-up read from a file or entered in a window always runs. Returns one
// entry per replaced value.
std::vector<BenchCorrection> correctBenchSetup(BenchSetup& setup);

// "Output full scale" 0 cannot be simulated; default 2 used
std::string describe(const BenchCorrection& correction);

} // namespace z5::audio::bench
