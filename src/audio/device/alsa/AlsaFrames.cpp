/*
 * Converts two-channel packed engine frames to and from a card's sample layout through a
 * left-aligned 32-bit value. engineSample and deviceSample read into that value; putDeviceSample
 * and putEngineSample write out of it. engineToDevice and deviceToEngine step frame by frame and
 * touch only the first two device channels. layoutsFor supplies the order in which device layouts
 * are tried for an engine width.
 */
#include "audio/device/alsa/AlsaFrames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace z5::audio::device::alsa {

namespace {

// The engine's own width comes first, then wider containers. The 24-bit layouts are included
// because 16 bits fit in them without loss; S16 is absent from the 24-bit list because it would
// drop bits.
constexpr std::array<DeviceSample, 5> kFor16 = {DeviceSample::S16, DeviceSample::S32,
                                                DeviceSample::S24Packed, DeviceSample::S24In32,
                                                DeviceSample::Float32};
constexpr std::array<DeviceSample, 4> kFor24 = {DeviceSample::S24Packed, DeviceSample::S32,
                                                DeviceSample::S24In32, DeviceSample::Float32};
// 2^31, the full scale of the intermediate value: float ±1.0 maps to ±2^31.
constexpr double kFullScale32 = 2147483648.0;

// Assembles up to 4 little-endian bytes; the caller guarantees `bytes` is at most 4.
std::uint32_t readLe(const std::byte* p, std::size_t bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        value |= std::to_integer<std::uint32_t>(p[i]) << (8 * i);
    }
    return value;
}

void writeLe(std::uint32_t value, std::byte* p, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
        p[i] = std::byte((value >> (8 * i)) & 0xFF);
    }
}

// A sample as a left-aligned 32-bit value (full scale = 2^31), the common ground of every
// layout: widening is exact, narrowing keeps the upper bits.
std::int32_t engineSample(const std::byte* p, int bits) {
    if (bits == 24) {
        // A 24-bit 0x7FFFFF becomes 0x7FFFFF00. The sample's sign bit lands in bit 31, so the cast
        // restores the sign.
        return static_cast<std::int32_t>(readLe(p, 3) << 8);
    }
    return static_cast<std::int32_t>(readLe(p, 2) << 16);
}

// Narrowed with rounding (truncation would add half a step of offset to every sample).
void putEngineSample(std::int32_t value, std::byte* p, int bits) {
    const int shift = bits == 24 ? 8 : 16;
    // With 24 bits, shift is 8 and limit is 2^23. 0x7FFFFFFF plus the rounding half 128, shifted
    // right by 8, gives 0x800000, which the clamp brings back to 0x7FFFFF.
    const std::int64_t limit = std::int64_t{1} << (31 - shift);
    const std::int64_t rounded = std::clamp<std::int64_t>(
        (static_cast<std::int64_t>(value) + (std::int64_t{1} << (shift - 1))) >> shift, -limit,
        limit - 1);
    writeLe(static_cast<std::uint32_t>(rounded), p, bits == 24 ? 3 : 2);
}

std::int32_t deviceSample(const std::byte* p, DeviceSample sample) {
    switch (sample) {
    case DeviceSample::S16:
        return static_cast<std::int32_t>(readLe(p, 2) << 16);
    case DeviceSample::S24Packed:
        return static_cast<std::int32_t>(readLe(p, 3) << 8);
    case DeviceSample::S24In32:
        // Takes the low 24 bits of the 32-bit container and moves them to the top, dropping the
        // sign-extension byte.
        return static_cast<std::int32_t>(readLe(p, 4) << 8);
    case DeviceSample::S32:
        return static_cast<std::int32_t>(readLe(p, 4));
    case DeviceSample::Float32: {
        float f = 0.0f;
        const std::uint32_t bits = readLe(p, 4);
        std::memcpy(&f, &bits, sizeof f);
        // Rounds to nearest. The clamp keeps +1.0, which would be 2^31, inside int32 at
        // 2147483647.
        const double scaled = std::nearbyint(static_cast<double>(f) * kFullScale32);
        return static_cast<std::int32_t>(std::clamp(scaled, -kFullScale32, kFullScale32 - 1.0));
    }
    }
    return 0;
}

