#include "audio/device/alsa/AlsaEndpoints.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace z5::audio::device::alsa {

namespace {

snd_pcm_stream_t streamOf(DataFlow flow) {
    return flow == DataFlow::Render ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
}

// The devices of one card that offer the direction.
void appendCardDevices(int card, DataFlow flow, std::vector<AlsaEndpoint>& out) {
    const std::string control = "hw:" + std::to_string(card);
    snd_ctl_t* ctl = nullptr;
    if (snd_ctl_open(&ctl, control.c_str(), 0) < 0) {
        return;
    }
    snd_ctl_card_info_t* cardInfo = nullptr;
    snd_ctl_card_info_alloca(&cardInfo);
    if (snd_ctl_card_info(ctl, cardInfo) < 0) {
        snd_ctl_close(ctl);
        return;
    }
    const std::string cardId = snd_ctl_card_info_get_id(cardInfo);
    const std::string cardName = snd_ctl_card_info_get_name(cardInfo);
    snd_pcm_info_t* pcmInfo = nullptr;
    snd_pcm_info_alloca(&pcmInfo);
    int device = -1;
    while (snd_ctl_pcm_next_device(ctl, &device) >= 0 && device >= 0) {
        snd_pcm_info_set_device(pcmInfo, static_cast<unsigned>(device));
        snd_pcm_info_set_subdevice(pcmInfo, 0);
        snd_pcm_info_set_stream(pcmInfo, streamOf(flow));
        if (snd_ctl_pcm_info(ctl, pcmInfo) < 0) {
            continue; // no such direction on this device
        }
        out.push_back({"hw:CARD=" + cardId + ",DEV=" + std::to_string(device),
                       cardName + ": " + snd_pcm_info_get_name(pcmInfo), "hw:CARD=" + cardId});
    }
    snd_ctl_close(ctl);
}

struct FreeString {
    void operator()(char* text) const { std::free(text); }
};
using HintText = std::unique_ptr<char, FreeString>;

std::string hintValue(const void* hint, const char* id) {
    const HintText value(snd_device_name_get_hint(hint, id));
    return value ? std::string(value.get()) : std::string();
}

bool isGeneric(const std::string& name) {
    return name == "default" || name == "sysdefault" || name == "null";
}

// The configuration's own PCMs: names without a card argument, with a description.
void appendConfiguredDevices(DataFlow flow, std::vector<AlsaEndpoint>& out) {
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || hints == nullptr) {
        return;
    }
    const std::string wanted = flow == DataFlow::Render ? "Output" : "Input";
    for (void** hint = hints; *hint != nullptr; ++hint) {
        const std::string name = hintValue(*hint, "NAME");
        const std::string direction = hintValue(*hint, "IOID"); // empty: both
        if (name.empty() || name.find(':') != std::string::npos || isGeneric(name) ||
            (!direction.empty() && direction != wanted)) {
            continue;
        }
        std::string description = hintValue(*hint, "DESC");
        std::replace(description.begin(), description.end(), '\n', ' ');
        out.push_back({name, description.empty() ? name : description + " (" + name + ")", {}});
    }
    snd_device_name_free_hint(hints);
}

} // namespace

std::string cardOfPcmName(const std::string& pcm) {
    for (const std::string prefix : {"hw:", "plughw:"}) {
        if (pcm.rfind(prefix, 0) == 0 && pcm.size() > prefix.size()) {
            const std::string argument = pcm.substr(prefix.size(), pcm.find(',') - prefix.size());
            return "hw:" + argument;
        }
    }
    return {};
}

std::vector<AlsaEndpoint> listAlsaEndpoints(DataFlow flow, const std::vector<std::string>& extra) {
    std::vector<AlsaEndpoint> endpoints;
    int card = -1;
    while (snd_card_next(&card) >= 0 && card >= 0) {
        appendCardDevices(card, flow, endpoints);
    }
    appendConfiguredDevices(flow, endpoints);
    for (const std::string& name : extra) {
        const bool listed = std::any_of(endpoints.begin(), endpoints.end(),
                                        [&](const AlsaEndpoint& e) { return e.pcm == name; });
        if (!name.empty() && !listed) {
            endpoints.push_back({name, name, cardOfPcmName(name)});
        }
    }
    return endpoints;
}

} // namespace z5::audio::device::alsa
