/*
 * Tests the impulse WAV reader and writer through a fixture that gives each test its own temporary
 * folder. Float samples written at several rates must read back bit for bit. Integer PCM written
 * directly with libsndfile must read from its first channel as full-scale floats. Damaged, foreign
 * and missing files must fail with a message naming the file, and a failed write must leave the
 * existing file as it was. readImpulseWav returns a WavRead whose signal is empty on failure, with
 * the reason in error; writeImpulseWav returns an empty string on success.
 */
#include "files/ImpulseWav.h"

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <sndfile.h>
#include <string>
#include <vector>

namespace {

using z5::files::readImpulseWav;
using z5::files::writeImpulseWav;

// Reads the whole file as raw bytes, for header checks and before/after comparisons.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ImpulseWav : public ::testing::Test {
protected:
    // Builds a path inside the fixture's temporary folder, which is removed together with the
    // fixture.
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    QTemporaryDir dir;
};

TEST_F(ImpulseWav, FloatRoundTripIsBitExactAtItsOwnRate) {
    // Values a measured impulse holds: a peak, its sign, the smallest normal and a subnormal
    // float, and a value beyond full scale (float files keep it).
    const std::vector<float> samples = {0.0f,
                                        0.98765432f,
                                        -0.5f,
                                        std::numeric_limits<float>::min(),
                                        std::numeric_limits<float>::denorm_min(),
                                        1.5f,
                                        -1e-7f};
    // The same file name is used at every rate, so each pass also overwrites the file from the
    // previous pass.
    for (const int rate : {44100, 48000, 96000}) {
        const std::string file = path("impulse.wav");
        ASSERT_EQ(writeImpulseWav(file, samples, rate), "");
        const z5::files::WavRead read = readImpulseWav(file);
        ASSERT_TRUE(read.signal.has_value()) << read.error;
        EXPECT_EQ(read.signal->sampleRate, rate);
        ASSERT_EQ(read.signal->samples.size(), samples.size());
        // Compares the bits, not the float values, so the subnormal must come back unflushed and
        // every other sample must come back unchanged.
        EXPECT_EQ(std::memcmp(read.signal->samples.data(), samples.data(),
                              samples.size() * sizeof(float)),
                  0)
            << rate;
        // A plain RIFF/WAVE file of 32-bit float (format tag 3), one channel.
        const std::string bytes = readBytes(file);
        // 44 bytes is the size of a canonical WAV header; in the RIFF layout the "RIFF" id sits at
        // offset 0 and "WAVE" at offset 8.
        ASSERT_GE(bytes.size(), 44u);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(bytes.substr(8, 4), "WAVE");
    }
}

// What other programs write: 24-bit integer PCM in stereo at 44.1 kHz; the first channel is
// read, integer full scale as 1.0.
TEST_F(ImpulseWav, IntegerPcmOfOtherProgramsReadsInFullScale) {
    const std::string file = path("other.wav");
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr);
    // libsndfile's int frames are 32-bit: a 24-bit sample k is k << 8.
    const std::vector<int> frames = {(4194304 << 8),   7 << 8,     // +0.5, right channel
                                     (-8388608) * 256, 0,          // -1.0
                                     (1 << 8),         -(1 << 8)}; // one step
    // The count is in frames, so 3 frames means 6 ints.
    ASSERT_EQ(sf_writef_int(out, frames.data(), 3), 3);
    sf_close(out);

    const z5::files::WavRead read = readImpulseWav(file);
    ASSERT_TRUE(read.signal.has_value()) << read.error;
    EXPECT_EQ(read.signal->sampleRate, 44100);
    ASSERT_EQ(read.signal->samples.size(), 3u);
    EXPECT_FLOAT_EQ(read.signal->samples[0], 0.5f);
    EXPECT_FLOAT_EQ(read.signal->samples[1], -1.0f);
    EXPECT_FLOAT_EQ(read.signal->samples[2], 1.0f / 8388608.0f);
}

TEST_F(ImpulseWav, DamagedOrForeignFilesGiveAMessageNamingTheFile) {
    ASSERT_EQ(writeImpulseWav(path("whole.wav"), std::vector<float>(1000, 0.25f), 48000), "");
    const std::string whole = readBytes(path("whole.wav"));
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The four damaged inputs are: the file cut 2000 bytes short of its data, only its first 20
    // header bytes, plain text, and an empty file.
    const Case cases[] = {
        {"truncated.wav", whole.substr(0, whole.size() - 2000)},
        {"header-only.wav", whole.substr(0, 20)},
        {"text.wav", "frequency;dB\n1000;0\n"},
        {"empty.wav", ""},
    };
    for (const Case& c : cases) {
        // Every case keeps a .wav name, so the reader cannot tell them apart by extension, and its
        // error must contain that name.
        std::ofstream(path(c.name), std::ios::binary) << c.bytes;
        const z5::files::WavRead read = readImpulseWav(path(c.name));
        EXPECT_FALSE(read.signal.has_value()) << c.name;
        EXPECT_NE(read.error.find(c.name), std::string::npos) << read.error;
    }
    const z5::files::WavRead missing = readImpulseWav(path("missing.wav"));
    EXPECT_FALSE(missing.signal.has_value());
    EXPECT_NE(missing.error.find("missing.wav"), std::string::npos);
}

TEST_F(ImpulseWav, AFailedWriteLeavesTheOldFile) {
    const std::string file = path("kept.wav");
    ASSERT_EQ(writeImpulseWav(file, std::vector<float>{0.1f, 0.2f}, 48000), "");
    const std::string before = readBytes(file);
    // A sample rate of 0 must be rejected without touching the old file.
    EXPECT_NE(writeImpulseWav(file, std::vector<float>{0.3f}, 0), "") << "no sample rate";
    // A missing folder must also fail; kept.wav is then compared with its earlier bytes to cover
    // both failures.
    EXPECT_NE(writeImpulseWav(path("no/such/folder/x.wav"), std::vector<float>{0.3f}, 48000), "");
    EXPECT_EQ(readBytes(file), before);
}

} // namespace
