#pragma once

namespace z5::audio {

// How the program plays and records: whole-buffer exclusive streams ("WDM": the ALSA streams
// and the bench's) or a callback host that hands over blocks ("ASIO": JACK and the bench's).
enum class DevicePath { Streams, CallbackHost };

} // namespace z5::audio