void putDeviceSample(std::int32_t value, std::byte* p, DeviceSample sample) {
    const auto bits = static_cast<std::uint32_t>(value);
    switch (sample) {
    case DeviceSample::S16:
        // Keeps the upper bits. When the engine's width is 16 or 24, the bits dropped here are
        // already zero, so every pair that layoutsFor offers is exact.
        writeLe(bits >> 16, p, 2);
        return;
    case DeviceSample::S24Packed:
        writeLe(bits >> 8, p, 3);
        return;
    case DeviceSample::S24In32: {
        // Sign-extended into the upper byte, as the layout requires.
        writeLe(static_cast<std::uint32_t>(value >> 8), p, 4);
        return;
    }
    case DeviceSample::S32:
        writeLe(bits, p, 4);
        return;
    case DeviceSample::Float32: {
        // Engine values carry at most 24 significant bits, which fit a float's significand
        // exactly.
        const auto f = static_cast<float>(value / kFullScale32);
        std::uint32_t floatBits = 0;
        std::memcpy(&floatBits, &f, sizeof f);
        writeLe(floatBits, p, 4);
        return;
    }
    }
}

} // namespace

std::size_t bytesPerSample(DeviceSample sample) {
    switch (sample) {
    case DeviceSample::S16:
        return 2;
    case DeviceSample::S24Packed:
        return 3;
    // S24In32, S32 and Float32 all use 4-byte containers.
    default:
        return 4;
    }
}

// Any width other than 24 is handled as 16.
std::span<const DeviceSample> layoutsFor(int bits) {
    if (bits == 24) {
        return kFor24;
    }
    return kFor16;
}

void engineToDevice(const FrameLayout& layout, const std::byte* engine, std::byte* device,
                    std::size_t frames) {
    const std::size_t engineBytes = layout.engineFrameBytes();
    const std::size_t sampleBytes = bytesPerSample(layout.device);
    // Engine frames are packed pairs, so the right channel starts 2 bytes (16-bit) or 3 bytes
    // (24-bit) into the frame.
    const std::size_t halfEngine = engineBytes / 2;
    for (std::size_t f = 0; f < frames; ++f) {
        const std::byte* in = engine + f * engineBytes;
        std::byte* out = device + f * layout.deviceFrameBytes();
        // Zeroing the whole device frame silences the extra channels. For 24-bit engine frames
        // into S32 with 4 channels, left goes to bytes 0–3, right to 4–7, and bytes 8–15 stay 0.
        std::memset(out, 0, layout.deviceFrameBytes());
        putDeviceSample(engineSample(in, layout.engineBits), out, layout.device);
        putDeviceSample(engineSample(in + halfEngine, layout.engineBits), out + sampleBytes,
                        layout.device);
    }
}

void deviceToEngine(const FrameLayout& layout, const std::byte* device, std::byte* engine,
                    std::size_t frames) {
    const std::size_t engineBytes = layout.engineFrameBytes();
    const std::size_t sampleBytes = bytesPerSample(layout.device);
    const std::size_t halfEngine = engineBytes / 2;
    for (std::size_t f = 0; f < frames; ++f) {
        // Stepping by the full device frame skips any channels beyond the first two.
        const std::byte* in = device + f * layout.deviceFrameBytes();
        std::byte* out = engine + f * engineBytes;
        putEngineSample(deviceSample(in, layout.device), out, layout.engineBits);
        putEngineSample(deviceSample(in + sampleBytes, layout.device), out + halfEngine,
                        layout.engineBits);
    }
}

} // namespace z5::audio::device::alsa
