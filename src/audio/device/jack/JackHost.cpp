#include "audio/device/jack/JackHost.h"

#include "audio/device/SteadyClock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <jack/jack.h>
#include <thread>
#include <vector>

namespace z5::audio::device::jack {

namespace {

constexpr std::size_t kLoopbackChannels = 2;
constexpr int kBlockEndWaits = 1000; // 1 ms each
// Periods a run may fall behind the wall clock before it counts as a stall (the block that
// runs while the run is switched off, and the scheduler's jitter), plus this much time.
constexpr double kStallSlackPeriods = 2.0;
constexpr double kStallSlackSeconds = 0.02;

// The server a JACK client reaches without naming one.
std::string defaultServerName() {
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    return name != nullptr && *name != '\0' ? name : "default";
}

// libjack reports failed connections on stderr; the host reports them itself.
void quietJackErrors(const char*) {}

// Names of the server's physical ports of one direction; `flags` as jack_get_ports takes them.
std::vector<std::string> physicalPorts(jack_client_t* client, unsigned long flags) {
    std::vector<std::string> names;
    const char** ports =
        jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | flags);
    if (ports != nullptr) {
        for (const char** p = ports; *p != nullptr; ++p) {
            names.emplace_back(*p);
        }
        jack_free(ports);
    }
    return names;
}

} // namespace

// One open client. The process, xrun and shutdown callbacks run on the server's threads and
// touch only the atomics and the preallocated pointer arrays.
struct JackHost::Client {
    jack_client_t* handle = nullptr;
    std::vector<jack_port_t*> inputs;
    std::vector<jack_port_t*> outputs;
    std::vector<std::string> capturePorts;  // physical ports feeding our inputs
    std::vector<std::string> playbackPorts; // physical ports our outputs feed
    std::vector<const float*> inputBlocks;  // per block: the input buffers
    std::vector<float*> outputBlocks;
    BlockCallback callback; // written only while inactive
    std::atomic<bool> active{false};
    std::atomic<bool> inCallback{false}; // the process thread is inside a block
    std::atomic<bool> serverGone{false};
    std::atomic<std::size_t> xruns{0};
    // Blocks the callback ran while active, and when the first of them began (steady ns).
    std::atomic<std::size_t> activeBlocks{0};
    std::atomic<std::int64_t> firstBlockAt{0};
    jack_nframes_t runBlockFrames = 0; // main thread: the block size the run started with
    std::string problem;               // main thread

    static int process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<Client*>(arg);
        for (std::size_t c = 0; c < self->inputs.size(); ++c) {
            self->inputBlocks[c] =
                static_cast<const float*>(jack_port_get_buffer(self->inputs[c], frames));
        }
        for (std::size_t c = 0; c < self->outputs.size(); ++c) {
            self->outputBlocks[c] =
                static_cast<float*>(jack_port_get_buffer(self->outputs[c], frames));
        }
        // Marked busy before `active` is read (both sequentially consistent), so a main thread
        // that has cleared `active` and then sees the mark clear knows no block is running.
        self->inCallback.store(true);
        if (self->active.load() && self->callback) {
            if (self->activeBlocks.load(std::memory_order_relaxed) == 0) {
                self->firstBlockAt.store(nowNanoseconds(), std::memory_order_relaxed);
            }
            self->activeBlocks.fetch_add(1, std::memory_order_relaxed);
            self->callback(self->inputBlocks.data(), self->outputBlocks.data(), frames);
        } else {
            for (float* out : self->outputBlocks) {
                std::fill(out, out + frames, 0.0f);
            }
        }
        self->inCallback.store(false);
        return 0;
    }
    static int xrun(void* arg) {
        static_cast<Client*>(arg)->xruns.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    static void shutdown(void* arg) {
        static_cast<Client*>(arg)->serverGone.store(true, std::memory_order_release);
    }

    ~Client() {
        // A client whose server shut down is left as it is: libjack (jackd2) crashes in
        // jack_client_close on it. What it holds is small and freed with the process.
        if (handle != nullptr && !serverGone.load()) {
            jack_deactivate(handle);
            jack_client_close(handle);
        }
    }
};

