/*
 * Merges the virtual bench's devices with the real back ends behind one interface each.
 * CombinedStreams lists bench endpoints before ALSA ones and routes an index to whichever list
 * holds it. CombinedHost lists JACK drivers before bench drivers and forwards each call to the
 * selected one. AudioDevices owns the ALSA and JACK back ends and both combiners, and it maps
 * endpoint ids and combined indices back to cards and drivers.
 */
#include "audio/device/AudioDevices.h"

#include "audio/device/alsa/AlsaStreams.h"
#include "audio/device/bench/VirtualBench.h"
#include "audio/device/jack/JackHost.h"

#include <algorithm>

namespace z5::audio::device {

// The bench's endpoints, then the ALSA ones.
class AudioDevices::CombinedStreams final : public ExclusiveDevices {
public:
    // Both references must outlive this object.
    CombinedStreams(ExclusiveDevices& bench, ExclusiveDevices& alsa)
        : m_bench(bench), m_alsa(alsa) {}

    // Bench endpoints come first, so combined indices below the bench count belong to the bench.
    std::vector<Endpoint> activeEndpoints(DataFlow flow) override {
        std::vector<Endpoint> list = m_bench.activeEndpoints(flow);
        const std::vector<Endpoint> cards = m_alsa.activeEndpoints(flow);
        list.insert(list.end(), cards.begin(), cards.end());
        return list;
    }
    // With 2 bench endpoints, index 3 opens ALSA endpoint 1. m_last records the side that was
    // tried so that openError answers for it.
    std::unique_ptr<RenderStream> openRender(std::size_t index) override {
        const std::size_t bench = benchCount(DataFlow::Render);
        m_last = index < bench ? &m_bench : &m_alsa;
        return index < bench ? m_bench.openRender(index) : m_alsa.openRender(index - bench);
    }
    std::unique_ptr<CaptureStream> openCapture(std::size_t index) override {
        const std::size_t bench = benchCount(DataFlow::Capture);
        m_last = index < bench ? &m_bench : &m_alsa;
        return index < bench ? m_bench.openCapture(index) : m_alsa.openCapture(index - bench);
    }
    std::string openError() const override { return m_last->openError(); }

    // Queries the bench's endpoint list on each call.
    std::size_t benchCount(DataFlow flow) { return m_bench.activeEndpoints(flow).size(); }

private:
    ExclusiveDevices& m_bench;
    ExclusiveDevices& m_alsa;
    ExclusiveDevices* m_last = &m_bench;
};

// The JACK server's driver, then the bench's; every call goes to the selected one.
class AudioDevices::CombinedHost final : public CallbackHost {
public:
    CombinedHost(jack::JackHost& jack, CallbackHost& bench) : m_jack(jack), m_bench(bench) {}

    std::vector<std::string> drivers() override {
        std::vector<std::string> list = m_jack.drivers();
        const std::vector<std::string> bench = m_bench.drivers();
        list.insert(list.end(), bench.begin(), bench.end());
        return list;
    }
    // An active driver is stopped before switching, and m_selected stays -1 until the new
    // selection succeeds. With 2 JACK drivers, index 2 selects bench driver 0 and closes the JACK
    // driver.
    bool selectDriver(std::size_t index) override {
        if (isActive()) {
            setActive(false);
        }
        const std::size_t jackCount = m_jack.drivers().size();
        m_selected = -1;
        // The host tried answers for the failure too ("JACK server not running").
        m_current = index < jackCount ? static_cast<CallbackHost*>(&m_jack) : &m_bench;
        if (index >= jackCount) {
            m_jack.closeDriver();
        }
        if (!m_current->selectDriver(index < jackCount ? index : index - jackCount)) {
            return false;
        }
        m_selected = static_cast<int>(index);
        return true;
    }
    int selectedDriver() const override { return m_selected; }

