#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace z5::files {

// Impulse responses exchanged as WAV files, the way measurement and room-acoustics programs
// exchange them: written mono, 32-bit IEEE float, at the response's own sample rate; read from
// any WAV libsndfile reads (float or integer PCM, 16/24/32 bit, any rate), the first channel
// taken. Samples are in full scale: 1.0 is the largest value a PCM file holds.
struct WavSignal {
    std::vector<float> samples;
    int sampleRate = 0; // Hz
};

// Writes the file whole or not at all (an old file stays as it was after an error). Empty on
// success, else what went wrong, naming the file.
std::string writeImpulseWav(const std::string& path, std::span<const float> samples,
                            int sampleRate);

struct WavRead {
    std::optional<WavSignal> signal; // none when the file cannot be read
    std::string error;               // why not, naming the file
};
WavRead readImpulseWav(const std::string& path);

} // namespace z5::files
