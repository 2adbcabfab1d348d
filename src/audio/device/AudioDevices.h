#pragma once

#include "audio/device/CallbackHost.h"
#include "audio/device/ExclusiveStreams.h"

#include <memory>
#include <string>
#include <vector>

namespace z5::audio::bench {
class VirtualBench;
}

namespace z5::audio::device {

namespace alsa {
class AlsaDevices;
}
namespace jack {
class JackHost;
}

// Every device the program can measure with, offered to the engine as one list per path:
// the stream endpoints are the virtual bench's (always first, so the default settings
// measure on it) followed by the ALSA devices; the callback host's drivers are the JACK
// server followed by the bench's driver. Settings address devices by these lists. Main thread.
class AudioDevices {
public:
    // `extraAlsaDevices`: PCM names to list besides the cards (a device named on the command
    // line).
    AudioDevices(bench::VirtualBench& bench, std::vector<std::string> extraAlsaDevices = {});
    ~AudioDevices();
    AudioDevices(const AudioDevices&) = delete;
    AudioDevices& operator=(const AudioDevices&) = delete;

    ExclusiveDevices& exclusive();
    CallbackHost& host();

    // Stream endpoints of the bench at the head of each list.
    std::size_t benchEndpointCount(DataFlow flow);
    // The index of stream endpoint `id` (an ALSA PCM name) in the list of `flow`, or the
    // list's size.
    std::size_t endpointIndex(DataFlow flow, const std::string& id);
    // The ALSA card control device behind stream endpoint `index` ("" for the bench).
    std::string cardOf(DataFlow flow, std::size_t index);
    // The host driver of the bench.
    std::string benchDriverName();

    class CombinedStreams;
    class CombinedHost;

private:
    std::unique_ptr<alsa::AlsaDevices> m_alsa;
    std::unique_ptr<jack::JackHost> m_jack;
    std::unique_ptr<CombinedStreams> m_streams;
    std::unique_ptr<CombinedHost> m_host;
};

} // namespace z5::audio::device
