#pragma once

#include "audio/device/ExclusiveStreams.h"

namespace z5::audio {

// The device's mix format turned into the PCM format the engine opens at `rate` Hz and `bits`
// (16 or 24): a float format becomes PCM of the same width, an extensible float format
// extensible PCM (24 bit: 22 extension bytes, valid bits 24, front left and right). False
// when the mix format is neither float nor extensible float.
bool pcmFormatFromMix(device::StreamFormat& format, int rate, int bits);

} // namespace z5::audio