JackHost::JackHost(JackHostOptions options) : m_options(std::move(options)) {
    jack_set_error_function(quietJackErrors);
}

JackHost::~JackHost() = default;

std::vector<std::string> JackHost::drivers() {
    return {"JACK: " + defaultServerName()};
}

void JackHost::closeDriver() {
    m_client.reset();
}

bool JackHost::selectDriver(std::size_t index) {
    m_client.reset();
    if (index != 0) {
        return false;
    }
    auto client = std::make_unique<Client>();
    jack_status_t status{};
    const std::string server = defaultServerName();
    client->handle = jack_client_open(
        m_options.clientName.c_str(),
        static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status, server.c_str());
    if (client->handle == nullptr) {
        return false;
    }
    if (m_options.loopback) {
        client->capturePorts.assign(kLoopbackChannels, {});
        client->playbackPorts.assign(kLoopbackChannels, {});
    } else {
        // The card's capture ports are outputs of the server's graph, and the other way round.
        client->capturePorts = physicalPorts(client->handle, JackPortIsOutput);
        client->playbackPorts = physicalPorts(client->handle, JackPortIsInput);
    }
    for (std::size_t c = 0; c < client->capturePorts.size(); ++c) {
        const std::string name = "in_" + std::to_string(c + 1);
        client->inputs.push_back(jack_port_register(client->handle, name.c_str(),
                                                    JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    }
    for (std::size_t c = 0; c < client->playbackPorts.size(); ++c) {
        const std::string name = "out_" + std::to_string(c + 1);
        client->outputs.push_back(jack_port_register(client->handle, name.c_str(),
                                                     JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
    }
    if (std::find(client->inputs.begin(), client->inputs.end(), nullptr) != client->inputs.end() ||
        std::find(client->outputs.begin(), client->outputs.end(), nullptr) !=
            client->outputs.end()) {
        return false;
    }
    client->inputBlocks.assign(client->inputs.size(), nullptr);
    client->outputBlocks.assign(client->outputs.size(), nullptr);
    Client* raw = client.get();
    if (jack_set_process_callback(client->handle, &Client::process, raw) != 0 ||
        jack_set_xrun_callback(client->handle, &Client::xrun, raw) != 0) {
        return false;
    }
    jack_on_shutdown(client->handle, &Client::shutdown, raw);
    // The client runs from here on, silent until the host is switched active, so the
    // connections are made only once.
    if (jack_activate(client->handle) != 0) {
        return false;
    }
    client->runBlockFrames = jack_get_buffer_size(client->handle);
    m_client = std::move(client);
    return true;
}

int JackHost::selectedDriver() const {
    return m_client ? 0 : -1;
}

std::size_t JackHost::bufferFrames() const {
    return m_client && !m_client->serverGone ? jack_get_buffer_size(m_client->handle) : 0;
}

double JackHost::sampleRate() const {
    return m_client && !m_client->serverGone ? jack_get_sample_rate(m_client->handle) : 0.0;
}

bool JackHost::setSampleRate(double rate) {
    return canSampleRate(rate);
}

bool JackHost::canSampleRate(double rate) const {
    return m_client && rate == sampleRate();
}

std::size_t JackHost::inputChannels() const {
    return m_client ? m_client->inputs.size() : 0;
}

std::size_t JackHost::outputChannels() const {
    return m_client ? m_client->outputs.size() : 0;
}

std::string JackHost::inputChannelName(std::size_t channel) const {
    if (!m_client || channel >= m_client->inputs.size()) {
        return {};
    }
    return m_options.loopback ? "loopback " + std::to_string(channel + 1)
                              : m_client->capturePorts[channel];
}

std::string JackHost::outputChannelName(std::size_t channel) const {
    if (!m_client || channel >= m_client->outputs.size()) {
        return {};
    }
    return m_options.loopback ? "loopback " + std::to_string(channel + 1)
                              : m_client->playbackPorts[channel];
}

void JackHost::setBlockCallback(BlockCallback callback) {
    if (m_client && !m_client->active) {
        // The process thread reads the callback only while active.
        m_client->callback = std::move(callback);
    }
}

bool JackHost::setActive(bool active) {
    if (!m_client) {
        return false;
    }
    Client& client = *m_client;
    if (!active) {
        client.active.store(false);
        // The engine reads what the callback wrote as soon as this returns: let a block that
        // is running end first (a server that stopped calling leaves none running for long).
        for (int wait = 0; wait < kBlockEndWaits && client.inCallback.load(); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        countStall(client);
        return true;
    }
    if (client.serverGone) {
        client.problem = "JACK server shut down";
        return false;
    }
    if (client.active) {
        return true;
    }
    { // connect the ports (kept from an earlier run), then let the callback run
        client.xruns = 0;
        client.activeBlocks = 0;
        for (std::size_t c = 0; c < client.inputs.size(); ++c) {
            const char* input = jack_port_name(client.inputs[c]);
            const std::string source = m_options.loopback && c < client.outputs.size()
                                           ? jack_port_name(client.outputs[c])
                                           : client.capturePorts[c];
            if (!source.empty() && !jack_port_connected_to(client.inputs[c], source.c_str()) &&
                jack_connect(client.handle, source.c_str(), input) != 0) {
                client.problem = "JACK: cannot connect " + source + " to " + input;
                return false;
            }
        }
        if (!m_options.loopback) {
            for (std::size_t c = 0; c < client.outputs.size(); ++c) {
                const char* output = jack_port_name(client.outputs[c]);
                const std::string& target = client.playbackPorts[c];
                if (!jack_port_connected_to(client.outputs[c], target.c_str()) &&
                    jack_connect(client.handle, output, target.c_str()) != 0) {
                    client.problem =
                        "JACK: cannot connect " + std::string(output) + " to " + target;
                    return false;
                }
            }
        }
    }
    client.active.store(true);
    return true;
}

// A server that stopped calling for a while (the machine under load, the process stopped)
// reports the overrun only once it runs again, which may be after the run has ended: the
// blocks the run got are counted against the time it took, and a shortfall counts as one.
void JackHost::countStall(Client& client) const {
    // Counted once per run: the callback runs no more blocks of it.
    const std::size_t blocks = client.activeBlocks.exchange(0);
    if (blocks == 0 || client.serverGone) {
        return;
    }
    const jack_nframes_t period = jack_get_buffer_size(client.handle);
    const double rate = jack_get_sample_rate(client.handle);
    if (period == 0 || rate <= 0.0) {
        return;
    }
    const double seconds =
        static_cast<double>(nowNanoseconds() - client.firstBlockAt.load()) * 1e-9;
    const double due = seconds * rate / period;
    const double slack = kStallSlackPeriods + kStallSlackSeconds * rate / period;
    if (static_cast<double>(blocks) + slack < due) {
        client.xruns.fetch_add(1);
    }
}

bool JackHost::isActive() const {
    return m_client && m_client->active && !m_client->serverGone;
}

void JackHost::setEventHandler(std::function<void(HostEvent)> handler) {
    m_events = std::move(handler);
}

std::string JackHost::runProblem() const {
    if (!m_client) {
        return "JACK server not running";
    }
    if (m_client->serverGone) {
        return "JACK server shut down";
    }
    if (m_client->runBlockFrames != jack_get_buffer_size(m_client->handle)) {
        // The blocks of the run no longer add up to the recording's positions.
        return "JACK buffer size changed during the measurement";
    }
    return m_client->problem;
}

void JackHost::clearRunProblem() {
    if (m_client) {
        m_client->problem.clear();
        m_client->runBlockFrames = jack_get_buffer_size(m_client->handle);
    }
}

std::size_t JackHost::xruns() const {
    return m_client ? m_client->xruns.load() : 0;
}

bool JackHost::deviceLost() const {
    return m_client && m_client->serverGone.load(std::memory_order_acquire);
}

} // namespace z5::audio::device::jack
