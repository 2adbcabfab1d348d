/*
 * Writes and reads mono impulse responses as WAV with libsndfile. writeImpulseWav encodes into a
 * MemoryFile through the virtual I/O callbacks, closes the handle so that libsndfile finishes the
 * header, and only then hands the bytes to AtomicFile. readImpulseWav opens the file, rejects
 * files without samples and files whose log shows a cut data chunk, reads interleaved blocks
 * keeping each frame's first sample, and fails when the total differs from the header's frame
 * count.
 */
#include "files/ImpulseWav.h"

#include "files/AtomicFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <sndfile.h>
#include <string_view>

namespace z5::files {

namespace {

constexpr sf_count_t kReadBlockFrames = 4096;

// A growing byte buffer libsndfile writes into through its virtual I/O (a WAV header is
// patched at the end, so the writer seeks).
struct MemoryFile {
    std::string bytes;
    sf_count_t position = 0;
};

sf_count_t memoryLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

// SEEK_SET and SEEK_CUR are relative to the start and to the position, and any other `whence` to
// the end; a negative result clamps to 0, and a position past the end is allowed.
sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? file->position
                                                 : static_cast<sf_count_t>(file->bytes.size());
    file->position = std::max<sf_count_t>(0, base + offset);
    return file->position;
}

sf_count_t memoryRead(void* target, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(file->bytes.size());
    // At or past the end, `size - position` is zero or negative and the clamp makes the read
    // return 0; for example, size 10 at position 12 gives -2 and then 0.
    const sf_count_t n = std::clamp<sf_count_t>(size - file->position, 0, count);
    std::memcpy(target, file->bytes.data() + file->position, static_cast<std::size_t>(n));
    file->position += n;
    return n;
}

// The buffer grows to position + count, zero-filling any gap, so writes past the end extend it,
// and the header patched near the start overwrites bytes in place.
sf_count_t memoryWrite(const void* source, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const auto end = static_cast<std::size_t>(file->position + count);
    if (end > file->bytes.size()) {
        file->bytes.resize(end);
    }
    std::memcpy(file->bytes.data() + file->position, source, static_cast<std::size_t>(count));
    file->position += count;
    return count;
}

sf_count_t memoryTell(void* user) {
    return static_cast<MemoryFile*>(user)->position;
}

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

// libsndfile reads a cut file up to its end and notes the header's size against the real one
// in its log ("data : 4000 (should be 2000)").
bool dataChunkCut(SNDFILE* file) {
    // Only the line of the first "data : " note is searched for "should be", so remarks on other
    // chunks do not count.
    std::string log(16384, '\0');
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
    const std::size_t data = log.find("\ndata : ");
    if (data == std::string::npos) {
        return false;
    }
    const std::size_t lineEnd = log.find('\n', data + 1);
    return log.substr(data, lineEnd - data).find("should be") != std::string::npos;
}

std::string failure(const std::string& path, const char* why) {
    return "WAV file " + path + ": " + why;
}

} // namespace

std::string writeImpulseWav(const std::string& path, std::span<const float> samples,
                            int sampleRate) {
    if (sampleRate <= 0) {
        return failure(path, "no sample rate");
    }
    MemoryFile memory;
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    {
        // sf_strerror with a null handle reports why the last open failed.
        SndfileHandle file(sf_open_virtual(&io, SFM_WRITE, &info, &memory));
        if (!file) {
            return failure(path, sf_strerror(nullptr));
        }
        const auto frames = static_cast<sf_count_t>(samples.size());
        // A short write counts as a failure as well.
        if (sf_writef_float(file.get(), samples.data(), frames) != frames) {
            return failure(path, sf_strerror(file.get()));
        }
    } // closing writes the header's sizes
    // Only now, after the handle's scope has closed it, does the buffer hold the complete file
    // with its final sizes.
    AtomicFile out(path);
    if (!out.open() || !out.write(memory.bytes) || !out.commit()) {
        return out.error();
    }
    return {};
}

WavRead readImpulseWav(const std::string& path) {
    SF_INFO info{};
    SndfileHandle file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        return {std::nullopt, failure(path, sf_strerror(nullptr))};
    }
    // An empty data chunk (0 frames) is rejected here like a missing sample rate.
    if (info.channels < 1 || info.samplerate <= 0 || info.frames <= 0) {
        return {std::nullopt, failure(path, "holds no samples")};
    }
    if (dataChunkCut(file.get())) {
        return {std::nullopt, failure(path, "is damaged (it ends before its samples do)")};
    }
    // Float files keep their values; integer PCM reads as full scale 1.0.
    sf_command(file.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    WavSignal signal;
    signal.sampleRate = info.samplerate;
    const auto channels = static_cast<std::size_t>(info.channels);
    // Frames are interleaved, so frame f's first channel sits at f * channels: with two channels
    // the block reads L R L R, and indices 0, 2 and 4 are kept.
    std::vector<float> block(static_cast<std::size_t>(kReadBlockFrames) * channels);
    while (true) {
        const sf_count_t got = sf_readf_float(file.get(), block.data(), kReadBlockFrames);
        if (got <= 0) {
            break;
        }
        for (sf_count_t f = 0; f < got; ++f) {
            signal.samples.push_back(block[static_cast<std::size_t>(f) * channels]);
        }
    }
    // A read error, or a sample count different from the header's, rejects the file even when
    // reading stopped quietly.
    if (sf_error(file.get()) != SF_ERR_NO_ERROR ||
        signal.samples.size() != static_cast<std::size_t>(info.frames)) {
        return {std::nullopt, failure(path, "is damaged (fewer samples than its header says)")};
    }
    return {std::move(signal), {}};
}

} // namespace z5::files
