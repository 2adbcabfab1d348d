#pragma once

#include <jack/jack.h>

#include <cstddef>
#include <string>
#include <vector>

namespace z5::test {

// A cable inside a JACK server: a client "z5loop" whose inputs in_1, in_2 come out again on
// out_1, out_2, `delayFrames` later (a converter's latency). Other clients (the ALSA `jack`
// plugin) connect to it.
class JackLoopClient {
public:
    explicit JackLoopClient(std::size_t delayFrames = 0) : m_delay(delayFrames) {
        for (auto& line : m_lines) {
            line.assign(kLineFrames, 0.0f);
        }
        jack_status_t status{};
        m_client = jack_client_open("z5loop", JackNoStartServer, &status);
        if (m_client == nullptr) {
            return;
        }
        for (int i = 0; i < 2; ++i) {
            const std::string n = std::to_string(i + 1);
            m_in[i] = jack_port_register(m_client, ("in_" + n).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                         JackPortIsInput, 0);
            m_out[i] = jack_port_register(m_client, ("out_" + n).c_str(),
                                          JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        }
        jack_set_process_callback(m_client, &JackLoopClient::process, this);
        m_up = jack_activate(m_client) == 0;
    }
    ~JackLoopClient() {
        if (m_client != nullptr) {
            jack_deactivate(m_client);
            jack_client_close(m_client);
        }
    }
    JackLoopClient(const JackLoopClient&) = delete;
    JackLoopClient& operator=(const JackLoopClient&) = delete;

    bool isUp() const { return m_up; }

private:
    static constexpr std::size_t kLineFrames = 1 << 16;

    // The delay line: each sample is written at `m_at` and read `m_delay` samples later.
    static int process(jack_nframes_t frames, void* self) {
        auto* loop = static_cast<JackLoopClient*>(self);
        for (int i = 0; i < 2; ++i) {
            const auto* in =
                static_cast<const float*>(jack_port_get_buffer(loop->m_in[i], frames));
            auto* out = static_cast<float*>(jack_port_get_buffer(loop->m_out[i], frames));
            std::vector<float>& line = loop->m_lines[i];
            for (jack_nframes_t f = 0; f < frames; ++f) {
                const std::size_t at = (loop->m_at + f) % kLineFrames;
                line[at] = in[f];
                out[f] = line[(at + kLineFrames - loop->m_delay) % kLineFrames];
            }
        }
        loop->m_at = (loop->m_at + frames) % kLineFrames;
        return 0;
    }

    jack_client_t* m_client = nullptr;
    jack_port_t* m_in[2] = {nullptr, nullptr};
    jack_port_t* m_out[2] = {nullptr, nullptr};
    bool m_up = false;
    std::size_t m_delay = 0;
    std::size_t m_at = 0;
    std::vector<float> m_lines[2];
};

} // namespace z5::test
