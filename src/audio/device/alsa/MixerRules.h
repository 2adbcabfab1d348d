#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace z5::audio::device::alsa {

// One simple-mixer element of a card as the switching rules see it: its identity and which
// switches it has. Volumes play no part: the mixer only switches lines on and off.
struct MixerElement {
    std::string name; // e.g. "Master", "PCM", "Capture", "Mic"
    unsigned index = 0;
    bool playbackSwitch = false;
    bool captureSwitch = false;
    // The capture switch selects one source out of a group (the card records from one at a
    // time), so switching it on changes the source the user chose.
    bool captureSwitchExclusive = false;

    bool operator==(const MixerElement&) const = default;
};

enum class SwitchSide { Playback, Capture };

// Sets one switch of `elements[element]` (all channels) to `on`.
struct SwitchAction {
    std::size_t element = 0;
    SwitchSide side = SwitchSide::Playback;
    bool on = true;

    bool operator==(const SwitchAction&) const = default;
};

// Wave line on: the playback switches of "Master" and "PCM"; a card with neither (typical of
// USB interfaces, whose only output element is named after the jack) gets the playback switch
// of its first element that has one.
std::vector<SwitchAction> waveOutOnActions(const std::vector<MixerElement>& elements);

// Wave line off: the playback switch of "PCM" only. Master and any other output element stay
// as they are, so other sounds of the desktop keep playing; a card without a "PCM" switch is
// left alone.
std::vector<SwitchAction> waveOutOffActions(const std::vector<MixerElement>& elements);

// Recording path on: the capture switch of "Capture" (the ADC switch of most onboard codecs)
// when the card has one; otherwise the capture switch of every input element (USB interfaces
// name them "Mic", "Line", ...). Exclusive capture switches are source selectors and are
// never touched: turning one on would move the recording to another input.
std::vector<SwitchAction> recordOnActions(const std::vector<MixerElement>& elements);

} // namespace z5::audio::device::alsa
