#pragma once

#include "audio/device/ExclusiveStreams.h"
#include "audio/device/Mixer.h"
#include "audio/device/alsa/MixerRules.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace z5::audio::device::alsa {

// The ALSA control device (e.g. "hw:CARD=PCH", "hw:1") of endpoint `index` of the stream
// endpoint list of `flow`; "" when that endpoint is no ALSA card (virtual bench, JACK) or the
// index is outside the list: every operation on it then does nothing.
using CardResolver = std::function<std::string(DataFlow flow, int index)>;

// The simple mixer of one card, opened and loaded.
class MixerCard {
public:
    virtual ~MixerCard() = default;
    // The card's active simple elements, in the mixer's order.
    virtual std::vector<MixerElement> elements() = 0;
    // Sets the `side` switch of `element` on all its channels; false when that failed (the
    // element or the card went away).
    virtual bool setSwitch(const MixerElement& element, SwitchSide side, bool on) = 0;
};

// Opens the mixer of control device `card`; nullptr when it cannot be opened.
using MixerCardOpener = std::function<std::unique_ptr<MixerCard>(const std::string& card)>;

// The opener on alsa-lib (snd_mixer_open/attach/selem_register/load).
std::unique_ptr<MixerCard> openAlsaMixerCard(const std::string& card);

// Switches the lines of the cards behind the active render and capture endpoints with the
// ALSA simple-mixer API: the wave line on the render endpoint's card, the recording path on
// the capture endpoint's card. Volumes are never changed.
//
// Every call is fire-and-forget: a missing or removed card, or an element without the switch,
// leaves everything as it was; nothing throws. While access is disabled (the user's mixer
// switch, or between the enable and disable calls around a run) no card is opened or
// switched. Main thread only.
class AlsaMixer final : public Mixer {
public:
    // `enabled`: whether mixer access is allowed until the first WDMMixerEnabled call.
    AlsaMixer(CardResolver cardOf, bool enabled);
    // With another way of opening cards than alsa-lib.
    AlsaMixer(CardResolver cardOf, bool enabled, MixerCardOpener open);
    ~AlsaMixer() override;
    AlsaMixer(const AlsaMixer&) = delete;
    AlsaMixer& operator=(const AlsaMixer&) = delete;

    // Both release every open card mixer and open those of the active render and capture
    // cards afresh, so controls that appeared or vanished since are seen.
    void ReloadAllMixerData() override;
    void ReloadWin10AllMixerData() override;
    // Master and PCM playback switches of the render card on (see waveOutOnActions).
    void WaveOutEinDLL() override;
    // The PCM playback switch of the render card off (see waveOutOffActions).
    void WaveOutAusDLL() override;
    // Remembered even while access is disabled: choosing endpoints touches no card, and a
    // choice dropped here would make later switching act on the previous card.
    void SetWin10ActiveMixer(int renderIndex, int captureIndex) override;
    void WDMMixerEnabled(int enable) override;
    // The capture switches (see recordOnActions) of the capture card. Callers name each
    // playback device in turn; on ALSA the recording path of every one of them is the path
    // the measurement records from, the active capture endpoint's card, so `device` selects
    // nothing and repeated calls switch the same card.
    void MMPlayOn(std::uint8_t device) override;

private:
    using Rule = std::vector<SwitchAction> (*)(const std::vector<MixerElement>&);

    std::string cardOf(DataFlow flow, int index) const;
    MixerCard* card(const std::string& name);
    // Applies `rule` to the card of endpoint `index` of `flow`.
    void apply(DataFlow flow, int index, Rule rule);
    void reload();

    CardResolver m_cardOf;
    MixerCardOpener m_open;
    bool m_enabled;
    // The engine starts on the first endpoint of each list.
    int m_renderIndex = 0;
    int m_captureIndex = 0;
    // Open card mixers by control device name; opened on first use or on a reload.
    std::map<std::string, std::unique_ptr<MixerCard>> m_cards;
};

} // namespace z5::audio::device::alsa
