#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace z5::audio::device {

// The exclusive whole-buffer stream path (shown as "WDM"): one render and one capture stream
// whose buffers hold a complete test signal. Main thread only.

enum class DataFlow { Render, Capture };

// A device endpoint as the user chooses it.
struct Endpoint {
    std::string id;           // stable identifier of the back end
    std::string friendlyName; // what the device lists show
};

// Sample encodings a stream may use.
inline constexpr std::uint16_t kFormatPcm = 1;
inline constexpr std::uint16_t kFormatIeeeFloat = 3;
inline constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// A stream format in the terms the engine negotiates: a wave format, possibly extensible.
struct StreamFormat {
    std::uint16_t tag = kFormatPcm;
    std::uint16_t channels = 2;
    std::uint32_t sampleRate = 48000; // Hz
    std::uint16_t bitsPerSample = 16; // container bits
    std::uint16_t blockAlign = 4;     // bytes per frame
    std::uint32_t bytesPerSecond = 192000;
    std::uint16_t extensionSize = 0; // 22 for an extensible format
    std::uint16_t validBits = 16;    // extensible only
    std::uint32_t channelMask = 3;   // extensible only: front left and right
    bool subFormatFloat = false;     // extensible only: IEEE float, else PCM
};

// Outcome of a stream operation; the start errors are told apart because the engine reports
// each with its own message.
enum class StreamResult {
    Ok = 0,
    NotInitialized,
    NotStopped,
    EventHandleNotSet,
    DeviceInvalidated,
    Unsupported,
    Failed,
};

// One audio client on an endpoint, opened for a single run.
class ExclusiveStream {
public:
    virtual ~ExclusiveStream() = default;

    // The format the device mixes in.
    virtual StreamFormat mixFormat() = 0;
    virtual bool isFormatSupportedExclusive(const StreamFormat& format) = 0;
    // Exclusive mode, buffer duration = periodicity = `duration100ns`.
    virtual StreamResult initialize(const StreamFormat& format, std::int64_t duration100ns) = 0;
    // Buffer size in frames, valid after initialize.
    virtual std::uint32_t bufferFrames() = 0;
    // Stream latency in 100-ns units.
    virtual std::int64_t streamLatency100ns() = 0;
    virtual StreamResult start() = 0;
    virtual StreamResult stop() = 0;

    // Why the stream could not deliver (the device went away, an overrun, ...); empty while
    // it can. Read after a failed or incomplete run.
    virtual std::string runProblem() const { return {}; }
};

class RenderStream : public ExclusiveStream {
public:
    // Fills the device buffer with whole frames (at most bufferFrames()), before start.
    virtual StreamResult writeBuffer(std::span<const std::byte> frames) = 0;
};

// One capture packet: frames in the negotiated format and the device position (frames since
// the stream started) of its first frame.
struct CapturePacket {
    std::span<const std::byte> data;
    std::uint32_t frames = 0;
    std::uint64_t devicePosition = 0;
};

class CaptureStream : public ExclusiveStream {
public:
    // Frames in the next packet; 0 when none is ready.
    virtual std::uint32_t nextPacketFrames() = 0;
    // The next packet; valid until releasePacket().
    virtual StreamResult readPacket(CapturePacket& packet) = 0;
    virtual void releasePacket() = 0;
};

// The enumerator: the active endpoints of each flow and their streams.
class ExclusiveDevices {
public:
    virtual ~ExclusiveDevices() = default;
    virtual std::vector<Endpoint> activeEndpoints(DataFlow flow) = 0;
    // nullptr when the index names no active endpoint or the device cannot be opened.
    virtual std::unique_ptr<RenderStream> openRender(std::size_t index) = 0;
    virtual std::unique_ptr<CaptureStream> openCapture(std::size_t index) = 0;
    // Why the last open returned nullptr (the device is busy, missing, ...), in the system's
    // words; empty when it did not fail or the back end cannot tell.
    virtual std::string openError() const { return {}; }
};

} // namespace z5::audio::device
