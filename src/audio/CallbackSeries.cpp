#include "audio/CallbackSeries.h"

#include "audio/device/SteadyClock.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace z5::audio {

namespace {

// A block's inputs come in before its outputs are written: a signal that starts at block b
// reaches the inputs at block b + 1 at the earliest.
constexpr std::int64_t kFirstBlockReached = 1;
constexpr int kWaitStepMs = 2;
constexpr std::int64_t kNsPerMs = 1'000'000;
// A host that delivers no block for twice the run's time and this has stopped.
constexpr int kHostWatchdogMarginMs = 500;
// A run whose blocks took longer than their time, two blocks and this was held up by a stall
// of the driver (a server that stopped calling for a while reports no xrun of its own).
constexpr double kStallSlackBlocks = 2.0;
constexpr double kStallSlackMs = 100.0;

} // namespace

std::uint64_t callbackSignalFrames(const SignalRequest& request, std::uint32_t rate,
                                   std::int64_t stopTimeMs, std::size_t capacity,
                                   std::uint32_t maxNoiseFrames) {
    const bool noise = request.kind == SignalRequest::Kind::Noise;
    const bool samples = request.kind == SignalRequest::Kind::Samples;
    // A computed waveform is written whole, silence after it, through the run.
    std::uint64_t frames = static_cast<std::uint64_t>(rate) *
                           static_cast<std::uint64_t>(std::max<std::int64_t>(stopTimeMs, 0)) /
                           (samples ? 1000
                            : noise ? 1100
                                    : 1200);
    if (noise) {
        frames = std::min<std::uint64_t>(frames, maxNoiseFrames);
    }
    // A signal longer than the arrays is cut at their end.
    return std::min<std::uint64_t>(frames, capacity);
}

CallbackSeries::~CallbackSeries() {
    end();
}

void CallbackSeries::prepare(const Geometry& geometry) {
    end();
    m_geometry = geometry;
}

void CallbackSeries::begin() {
    m_on = m_host != nullptr && m_geometry.blockFrames > 0;
}

void CallbackSeries::end() {
    if (m_started) {
        stopHost();
    }
    forgetAll();
    m_on = false;
}

void CallbackSeries::queue(const SignalRequest& request, CallbackRunLength length) {
    if (!m_on) {
        return;
    }
    collect();
    for (const Entry& e : m_queue) {
        if (sameRun(e, request, length)) {
            return;
        }
    }
    m_queue.push_back(Entry{request, length, -1, m_nextId++});
    pump(0); // a host that does not start says so when the run is asked for
}

bool CallbackSeries::sameRun(const Entry& e, const SignalRequest& request,
                             CallbackRunLength length) const {
    return e.request == request && e.length == length;
}

std::size_t CallbackSeries::indexOf(std::uint64_t id) const {
    for (std::size_t i = 0; i < m_queue.size(); ++i) {
        if (m_queue[i].id == id) {
            return i;
        }
    }
    return m_queue.size();
}

CallbackSeries::Outcome CallbackSeries::run(const SignalRequest& request, CallbackRunLength length,
                                            std::vector<std::vector<float>>& recording,
                                            std::uint32_t& frames) {
    frames = 0;
    collect();
    const auto queued = std::find_if(m_queue.begin(), m_queue.end(),
                                     [&](const Entry& e) { return sameRun(e, request, length); });
    std::uint64_t id = 0;
    if (queued != m_queue.end()) {
        // Runs queued before it that no one asked for are not wanted any more.
        id = queued->id;
        while (m_queue.front().id != id) {
            dropEntry(m_queue.front());
            m_queue.pop_front();
        }
    } else {
        id = m_nextId++;
        m_queue.insert(m_queue.begin() + static_cast<std::ptrdiff_t>(withdrawUnstarted()),
                       Entry{request, length, -1, id});
    }
    if (!pump(0)) {
        return fail(true);
    }

    const std::int64_t watchdogNs =
        (2 * std::int64_t{length.stopTimeMs} + kHostWatchdogMarginMs) * kNsPerMs;
    std::int64_t lastBlocks = m_blocks.load(std::memory_order_acquire);
    std::int64_t lastProgressNs = nowNanoseconds();
    while (true) {
        collect();
        // Room for this run from one finished before it and not asked for yet, if need be.
        if (!pump(id)) {
            return fail(true);
        }
        const Entry& ours = m_queue[indexOf(id)];
        if (ours.slot >= 0 && m_slots[ours.slot].state.load(std::memory_order_acquire) == kDone) {
            break;
        }
        if (m_fault.load(std::memory_order_acquire) || !m_host->isActive()) {
            return fail(true);
        }
        if (m_shared.noiseStopRequested()) {
            return fail(false);
        }
        const std::int64_t blocks = m_blocks.load(std::memory_order_acquire);
        const std::int64_t now = nowNanoseconds();
        if (blocks != lastBlocks) {
            lastBlocks = blocks;
            lastProgressNs = now;
        } else if (now - lastProgressNs > watchdogNs) {
            return stalledHost();
        }
        m_shared.program.processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitStepMs));
    }
    collect();
    return take(indexOf(id), recording, frames);
}

