/*
 * Builds and caches the twiddle tables declared in FftTwiddles.h. One function-local singleton per
 * table kind holds an array of slots indexed by size (and radix). Each slot is filled once under
 * std::call_once and never changed again, so returned pointers stay valid and concurrent first
 * requests build a table only once. stageTwiddles and quarterWave are the entry points and need no
 * setup call.
 */
#include "audio/dsp/FftTwiddles.h"

#include "audio/dsp/FftKernel.h"

#include <array>
#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

namespace z5::audio::dsp::fftkernel {

namespace {

template <typename T> std::vector<T> stageTable(unsigned log2Len, unsigned log2Radix) {
    const std::size_t len = std::size_t{1} << log2Len;
    const std::size_t radix = std::size_t{1} << log2Radix;
    const std::size_t run = len / radix;
    // Layout example: len 16 and radix 4 give run 4 and 2·3·4 = 24 values; k = 2 has its cos run
    // at offset 8 and its sin run at offset 12.
    std::vector<T> table(2 * (radix - 1) * run);
    const double step = 2.0 * std::numbers::pi / static_cast<double>(len);
    for (std::size_t k = 1; k < radix; ++k) {
        T* c = table.data() + (2 * k - 2) * run;
        T* s = c + run;
        for (std::size_t p = 0; p < run; ++p) {
            // k p < len: the angle stays below 2 pi and keeps its precision.
            const double angle = step * static_cast<double>(k * p);
            c[p] = static_cast<T>(std::cos(angle));
            s[p] = static_cast<T>(std::sin(angle));
        }
    }
    return table;
}

// Built on first use and kept for the life of the program (never freed: the sizes in use are
// few, and callers then hold plain pointers).
template <typename T> class StageCache {
public:
    static StageCache& instance() {
        static StageCache cache;
        return cache;
    }

    // log2Radix: 1 .. 4.
    const T* table(unsigned log2Len, unsigned log2Radix) {
        // Indexing relies on the header's ranges: log2Radix 1..4 and log2Len up to kMaxLog2Size.
        Slot& slot = m_slots[log2Radix - 1][log2Len];
        // A thread asking for a slot that is being built waits for that build. The vector is never
        // resized afterwards, so the pointer handed out stays valid.
        std::call_once(slot.once, [&] { slot.values = stageTable<T>(log2Len, log2Radix); });
        return slot.values.data();
    }

private:
    struct Slot {
        std::once_flag once;
        std::vector<T> values;
    };
    std::array<std::array<Slot, kMaxLog2Size + 1>, 4> m_slots;
};

class QuarterWaveCache {
public:
    static QuarterWaveCache& instance() {
        static QuarterWaveCache cache;
        return cache;
    }

    QuarterWave table(unsigned log2Size) {
        // For log2Size 3: n = 8, count 3, and values holds cos at 0..2, then sin at 3..5.
        const std::size_t count = (std::size_t{1} << log2Size) / 4 + 1;
        Slot& slot = m_slots[log2Size];
        std::call_once(slot.once, [&] {
            const double n = static_cast<double>(std::size_t{1} << log2Size);
            slot.values.resize(2 * count);
            for (std::size_t k = 0; k < count; ++k) {
                const double angle = 2.0 * std::numbers::pi * static_cast<double>(k) / n;
                slot.values[k] = std::cos(angle);
                slot.values[count + k] = std::sin(angle);
            }
            // Exact at the quarter wave, where the real split pairs a bin with itself.
            slot.values[count - 1] = 0.0;
            slot.values[2 * count - 1] = 1.0;
        });
        return {slot.values.data(), slot.values.data() + count};
    }

private:
    struct Slot {
        std::once_flag once;
        std::vector<double> values;
    };
    // The array has kMaxLog2Size + 2 slots because the real front allows log2Size up to 21, one
    // more than the complex kernel.
    std::array<Slot, kMaxLog2Size + 2> m_slots;
};

} // namespace

template <typename T> const T* stageTwiddles(unsigned log2Len, unsigned log2Radix) {
    return StageCache<T>::instance().table(log2Len, log2Radix);
}

// The template is defined only here, so only float and double tables can be linked.
template const float* stageTwiddles<float>(unsigned, unsigned);
template const double* stageTwiddles<double>(unsigned, unsigned);

QuarterWave quarterWave(unsigned log2Size) {
    return QuarterWaveCache::instance().table(log2Size);
}

} // namespace z5::audio::dsp::fftkernel
