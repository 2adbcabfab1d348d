#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace z5::audio::device::alsa {

// Sample layouts a card may offer, as this program handles them. The engine always works in
// packed little-endian frames of two channels: 16 bit (4 bytes per frame) or 24 bit (6 bytes);
// a card that only offers a wider container, more channels or float gets converted frames.
enum class DeviceSample { S16, S24Packed, S24In32, S32, Float32 };

std::size_t bytesPerSample(DeviceSample sample);

// The device layouts that carry `bits` (16 or 24) without loss, in the order they are tried:
// the engine's own layout first.
std::span<const DeviceSample> layoutsFor(int bits);

// The layout of one side of a run: engine frames of `engineBits` and device frames of
// `deviceChannels` channels (at least 2; channels beyond the first two stay silent on output
// and are ignored on input).
struct FrameLayout {
    int engineBits = 16;
    DeviceSample device = DeviceSample::S16;
    std::size_t deviceChannels = 2;

    std::size_t engineFrameBytes() const { return engineBits == 24 ? 6 : 4; }
    std::size_t deviceFrameBytes() const { return bytesPerSample(device) * deviceChannels; }
};

// Converts `frames` frames between the two layouts; sizes are the caller's to get right.
void engineToDevice(const FrameLayout& layout, const std::byte* engine, std::byte* device,
                    std::size_t frames);
void deviceToEngine(const FrameLayout& layout, const std::byte* device, std::byte* engine,
                    std::size_t frames);

} // namespace z5::audio::device::alsa
