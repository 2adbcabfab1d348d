/*
 * Presents a VirtualBench as a CallbackHost with one driver, two channels each way and fixed
 * blocks. setActive(true) builds a BenchSimulator from the bench's effective setup at the host's
 * rate, then starts a thread. For each block, that thread calls the callback and scales its ±1
 * outputs to digits. It runs them through the simulator and scales the answer back into the inputs
 * the next call reads. Driver, callback and sample rate must be set while inactive, and starting
 * needs selectDriver(0) and a callback. setActive(false) and the destructor join the thread.
 */
#include "audio/device/bench/BenchHost.h"

#include "audio/device/bench/BenchSimulator.h"
#include "audio/device/bench/VirtualBench.h"
#include "audio/dsp/DigitScale.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace z5::audio::bench {

namespace {

using audio::device::BlockCallback;
using audio::device::HostEvent;

// A callback value of 1.0 maps to kFullScaleDigits digits, and 0.5 to half of that.
constexpr auto kDigitsPerFullScale = static_cast<float>(dsp::kFullScaleDigits);
// Blocks run without pacing before the host falls back to real time (more than any run needs:
// 500 blocks hold the longest recording).
constexpr std::size_t kUnpacedBlocks = 1000;

class BenchHost final : public audio::device::CallbackHost {
public:
    explicit BenchHost(VirtualBench& bench) : m_bench(bench) {
        m_sampleRate = m_bench.setup().converter.sampleRate;
        // The buffers get their full size here, so run() never allocates.
        for (auto* buffers : {&m_inputs, &m_outputs}) {
            for (auto& channel : *buffers) {
                channel.assign(kBenchHostBlockFrames, 0.0f);
            }
        }
        for (auto* buffers : {&m_inDigits, &m_outDigits}) {
            for (auto& channel : *buffers) {
                channel.assign(kBenchHostBlockFrames, 0.0f);
            }
        }
    }
    ~BenchHost() override { setActive(false); }

    std::vector<std::string> drivers() override { return {"z5 Virtual Bench"}; }
    bool selectDriver(std::size_t index) override {
        // Until index 0 is chosen, m_selected stays -1, channel counts read 0 and setActive(true)
        // fails.
        if (index != 0) {
            return false;
        }
        m_selected = 0;
        return true;
    }
    int selectedDriver() const override { return m_selected; }

    std::size_t bufferFrames() const override { return kBenchHostBlockFrames; }
    double sampleRate() const override { return m_sampleRate; }
    // The comparison is exact: 44100.0 matches an entry of 44100, 44100.5 matches none.
    bool canSampleRate(double rate) const override {
        return std::any_of(kBenchRates.begin(), kBenchRates.end(),
                           [rate](int r) { return r == rate; });
    }
    bool setSampleRate(double rate) override {
        // The thread derives its block time, and the simulator its FIR, from the rate once at
        // start, so the rate is locked while running.
        if (!canSampleRate(rate) || m_active) {
            return false;
        }
        // Setting the current rate again succeeds without an event.
        if (rate != m_sampleRate) {
            m_sampleRate = rate;
            if (m_events) {
                m_events(HostEvent::SampleRateChanged);
            }
        }
        return true;
    }

    std::size_t inputChannels() const override { return m_selected == 0 ? 2 : 0; }
    std::size_t outputChannels() const override { return m_selected == 0 ? 2 : 0; }
    std::string inputChannelName(std::size_t channel) const override {
        return channel < 2 ? "Bench In " + std::to_string(channel + 1) : std::string();
    }
    std::string outputChannelName(std::size_t channel) const override {
        return channel < 2 ? "Bench Out " + std::to_string(channel + 1) : std::string();
    }

    void setBlockCallback(BlockCallback callback) override {
        // The running thread calls m_callback without a lock, so it is only replaced while
        // stopped.
        if (!m_active) {
            m_callback = std::move(callback);
        }
    }

