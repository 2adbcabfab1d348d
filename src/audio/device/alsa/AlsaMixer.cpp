/*
 * Implements the Mixer switching on ALSA simple mixer elements. A resolver supplied by the caller
 * maps the stored render and capture endpoint indices to card control names. One MixerCard is
 * opened and cached per name, and a rule turns the card's element list into switch actions. Both
 * reload calls drop the cache and reopen the cards of the current endpoints. Every failure, from a
 * resolver exception to a refused switch, ends quietly; a failed switch evicts its card so the
 * next call opens it afresh.
 */
#include "audio/device/alsa/AlsaMixer.h"

#include <alsa/asoundlib.h>
#include <utility>

namespace z5::audio::device::alsa {

namespace {

// Owns the snd_mixer handle and closes it on destruction; copying is deleted so the handle is
// closed once.
class AlsaMixerCard final : public MixerCard {
public:
    explicit AlsaMixerCard(snd_mixer_t* handle) : m_handle(handle) {}
    ~AlsaMixerCard() override { snd_mixer_close(m_handle); }
    AlsaMixerCard(const AlsaMixerCard&) = delete;
    AlsaMixerCard& operator=(const AlsaMixerCard&) = delete;

    std::vector<MixerElement> elements() override {
        std::vector<MixerElement> list;
        for (snd_mixer_elem_t* e = snd_mixer_first_elem(m_handle); e != nullptr;
             e = snd_mixer_elem_next(e)) {
            // Inactive elements are left out of the list the rules see.
            if (snd_mixer_selem_is_active(e) == 0) {
                continue;
            }
            list.push_back({snd_mixer_selem_get_name(e), snd_mixer_selem_get_index(e),
                            snd_mixer_selem_has_playback_switch(e) != 0,
                            snd_mixer_selem_has_capture_switch(e) != 0,
                            snd_mixer_selem_has_capture_switch_exclusive(e) != 0});
        }
        return list;
    }

    bool setSwitch(const MixerElement& element, SwitchSide side, bool on) override {
        snd_mixer_selem_id_t* id = nullptr;
        snd_mixer_selem_id_alloca(&id);
        snd_mixer_selem_id_set_name(id, element.name.c_str());
        snd_mixer_selem_id_set_index(id, element.index);
        // The element is looked up again by name and index, so a card that changed since
        // elements() yields false rather than touching the wrong control.
        snd_mixer_elem_t* e = snd_mixer_find_selem(m_handle, id);
        if (e == nullptr) {
            return false;
        }
        // alsa-lib refuses (-EINVAL) a switch the element does not have.
        const int value = on ? 1 : 0;
        const int result = side == SwitchSide::Playback
                               ? snd_mixer_selem_set_playback_switch_all(e, value)
                               : snd_mixer_selem_set_capture_switch_all(e, value);
        return result >= 0;
    }

private:
    snd_mixer_t* m_handle;
};

} // namespace

// An empty name (the bench, or a configured PCM that is no card's device) has no mixer. Attach,
// registration of the simple element class and load must all succeed before elements can be
// listed; on any failure the handle is closed.
std::unique_ptr<MixerCard> openAlsaMixerCard(const std::string& card) {
    if (card.empty()) {
        return nullptr;
    }
    snd_mixer_t* handle = nullptr;
    if (snd_mixer_open(&handle, 0) < 0) {
        return nullptr;
    }
    if (snd_mixer_attach(handle, card.c_str()) < 0 ||
        snd_mixer_selem_register(handle, nullptr, nullptr) < 0 || snd_mixer_load(handle) < 0) {
        snd_mixer_close(handle);
        return nullptr;
    }
    return std::make_unique<AlsaMixerCard>(handle);
}

// Uses the real ALSA opener; the three-argument constructor accepts any other opener.
AlsaMixer::AlsaMixer(CardResolver cardOf, bool enabled)
    : AlsaMixer(std::move(cardOf), enabled, openAlsaMixerCard) {}

AlsaMixer::AlsaMixer(CardResolver cardOf, bool enabled, MixerCardOpener open)
    : m_cardOf(std::move(cardOf)), m_open(std::move(open)), m_enabled(enabled) {}

AlsaMixer::~AlsaMixer() = default;

void AlsaMixer::ReloadAllMixerData() {
    reload();
}

void AlsaMixer::ReloadWin10AllMixerData() {
    reload();
}

void AlsaMixer::WaveOutEinDLL() {
    apply(DataFlow::Render, m_renderIndex, waveOutOnActions);
}

void AlsaMixer::WaveOutAusDLL() {
    apply(DataFlow::Render, m_renderIndex, waveOutOffActions);
}

void AlsaMixer::SetWin10ActiveMixer(int renderIndex, int captureIndex) {
    m_renderIndex = renderIndex;
    m_captureIndex = captureIndex;
}

void AlsaMixer::WDMMixerEnabled(int enable) {
    m_enabled = enable != 0;
}

// The device number is ignored: the capture endpoint comes from the index stored by
// SetWin10ActiveMixer.
void AlsaMixer::MMPlayOn(std::uint8_t /*device*/) {
    apply(DataFlow::Capture, m_captureIndex, recordOnActions);
}

std::string AlsaMixer::cardOf(DataFlow flow, int index) const {
    if (!m_cardOf) {
        return {};
    }
    // The resolver belongs to the caller; a failing one means no card, as for any other
    // mixer failure.
    try {
        return m_cardOf(flow, index);
    } catch (...) {
        return {};
    }
}

// The cache is keyed by control name, so a render and a capture endpoint on the same card share
// one handle.
MixerCard* AlsaMixer::card(const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    if (const auto open = m_cards.find(name); open != m_cards.end()) {
        return open->second.get();
    }
    std::unique_ptr<MixerCard> opened = m_open ? m_open(name) : nullptr;
    if (!opened) {
        return nullptr; // tried again on the next call: the card may be plugged in by then
    }
    return m_cards.emplace(name, std::move(opened)).first->second.get();
}

void AlsaMixer::apply(DataFlow flow, int index, Rule rule) {
    // While disabled, no card is opened and nothing is switched.
    if (!m_enabled) {
        return;
    }
    try {
        const std::string cardName = cardOf(flow, index);
        MixerCard* mixer = card(cardName);
        if (mixer == nullptr) {
            return;
        }
        const std::vector<MixerElement> elements = mixer->elements();
        bool failed = false;
        // Actions refer to positions in `elements`. `failed` accumulates, so every action is still
        // tried after one fails.
        for (const SwitchAction& action : rule(elements)) {
            failed |= !mixer->setSwitch(elements[action.element], action.side, action.on);
        }
        if (failed) {
            // Most likely the card was unplugged: the next call opens it afresh.
            m_cards.erase(cardName);
        }
    } catch (...) {
        // Fire-and-forget: the levels stay as they were and the measurement goes on.
    }
}

void AlsaMixer::reload() {
    if (!m_enabled) {
        return;
    }
    try {
        // The cards are opened again right away; when both endpoints are on one card, the second
        // call finds it in the cache.
        m_cards.clear();
        card(cardOf(DataFlow::Render, m_renderIndex));
        card(cardOf(DataFlow::Capture, m_captureIndex));
    } catch (...) {
        m_cards.clear();
    }
}

} // namespace z5::audio::device::alsa
