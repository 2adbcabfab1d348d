#pragma once

#include "audio/EngineRun.h"
#include "audio/device/ExclusiveStreams.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace z5::audio {

// Plays and records through whole-buffer exclusive streams ("WDM"): the capture and render
// streams are opened for each run, the signal is written at once, the recording is read in
// packets until it holds the run's frames. Samples are 16-bit frames of 4 bytes or 24-bit
// frames of 6, as the streams deliver them. Main thread only.
class StreamPathRun final : public DevicePathRun {
public:
    // Analyses use the first 92 % of a stream recording.
    static constexpr double kCut = 0.92;
    static constexpr std::size_t kMaxRecordBytes = 2800001; // bound of the capture copy

    StreamPathRun(EngineShared& shared, device::ExclusiveDevices* devices)
        : m_shared(shared), m_devices(devices) {}

    RunResult run(const SignalRequest& request) override;
    std::uint32_t recordedFrames(bool cut) const override;
    std::int16_t sample(std::size_t frame, int input) const override;
    double digits(std::size_t frame, int input) const override;

    // Bytes per frame at the resolution in use: 4, or 6 for 24-bit streams.
    std::size_t frameSize() const;
    void selectDevices(std::uint32_t capture, std::uint32_t render) {
        m_captureIndex = capture;
        m_renderIndex = render;
    }
    std::uint32_t captureDevice() const { return m_captureIndex; }
    std::uint32_t renderDevice() const { return m_renderIndex; }
    // A 16-bit recording made elsewhere, to be analysed as this path's last one.
    void useRecording(std::span<const std::int16_t> input1, std::span<const std::int16_t> input2);

private:
    void reportProblem(const device::CaptureStream& capture);

    EngineShared& m_shared;
    device::ExclusiveDevices* m_devices;
    std::uint32_t m_captureIndex = 0;
    std::uint32_t m_renderIndex = 0;
    std::vector<std::uint8_t> m_recording; // frames as the capture stream delivers them
    std::vector<std::uint8_t> m_play;      // the signal, frames as the render stream takes them
    std::uint32_t m_frames = 0;            // the run's frames
};

} // namespace z5::audio
