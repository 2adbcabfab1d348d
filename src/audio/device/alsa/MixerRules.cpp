/*
 * Turns a card's mixer elements into switch actions, each naming an element by its position in the
 * given vector, for three jobs: wave output on, wave output off, and recording on. Each function
 * picks elements by name through collect. The on functions fall back to a broader pick when the
 * named one finds nothing. The functions keep no state, so the same list always gives the same
 * actions.
 */
#include "audio/device/alsa/MixerRules.h"

#include <algorithm>

namespace z5::audio::device::alsa {

namespace {

constexpr const char* kMaster = "Master";
constexpr const char* kPcm = "PCM";
constexpr const char* kCapture = "Capture";

// Appends a `side` switch action to `on` for every element that `picked` accepts.
template <typename Pick>
void collect(const std::vector<MixerElement>& elements, const Pick& picked, SwitchSide side,
             bool on, std::vector<SwitchAction>& actions) {
    // The index i becomes SwitchAction::element, so the actions hold only for the vector in this
    // order. Two elements with the same name, such as two "PCM" elements at different indices,
    // each get an action.
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (picked(elements[i])) {
            actions.push_back({i, side, on});
        }
    }
}

} // namespace

std::vector<SwitchAction> waveOutOnActions(const std::vector<MixerElement>& elements) {
    std::vector<SwitchAction> actions;
    collect(
        elements,
        [](const MixerElement& e) {
            return e.playbackSwitch && (e.name == kMaster || e.name == kPcm);
        },
        SwitchSide::Playback, true, actions);
    // Fallback only when no "Master" or "PCM" element has a playback switch. Only the first switch
    // is used: for [Mic (capture only), Speaker, Headphone], one action on index 1.
    if (actions.empty()) {
        const auto first = std::find_if(elements.begin(), elements.end(),
                                        [](const MixerElement& e) { return e.playbackSwitch; });
        if (first != elements.end()) {
            actions.push_back(
                {static_cast<std::size_t>(first - elements.begin()), SwitchSide::Playback, true});
        }
    }
    return actions;
}

std::vector<SwitchAction> waveOutOffActions(const std::vector<MixerElement>& elements) {
    std::vector<SwitchAction> actions;
    collect(
        elements, [](const MixerElement& e) { return e.playbackSwitch && e.name == kPcm; },
        SwitchSide::Playback, false, actions);
    return actions;
}

std::vector<SwitchAction> recordOnActions(const std::vector<MixerElement>& elements) {
    const auto usable = [](const MixerElement& e) {
        return e.captureSwitch && !e.captureSwitchExclusive;
    };
    std::vector<SwitchAction> actions;
    collect(
        elements, [&](const MixerElement& e) { return usable(e) && e.name == kCapture; },
        SwitchSide::Capture, true, actions);
    // With no usable "Capture" element, every non-exclusive capture switch is turned on, e.g. both
    // "Mic" and "Line". An empty list yields no action.
    if (actions.empty()) {
        collect(elements, usable, SwitchSide::Capture, true, actions);
    }
    return actions;
}

} // namespace z5::audio::device::alsa