// The runs queued whose signal the host has not started go back to waiting for a slot; returns
// the place in the queue before them. The latest first, so that the host, which starts the
// earliest pending one, cannot start one behind a run just taken back.
std::size_t CallbackSeries::withdrawUnstarted() {
    std::size_t at = m_queue.size();
    while (at > 0) {
        Entry& e = m_queue[at - 1];
        if (e.slot >= 0) {
            int expected = kPending;
            if (!m_slots[e.slot].state.compare_exchange_strong(expected, kFree,
                                                               std::memory_order_acq_rel)) {
                break; // started: so are the ones before it
            }
            releaseSlot(e.slot);
            e.slot = -1;
        }
        --at;
    }
    return at;
}

// Notes the driver's xrun count of each run the host has finished since the last look, and
// frees the slots of finished runs no one takes.
void CallbackSeries::collect() {
    for (std::size_t s = 0; s < kSlots; ++s) {
        Slot& slot = m_slots[s];
        if (!slot.used || slot.stamped || slot.state.load(std::memory_order_acquire) != kDone) {
            continue;
        }
        slot.stamped = true;
        slot.xrunsAtDone = m_host->xruns();
        if (slot.dropWhenDone) {
            releaseSlot(static_cast<int>(s));
        }
    }
}

void CallbackSeries::dropEntry(const Entry& e) {
    if (e.slot < 0) {
        return;
    }
    Slot& slot = m_slots[e.slot];
    int expected = kPending;
    if (slot.state.compare_exchange_strong(expected, kFree, std::memory_order_acq_rel) ||
        expected == kDone) {
        releaseSlot(e.slot);
    } else {
        slot.dropWhenDone = true; // the host plays it to its end
    }
}

void CallbackSeries::releaseSlot(int index) {
    Slot& slot = m_slots[index];
    slot.state.store(kFree, std::memory_order_relaxed); // the host leaves free slots alone
    slot.used = false;
    slot.dropWhenDone = false;
    slot.stamped = false;
}

// Hands the waiting runs to the host in their order, as slots become free. The run `roomFor`,
// finding no slot while the host holds none, takes the slot of the earliest finished run no one
// has asked for yet.
bool CallbackSeries::pump(std::uint64_t roomFor) {
    for (std::size_t i = 0; i < m_queue.size(); ++i) {
        if (m_queue[i].slot >= 0) {
            continue;
        }
        int free = -1;
        for (int s = 0; s < kSlots && free < 0; ++s) {
            if (!m_slots[s].used) {
                free = s;
            }
        }
        if (free < 0 && roomFor != 0 && m_queue[i].id == roomFor && i > 0 && !hostHoldsAny()) {
            free = m_queue.front().slot;
            releaseSlot(free);
            m_queue.pop_front();
            --i;
        }
        if (free < 0) {
            return true; // waits for the host to finish a run
        }
        if (!publish(m_queue[i], free)) {
            return false;
        }
    }
    return true;
}

