#pragma once

#include "audio/dsp/Filters.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace z5::audio::dsp {

// Energies of one signal through many second-order filters at once: for band k,
// energy[k] = sum over i = 1 .. n-1 of y_k[i]^2, y_k being x through `passes` cascaded sections
// of coefficients[k] (the result IIR2Ord_Filter gives band by band). Bands are filtered in
// groups so the compiler keeps several in vector registers. Main thread; allocates its work
// buffer once per size.
class BandPassBank {
public:
    void energies(std::span<const float> x, std::span<const IIRType> coefficients,
                  std::uint8_t passes, std::span<double> energy);

private:
    std::vector<float> m_work; // interleaved per sample: the group's outputs
};

} // namespace z5::audio::dsp
