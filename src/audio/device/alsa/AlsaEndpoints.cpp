/*
 * Builds the list of ALSA PCMs for one direction. listAlsaEndpoints walks every sound card and
 * asks each card's control device which of its PCM devices offer that direction. It then adds the
 * PCMs defined in the system and user configuration files, taking their description and direction
 * from the name hints, and finally the extra names not listed yet. cardOfPcmName gives an extra
 * name its control device, so a mixer can still reach it. Nothing is cached: each call reads the
 * cards and files again.
 */
#include "audio/device/alsa/AlsaEndpoints.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <cstdlib>
#include <memory>
#include <utility>

namespace z5::audio::device::alsa {

namespace {

// Direction asked of each PCM device, so only devices that can stream this way are listed.
snd_pcm_stream_t streamOf(DataFlow flow) {
    return flow == DataFlow::Render ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
}

// The devices of one card that offer the direction.
void appendCardDevices(int card, DataFlow flow, std::vector<AlsaEndpoint>& out) {
    // The control device is opened by card number, but the endpoints below use the card id
    // ("hw:CARD=<id>"), so their names do not depend on the order in which cards were numbered.
    const std::string control = "hw:" + std::to_string(card);
    snd_ctl_t* ctl = nullptr;
    // A card whose control device cannot be opened adds nothing and the listing goes on.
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
    // snd_ctl_pcm_next_device starts after -1 and sets -1 after the last device, which ends the
    // loop.
    int device = -1;
    while (snd_ctl_pcm_next_device(ctl, &device) >= 0 && device >= 0) {
        snd_pcm_info_set_device(pcmInfo, static_cast<unsigned>(device));
        // Only subdevice 0 is asked; snd_ctl_pcm_info fails for a device that lacks this
        // direction.
        snd_pcm_info_set_subdevice(pcmInfo, 0);
        snd_pcm_info_set_stream(pcmInfo, streamOf(flow));
        if (snd_ctl_pcm_info(ctl, pcmInfo) < 0) {
            continue; // no such direction on this device
        }
        // For card id "USB" and device 0 this gives the PCM "hw:CARD=USB,DEV=0" and the card
        // "hw:CARD=USB". The list shows "<card name>: <PCM name>".
        out.push_back({"hw:CARD=" + cardId + ",DEV=" + std::to_string(device),
                       cardName + ": " + snd_pcm_info_get_name(pcmInfo), "hw:CARD=" + cardId});
    }
    snd_ctl_close(ctl);
}

// Hint strings come from alsa-lib allocated with malloc, so they are released with free.
struct FreeString {
    void operator()(char* text) const { std::free(text); }
};
using HintText = std::unique_ptr<char, FreeString>;

// A hint without field `id` yields an empty string rather than a null pointer.
std::string hintValue(const void* hint, const char* id) {
    const HintText value(snd_device_name_get_hint(hint, id));
    return value ? std::string(value.get()) : std::string();
}

bool isGeneric(const std::string& name) {
    return name == "default" || name == "sysdefault" || name == "null";
}

// The PCMs the user's own configuration files define (not those every installation has,
// such as the rate converters of the plugin packages).
std::vector<std::string> userDefinedPcms() {
    std::vector<std::string> names;
    // Files are read in this order: /etc/asound.conf, ~/.asoundrc, then
    // $XDG_CONFIG_HOME/alsa/asoundrc, or ~/.config/alsa/asoundrc when XDG_CONFIG_HOME is unset or
    // empty.
    const char* home = std::getenv("HOME");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::vector<std::string> files = {"/etc/asound.conf"};
    if (home != nullptr && *home != '\0') {
        files.push_back(std::string(home) + "/.asoundrc");
        if (xdg == nullptr || *xdg == '\0') {
            files.push_back(std::string(home) + "/.config/alsa/asoundrc");
        }
    }
    if (xdg != nullptr && *xdg != '\0') {
        files.push_back(std::string(xdg) + "/alsa/asoundrc");
    }
    for (const std::string& file : files) {
        snd_input_t* input = nullptr;
        // A missing or unreadable file is skipped.
        if (snd_input_stdio_open(&input, file.c_str(), "r") < 0) {
            continue;
        }
        snd_config_t* top = nullptr;
        // Each file is loaded into a fresh tree, so only the ids under that file's own top-level
        // "pcm" are collected.
        if (snd_config_top(&top) >= 0 && snd_config_load(top, input) >= 0) {
            snd_config_t* pcms = nullptr;
            if (snd_config_search(top, "pcm", &pcms) >= 0) {
                snd_config_iterator_t i = nullptr;
                snd_config_iterator_t next = nullptr;
                snd_config_for_each(i, next, pcms) {
                    const char* id = nullptr;
                    if (snd_config_get_id(snd_config_iterator_entry(i), &id) >= 0 &&
                        id != nullptr) {
                        names.emplace_back(id);
                    }
                }
            }
        }
        // The tree is freed even when loading failed part way.
        if (top != nullptr) {
            snd_config_delete(top);
        }
        snd_input_close(input);
    }
    return names;
}

// The user's own PCMs of the direction, described as their hints describe them (a PCM
// without a hint is listed by its name, for both directions).
void appendConfiguredDevices(DataFlow flow, std::vector<AlsaEndpoint>& out) {
    std::vector<std::string> own = userDefinedPcms();
    own.erase(std::remove_if(own.begin(), own.end(), isGeneric), own.end());
    // Without any user-defined PCMs left, the hints are not queried at all.
    if (own.empty()) {
        return;
    }
    struct Described {
        std::string direction; // empty: both
        std::string description;
    };
    std::vector<std::pair<std::string, Described>> hinted;
    void** hints = nullptr;
    // Card -1 asks for the hints of every card. If the query fails, `hinted` stays empty and each
    // configured PCM is listed by its bare name for both directions.
    if (snd_device_name_hint(-1, "pcm", &hints) >= 0 && hints != nullptr) {
        for (void** hint = hints; *hint != nullptr; ++hint) {
            std::string description = hintValue(*hint, "DESC");
            // Multi-line descriptions are flattened so they fit on one list line.
            std::replace(description.begin(), description.end(), '\n', ' ');
            hinted.push_back({hintValue(*hint, "NAME"), {hintValue(*hint, "IOID"), description}});
        }
        snd_device_name_free_hint(hints);
    }
    const std::string wanted = flow == DataFlow::Render ? "Output" : "Input";
    for (const std::string& name : own) {
        const auto it = std::find_if(hinted.begin(), hinted.end(),
                                     [&](const auto& h) { return h.first == name; });
        const Described described = it != hinted.end() ? it->second : Described{};
        // An empty IOID means both directions; "Input" drops the PCM from the render list and
        // "Output" drops it from the capture list.
        if (!described.direction.empty() && described.direction != wanted) {
            continue;
        }
        // PCM "z5loop" with DESC "Loopback" shows as "Loopback (z5loop)". The card stays empty, so
        // no mixer is opened for it.
        out.push_back(
            {name,
             described.description.empty() ? name : described.description + " (" + name + ")",
             {}});
    }
}

} // namespace

std::string cardOfPcmName(const std::string& pcm) {
    for (const std::string prefix : {"hw:", "plughw:"}) {
        // A bare "hw:" or "plughw:" has no argument and falls through to the empty result.
        if (pcm.rfind(prefix, 0) == 0 && pcm.size() > prefix.size()) {
            // The argument runs to the first comma, or to the end when there is none: "hw:1,0"
            // gives "hw:1" and "plughw:CARD=USB,DEV=0" gives "hw:CARD=USB".
            const std::string argument = pcm.substr(prefix.size(), pcm.find(',') - prefix.size());
            return "hw:" + argument;
        }
    }
    return {};
}

std::vector<AlsaEndpoint> listAlsaEndpoints(DataFlow flow, const std::vector<std::string>& extra) {
    std::vector<AlsaEndpoint> endpoints;
    int card = -1;
    // snd_card_next steps from -1 through the card numbers and sets -1 after the last card.
    while (snd_card_next(&card) >= 0 && card >= 0) {
        appendCardDevices(card, flow, endpoints);
    }
    appendConfiguredDevices(flow, endpoints);
    for (const std::string& name : extra) {
        const bool listed = std::any_of(endpoints.begin(), endpoints.end(),
                                        [&](const AlsaEndpoint& e) { return e.pcm == name; });
        // Empty names and names equal to a listed PCM string are not added a second time.
        if (!name.empty() && !listed) {
            endpoints.push_back({name, name, cardOfPcmName(name)});
        }
    }
    return endpoints;
}

} // namespace z5::audio::device::alsa
