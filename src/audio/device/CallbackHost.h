#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace z5::audio::device {

// The callback host path (shown as "ASIO"): a driver runs a block callback on its own thread
// for as long as the host is active.

// Events the host reports to the main thread (after which the engine prepares again).
enum class HostEvent { DriverChanged, LatencyChanged, Reset, SampleRateChanged };

// Called on the host's thread once per block of `frames` frames: `inputs[c]` holds the block
// of input channel c, `outputs[c]` must be filled for output channel c. Samples are floats,
// ±1.0 = full scale. The callback must not allocate, lock, log or call Qt.
using BlockCallback =
    std::function<void(const float* const* inputs, float* const* outputs, std::size_t frames)>;

class CallbackHost {
public:
    virtual ~CallbackHost() = default;

    virtual std::vector<std::string> drivers() = 0;
    // Opens driver `index` of drivers(); false when it cannot be opened.
    virtual bool selectDriver(std::size_t index) = 0;
    // -1 while no driver is open.
    virtual int selectedDriver() const = 0;

    virtual std::size_t bufferFrames() const = 0;
    virtual double sampleRate() const = 0;
    virtual bool setSampleRate(double rate) = 0;
    virtual bool canSampleRate(double rate) const = 0;

    virtual std::size_t inputChannels() const = 0;
    virtual std::size_t outputChannels() const = 0;
    virtual std::string inputChannelName(std::size_t channel) const = 0;
    virtual std::string outputChannelName(std::size_t channel) const = 0;

    // Set while the host is inactive.
    virtual void setBlockCallback(BlockCallback callback) = 0;
    // Starts or stops calling the block callback; false when the driver refuses.
    virtual bool setActive(bool active) = 0;
    virtual bool isActive() const = 0;

    // Called on the main thread when the driver reports an event.
    virtual void setEventHandler(std::function<void(HostEvent)> handler) = 0;

    // Why the last run could not complete (the driver went away, ...); empty when it could.
    // Main thread; cleared before each run.
    virtual std::string runProblem() const { return {}; }
    virtual void clearRunProblem() {}

    // Over- and underruns the driver reported since it was last switched active: a block of
    // such a run may be missing or repeated.
    virtual std::size_t xruns() const { return 0; }
    // The open driver's device went away (a JACK server that shut down): nothing runs on it
    // until it is selected again. Main thread.
    virtual bool deviceLost() const { return false; }
};

} // namespace z5::audio::device
