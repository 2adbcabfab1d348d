#pragma once

#include "audio/device/CallbackHost.h"

#include <memory>

namespace z5::audio::bench {

class VirtualBench;

// The bench as a callback host with one driver, two inputs and two outputs. While active, a
// thread of its own calls the block callback: the inputs of a block are the bench's answer to
// the outputs of the block before it, so inputs lag outputs by one block plus the converter's
// delay (kConverterDelaySamples) plus the set latency.
// Paced, it keeps real time; otherwise it runs as fast as the callback allows, for a bounded
// number of blocks, then keeps real time until it is stopped.
std::unique_ptr<audio::device::CallbackHost> makeBenchHost(VirtualBench& bench);

// Frames per block of the bench host.
inline constexpr std::size_t kBenchHostBlockFrames = 1024;

} // namespace z5::audio::bench
