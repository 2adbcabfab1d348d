#pragma once

#include "audio/device/ExclusiveStreams.h"
#include "audio/device/alsa/AlsaEndpoints.h"

#include <string>
#include <vector>

namespace z5::audio::device::alsa {

struct AlsaOptions {
    // PCM names to offer besides the cards and the configuration's devices.
    std::vector<std::string> extraDevices;
    // Period and ring size asked of the card (it may choose the nearest it offers).
    unsigned periodFrames = 1024;
    unsigned bufferPeriods = 8;
};

// The exclusive whole-buffer stream path on ALSA. A stream's buffer holds a whole test signal
// or recording; a worker thread of the run moves it through the card's ring in periods. The
// render and capture stream of one run (the capture opened first, as the engine does) start
// together: linked in the kernel where the card allows it, else one after the other with the
// recording aligned to the playback's start by the trigger timestamps. Capture packets carry
// their position in frames since that start. Main thread, except the run's worker.
class AlsaDevices final : public ExclusiveDevices {
public:
    explicit AlsaDevices(AlsaOptions options = {});
    ~AlsaDevices() override;

    // Reads the lists afresh; opening a stream and cardOf use the lists last read (the card
    // enumeration costs milliseconds, too much for every point of a sweep).
    std::vector<Endpoint> activeEndpoints(DataFlow flow) override;
    std::unique_ptr<RenderStream> openRender(std::size_t index) override;
    std::unique_ptr<CaptureStream> openCapture(std::size_t index) override;
    std::string openError() const override { return m_openError; }

    // The card control device behind endpoint `index` of `flow` ("" for none): for the mixer.
    std::string cardOf(DataFlow flow, std::size_t index) const;

    struct Run;

private:
    std::shared_ptr<Run> openSide(DataFlow flow, std::size_t index);
    const std::vector<AlsaEndpoint>& endpoints(DataFlow flow) const;

    AlsaOptions m_options;
    std::string m_openError;
    std::weak_ptr<Run> m_pendingRun; // a capture side waiting for its render side
    // The lists last read, per direction; read on first use.
    mutable std::vector<AlsaEndpoint> m_lists[2];
    mutable bool m_listed[2] = {false, false};
};

} // namespace z5::audio::device::alsa