bool CallbackSeries::publish(Entry& e, int index) {
    const Geometry& g = m_geometry;
    Slot& slot = m_slots[index];
    const std::uint64_t frames = callbackSignalFrames(
        e.request, m_shared.recordRate, e.length.stopTimeMs, g.capacity, g.maxNoiseFrames);
    slot.outBlocks = static_cast<std::int64_t>((frames + g.blockFrames - 1) / g.blockFrames);
    slot.stopBlocks = std::max<std::int64_t>(
        std::min<std::int64_t>(e.length.stopAfterBlocks, g.maxBlocks + 1), g.lagBlocks + 1);
    const auto recordFrames =
        static_cast<std::size_t>(slot.stopBlocks - g.lagBlocks) * g.blockFrames;
    for (std::size_t c = 0; c < 2; ++c) {
        slot.out[c].assign(static_cast<std::size_t>(slot.outBlocks) * g.blockFrames, 0.0f);
        if (slot.in[c].size() < recordFrames) {
            slot.in[c].resize(recordFrames);
        }
    }
    m_shared.generator.setPlayBuffers({{}, slot.out[0], slot.out[1]});
    m_shared.generate(e.request, static_cast<std::uint32_t>(frames * 4), {});

    // A host left without a run for longer than a recording can last starts afresh (the
    // virtual bench keeps real time after a while of running ahead).
    if (m_started && !hostHoldsAny() && m_blocks.load(std::memory_order_acquire) > g.maxBlocks) {
        stopHost();
    }
    if (!m_started && !startHost()) {
        return false;
    }
    slot.used = true;
    slot.dropWhenDone = false;
    slot.stamped = false;
    slot.xrunsAtQueue = m_host->xruns();
    slot.order.store(m_nextOrder++, std::memory_order_relaxed);
    slot.state.store(kPending, std::memory_order_release);
    e.slot = index;
    return true;
}

bool CallbackSeries::hostHoldsAny() const {
    return std::any_of(m_slots.begin(), m_slots.end(), [](const Slot& slot) {
        const int state = slot.state.load(std::memory_order_acquire);
        return state == kPending || state == kHeld;
    });
}

bool CallbackSeries::startHost() {
    // Finished runs keep their recordings; the host's side starts from its first block.
    m_block = 0;
    m_lastAdopted = -1;
    m_held.fill(false);
    m_blocks.store(0, std::memory_order_relaxed);
    m_fault.store(false, std::memory_order_relaxed);
    m_ownsBlocks.store(true, std::memory_order_release);
    m_host->clearRunProblem();
    if (!m_host->setActive(true)) {
        m_ownsBlocks.store(false, std::memory_order_release);
        return false;
    }
    m_started = true;
    return true;
}

void CallbackSeries::stopHost() {
    collect(); // the xruns of the finished runs before the host counts its own at the stop
    m_host->setActive(false);
    m_ownsBlocks.store(false, std::memory_order_release);
    m_started = false;
}

void CallbackSeries::forgetAll() {
    m_queue.clear();
    for (std::size_t s = 0; s < kSlots; ++s) {
        releaseSlot(static_cast<int>(s));
    }
}

CallbackSeries::Outcome CallbackSeries::fail(bool report) {
    if (m_started) {
        stopHost();
    }
    forgetAll();
    if (report) {
        if (std::string problem = m_host->runProblem(); !problem.empty()) {
            m_shared.runFailed(problem);
        } else if (m_fault.load(std::memory_order_acquire)) {
            m_shared.runFailed("The audio driver's block size changed during the measurement");
        }
    }
    return {RunResult{false, m_shared.lastRunProblem, m_shared.recordRate, 0}, 0};
}

// The host stopped delivering blocks without saying why: the run counts as crossed by a stall,
// without a recording.
CallbackSeries::Outcome CallbackSeries::stalledHost() {
    stopHost();
    forgetAll();
    if (!m_host->runProblem().empty()) {
        return fail(true);
    }
    return {RunResult{true, {}, m_shared.recordRate, 0}, 1};
}