    // Until a driver has been chosen, each query gives 0, false or an empty name.
    std::size_t bufferFrames() const override { return m_current ? m_current->bufferFrames() : 0; }
    double sampleRate() const override { return m_current ? m_current->sampleRate() : 0.0; }
    bool setSampleRate(double rate) override {
        return m_current != nullptr && m_current->setSampleRate(rate);
    }
    bool canSampleRate(double rate) const override {
        return m_current != nullptr && m_current->canSampleRate(rate);
    }
    std::size_t inputChannels() const override {
        return m_current ? m_current->inputChannels() : 0;
    }
    std::size_t outputChannels() const override {
        return m_current ? m_current->outputChannels() : 0;
    }
    std::string inputChannelName(std::size_t channel) const override {
        return m_current ? m_current->inputChannelName(channel) : std::string();
    }
    std::string outputChannelName(std::size_t channel) const override {
        return m_current ? m_current->outputChannelName(channel) : std::string();
    }
    // Both hosts receive the callback, so it stays set whichever driver is selected later; JACK
    // gets a copy and the bench the moved original.
    void setBlockCallback(BlockCallback callback) override {
        m_jack.setBlockCallback(callback);
        m_bench.setBlockCallback(std::move(callback));
    }
    bool setActive(bool active) override {
        return m_current != nullptr && m_current->setActive(active);
    }
    bool isActive() const override { return m_current != nullptr && m_current->isActive(); }
    void setEventHandler(std::function<void(HostEvent)> handler) override {
        m_jack.setEventHandler(handler);
        m_bench.setEventHandler(std::move(handler));
    }
    std::string runProblem() const override {
        return m_current ? m_current->runProblem() : "No audio driver selected";
    }
    void clearRunProblem() override {
        if (m_current != nullptr) {
            m_current->clearRunProblem();
        }
    }
    std::size_t xruns() const override { return m_current ? m_current->xruns() : 0; }
    bool deviceLost() const override { return m_current != nullptr && m_current->deviceLost(); }

private:
    jack::JackHost& m_jack;
    CallbackHost& m_bench;
    CallbackHost* m_current = nullptr;
    int m_selected = -1;
};

// m_streams refers to *m_alsa and m_host to *m_jack, so both back ends must already exist when the
// combiners are built.
AudioDevices::AudioDevices(bench::VirtualBench& bench, std::vector<std::string> extraAlsaDevices)
    : m_alsa(std::make_unique<alsa::AlsaDevices>(alsa::AlsaOptions{std::move(extraAlsaDevices)})),
      m_jack(std::make_unique<jack::JackHost>()),
      m_streams(std::make_unique<CombinedStreams>(bench.exclusiveDevices(), *m_alsa)),
      m_host(std::make_unique<CombinedHost>(*m_jack, bench.callbackHost())) {}

// The selected host is deactivated before the members are destroyed.
AudioDevices::~AudioDevices() {
    if (m_host->isActive()) {
        m_host->setActive(false);
    }
}

ExclusiveDevices& AudioDevices::exclusive() {
    return *m_streams;
}

CallbackHost& AudioDevices::host() {
    return *m_host;
}

std::size_t AudioDevices::benchEndpointCount(DataFlow flow) {
    return m_streams->benchCount(flow);
}

// When no endpoint has the id, the list's size is returned, which is one past the last index.
std::size_t AudioDevices::endpointIndex(DataFlow flow, const std::string& id) {
    const std::vector<Endpoint> list = m_streams->activeEndpoints(flow);
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const Endpoint& e) { return e.id == id; });
    return static_cast<std::size_t>(it - list.begin());
}

// Bench endpoints have no card and give an empty string; other indices are shifted to ALSA's own
// numbering.
std::string AudioDevices::cardOf(DataFlow flow, std::size_t index) {
    const std::size_t bench = benchEndpointCount(flow);
    return index < bench ? std::string() : m_alsa->cardOf(flow, index - bench);
}

// Bench drivers follow the JACK ones, so the last name belongs to the bench whenever it lists any.
// With no drivers the result is empty.
std::string AudioDevices::benchDriverName() {
    const std::vector<std::string> drivers = m_host->drivers();
    return drivers.empty() ? std::string() : drivers.back();
}

} // namespace z5::audio::device
