#pragma once

#include "audio/device/ExclusiveStreams.h"

#include <memory>

namespace z5::audio::bench {

class VirtualBench;

// The bench's exclusive streams: one render and one capture endpoint. The render stream hands
// its whole buffer to the bench when it starts; the capture stream then delivers the bench's
// answer as one packet at device position 0 (after the signal's duration in paced mode).
std::unique_ptr<audio::device::ExclusiveDevices> makeBenchStreams(VirtualBench& bench);

} // namespace z5::audio::bench
