#pragma once

#include "audio/device/ExclusiveStreams.h"

#include <string>
#include <vector>

namespace z5::audio::device::alsa {

// One ALSA PCM a stream can be opened on.
struct AlsaEndpoint {
    std::string pcm;  // the name snd_pcm_open takes: "hw:CARD=USB,DEV=0", "z5loop", ...
    std::string name; // what the device lists show: "card name: device name"
    std::string card; // the card's control device ("hw:CARD=USB"); empty for a PCM of the
                      // configuration that is not one card's device
};

// The PCMs of one direction, in this order: every card's devices as `hw:` (exclusive, no
// conversion by ALSA), then the described PCMs of the user's own configuration
// (/etc/asound.conf, ~/.asoundrc, $XDG_CONFIG_HOME/alsa/asoundrc: for example a `type jack`
// or `type plug` device with a `hint.description`; "default" and "sysdefault" are left out),
// then the `extra` names not listed yet (a device a user named on the command line). Cards
// that cannot be read are skipped.
std::vector<AlsaEndpoint> listAlsaEndpoints(DataFlow flow,
                                            const std::vector<std::string>& extra = {});

// The card control device a PCM name addresses ("hw:1,0" -> "hw:1", "plughw:CARD=USB,DEV=0"
// -> "hw:CARD=USB"); empty for names that are not one card's device.
std::string cardOfPcmName(const std::string& pcm);

} // namespace z5::audio::device::alsa
