#pragma once

#include <chrono>
#include <cstdint>

namespace z5::audio {

// Nanoseconds of the steady clock: for pacing, deadlines and pumping events.
inline std::int64_t nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace z5::audio