CallbackSeries::Outcome CallbackSeries::take(std::size_t index,
                                             std::vector<std::vector<float>>& recording,
                                             std::uint32_t& frames) {
    const Geometry& g = m_geometry;
    const int s = m_queue[index].slot;
    const Slot& slot = m_slots[s];
    const std::int64_t blocks =
        std::max<std::int64_t>(slot.recordEnd - slot.start - g.lagBlocks, 0);
    const std::size_t n = static_cast<std::size_t>(blocks) * g.blockFrames;
    for (std::size_t c = 0; c < 2 && c < recording.size(); ++c) {
        const std::size_t copied = std::min(n, recording[c].size());
        std::copy_n(slot.in[c].begin(), copied, recording[c].begin());
    }
    frames = static_cast<std::uint32_t>(n);

    std::size_t stalls =
        slot.xrunsAtDone > slot.xrunsAtQueue ? slot.xrunsAtDone - slot.xrunsAtQueue : 0;
    const double periodNs = g.rate > 0.0 ? static_cast<double>(g.blockFrames) / g.rate * 1e9 : 0.0;
    const double blocksBetween = static_cast<double>(slot.recordEnd - 1 - slot.start);
    if (static_cast<double>(slot.endNs - slot.startNs) >
        (blocksBetween + kStallSlackBlocks) * periodNs + kStallSlackMs * 1e6) {
        ++stalls;
    }
    releaseSlot(s);
    m_queue.erase(m_queue.begin() + static_cast<std::ptrdiff_t>(index));
    if (!m_host->runProblem().empty()) {
        return fail(true);
    }
    pump(0); // the next run waiting for a slot goes to the host now
    return {RunResult{true, {}, m_shared.recordRate, frames}, stalls};
}

// The host's thread: starts the earliest pending run once the signal before it has ended (and
// that run's recording has begun), then copies one block each way for the runs it holds.
void CallbackSeries::onBlock(const std::array<const float*, 2>& inputs,
                             const std::array<float*, 2>& outputs, std::size_t frames) {
    const Geometry& g = m_geometry;
    const std::int64_t block = m_block;
    if (frames != g.blockFrames) {
        m_fault.store(true, std::memory_order_release);
    } else {
        adoptNext(block);
        for (std::size_t s = 0; s < kSlots; ++s) {
            if (!m_held[s]) {
                continue;
            }
            Slot& slot = m_slots[s];
            const std::int64_t played = block - slot.start;
            if (played < slot.outBlocks) {
                const std::size_t at = static_cast<std::size_t>(played) * frames;
                for (std::size_t c = 0; c < 2; ++c) {
                    std::copy_n(slot.out[c].data() + at, frames, outputs[c]);
                }
            }
            const std::int64_t recorded = played - g.lagBlocks;
            if (recorded >= 0 && block < slot.recordEnd) {
                const std::size_t at = static_cast<std::size_t>(recorded) * frames;
                for (std::size_t c = 0; c < 2; ++c) {
                    std::copy_n(inputs[c], frames, slot.in[c].data() + at);
                }
            }
            if (block + 1 >= slot.recordEnd) {
                slot.endNs = nowNanoseconds();
                m_held[s] = false;
                slot.state.store(kDone, std::memory_order_release);
            }
        }
    }
    m_block = block + 1;
    m_blocks.store(block + 1, std::memory_order_release);
}

void CallbackSeries::adoptNext(std::int64_t block) {
    const Geometry& g = m_geometry;
    Slot* previous =
        m_lastAdopted >= 0 && m_held[m_lastAdopted] ? &m_slots[m_lastAdopted] : nullptr;
    if (previous != nullptr &&
        (block < previous->start + previous->outBlocks || block < previous->start + g.lagBlocks)) {
        return;
    }
    int next = -1;
    std::uint64_t nextOrder = 0;
    for (int s = 0; s < kSlots; ++s) {
        if (m_held[s] || m_slots[s].state.load(std::memory_order_acquire) != kPending) {
            continue;
        }
        const std::uint64_t order = m_slots[s].order.load(std::memory_order_relaxed);
        if (next < 0 || order < nextOrder) {
            next = s;
            nextOrder = order;
        }
    }
    int expected = kPending;
    if (next < 0 ||
        !m_slots[next].state.compare_exchange_strong(expected, kHeld, std::memory_order_acq_rel)) {
        return;
    }
    Slot& slot = m_slots[next];
    slot.start = block;
    slot.recordEnd = block + slot.stopBlocks;
    slot.startNs = nowNanoseconds();
    if (previous != nullptr) {
        previous->recordEnd = std::min(previous->recordEnd, block + kFirstBlockReached);
    }
    m_held[next] = true;
    m_lastAdopted = next;
}

} // namespace z5::audio
