/*
 * Converts a device's float mix format in place into the PCM format a stream is opened with. A
 * plain float tag becomes PCM of the same sample width at the given rate. An extensible float
 * format becomes 24-bit or 16-bit extensible PCM. Any other tag is rejected, though the rate is
 * already written.
 */
#include "audio/StreamFormats.h"

namespace z5::audio {

namespace {
constexpr std::uint32_t kChannelMaskFrontLeftRight = 3;
constexpr std::uint16_t kExtensibleExtensionBytes = 22;
} // namespace

// bits 24 selects 3-byte samples, and any other value selects 16-bit samples. For 2 channels at
// 48000 Hz, 24 bit gives blockAlign 6 and 288000 bytes per second, while 16 bit gives 4 and
// 192000. The 16-bit branch leaves extensionSize and channelMask as the mix format had them.
bool pcmFormatFromMix(device::StreamFormat& format, int rate, int bits) {
    format.sampleRate = static_cast<std::uint32_t>(rate);
    if (format.tag == audio::device::kFormatIeeeFloat) {
        format.tag = audio::device::kFormatPcm;
        format.blockAlign = static_cast<std::uint16_t>(format.channels * format.bitsPerSample / 8);
        format.bytesPerSecond = format.blockAlign * format.sampleRate;
        return true;
    }
    if (format.tag != audio::device::kFormatExtensible || !format.subFormatFloat) {
        return false;
    }
    if (bits == 24) {
        format.bytesPerSecond = format.channels * format.sampleRate * 3;
        format.blockAlign = static_cast<std::uint16_t>(format.channels * 3);
        format.bitsPerSample = 24;
        format.extensionSize = kExtensibleExtensionBytes;
        format.validBits = 24;
        format.channelMask = kChannelMaskFrontLeftRight;
    } else {
        format.bitsPerSample = 16;
        format.blockAlign = static_cast<std::uint16_t>(format.channels * 2);
        format.bytesPerSecond = format.blockAlign * format.sampleRate;
        format.validBits = 16;
    }
    format.subFormatFloat = false;
    return true;
}

} // namespace z5::audio
