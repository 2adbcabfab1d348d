#pragma once

#include "audio/device/CallbackHost.h"

#include <memory>
#include <string>

namespace z5::audio::device::jack {

struct JackHostOptions {
    std::string clientName = "z5Analyzer";
    // Connect the client's outputs straight to its own inputs instead of the sound card's
    // ports: a loopback cable inside the server (self-test, tests).
    bool loopback = false;
};

// The callback host on a JACK server (also PipeWire's JACK through `pw-jack`). Drivers are
// servers: the default one (or $JACK_DEFAULT_SERVER) first. Block size and sample rate are the
// server's; the channels are the server's physical capture and playback ports, connected when
// the host is switched active. The process callback only copies pointers, calls the block
// callback and counts in atomics. Main thread, except the block callback.
class JackHost final : public CallbackHost {
public:
    explicit JackHost(JackHostOptions options = {});
    ~JackHost() override;
    JackHost(const JackHost&) = delete;
    JackHost& operator=(const JackHost&) = delete;

    std::vector<std::string> drivers() override;
    bool selectDriver(std::size_t index) override;
    int selectedDriver() const override;
    // Leaves the server: no driver selected.
    void closeDriver();

    std::size_t bufferFrames() const override;
    double sampleRate() const override;
    // A JACK server runs at one rate: any other is refused.
    bool setSampleRate(double rate) override;
    bool canSampleRate(double rate) const override;

    std::size_t inputChannels() const override;
    std::size_t outputChannels() const override;
    std::string inputChannelName(std::size_t channel) const override;
    std::string outputChannelName(std::size_t channel) const override;

    void setBlockCallback(BlockCallback callback) override;
    bool setActive(bool active) override;
    bool isActive() const override;
    void setEventHandler(std::function<void(HostEvent)> handler) override;

    std::string runProblem() const override;
    void clearRunProblem() override;

    // The overruns the server reported, and a run that got fewer blocks than its time holds
    // (the server stalled) as one more.
    std::size_t xruns() const override;
    bool deviceLost() const override;

private:
    struct Client;
    void countStall(Client& client) const;
    JackHostOptions m_options;
    std::unique_ptr<Client> m_client;
    std::function<void(HostEvent)> m_events;
};

} // namespace z5::audio::device::jack