    bool setActive(bool active) override {
        if (active == m_active) {
            return true;
        }
        if (!active) {
            // run() polls the atomic flag between blocks; join() waits for the current block to
            // end before m_active drops.
            m_stop = true;
            if (m_thread.joinable()) {
                m_thread.join();
            }
            m_active = false;
            return true;
        }
        if (m_selected != 0 || !m_callback) {
            return false;
        }
        // The host's rate overrides the bench's converter rate. A fresh simulator per start
        // restarts the stream and the noise sequence.
        BenchSetup setup = m_bench.effectiveSetup();
        setup.converter.sampleRate = static_cast<int>(m_sampleRate);
        m_paced = setup.paced;
        m_simulator = std::make_unique<BenchSimulator>(setup);
        // The first callback of a new run reads silence, not the last block of the previous run.
        for (auto& channel : m_inputs) {
            std::fill(channel.begin(), channel.end(), 0.0f);
        }
        m_stop = false;
        m_active = true;
        m_thread = std::thread([this] { run(); });
        return true;
    }
    bool isActive() const override { return m_active; }

    void setEventHandler(std::function<void(HostEvent)> handler) override {
        m_events = std::move(handler);
    }

private:
    // The host's thread: no allocation, only the preallocated block buffers.
    void run() {
        const float* inputs[2] = {m_inputs[0].data(), m_inputs[1].data()};
        float* outputs[2] = {m_outputs[0].data(), m_outputs[1].data()};
        // 1024 frames at 48000 Hz give about 21.3 ms per block.
        const auto blockTime = std::chrono::duration<double>(kBenchHostBlockFrames / m_sampleRate);
        auto next = std::chrono::steady_clock::now();
        for (std::size_t block = 0; !m_stop; ++block) {
            m_callback(inputs, outputs, kBenchHostBlockFrames);
            for (std::size_t c = 0; c < 2; ++c) {
                std::transform(m_outputs[c].begin(), m_outputs[c].end(), m_outDigits[c].begin(),
                               [](float v) { return v * kDigitsPerFullScale; });
            }
            // This block's outputs produce the inputs the next callback reads: the one-block lag.
            m_simulator->processBlock(m_outDigits[0], m_outDigits[1], m_inDigits[0], m_inDigits[1]);
            for (std::size_t c = 0; c < 2; ++c) {
                std::transform(m_inDigits[c].begin(), m_inDigits[c].end(), m_inputs[c].begin(),
                               [](float v) { return v / kDigitsPerFullScale; });
            }
            // Paced, the deadline advances by whole blocks, so oversleeping one block shortens the
            // next wait instead of drifting. Unpaced, next keeps tracking now, so reaching
            // kUnpacedBlocks (about 21 s at 48 kHz) starts real time without a burst to catch up.
            if (m_paced || block >= kUnpacedBlocks) {
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(blockTime);
                std::this_thread::sleep_until(next);
            } else {
                next = std::chrono::steady_clock::now();
                std::this_thread::yield();
            }
        }
    }

    VirtualBench& m_bench;
    int m_selected = -1;
    double m_sampleRate = 48000.0;
    BlockCallback m_callback;
    std::function<void(HostEvent)> m_events;
    std::unique_ptr<BenchSimulator> m_simulator;
    std::array<std::vector<float>, 2> m_inputs;  // full scale +-1, what the callback reads
    std::array<std::vector<float>, 2> m_outputs; // full scale +-1, what the callback writes
    // The same blocks in digits, the simulator's unit; m_inDigits is the simulator's answer.
    std::array<std::vector<float>, 2> m_inDigits;
    std::array<std::vector<float>, 2> m_outDigits;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    // Read and written only by the caller's thread; the worker sees only m_stop.
    bool m_active = false;
    bool m_paced = false;
};

} // namespace

// The only way to create the host, which is otherwise hidden in this file.
std::unique_ptr<audio::device::CallbackHost> makeBenchHost(VirtualBench& bench) {
    return std::make_unique<BenchHost>(bench);
}

} // namespace z5::audio::bench
