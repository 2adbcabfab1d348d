/*
 * Test doubles for the mixer, the audio interface and the chart, each exposing public fields that
 * a test sets beforehand or reads afterwards; none of them touches hardware or a screen.
 * RecordingMixer turns every override into one text entry, so a test compares the sequence of
 * calls as strings. FakeAudio answers its getters from fields and counts or keeps what its setters
 * receive. FakeChart keeps real state (texts, visibility, limits, current channel), so a read
 * returns the last write, and appends stateless requests to vectors or counters.
 */
#pragma once

#include "audio/device/Mixer.h"
#include "core/AudioPort.h"
#include "core/ChartPort.h"

#include <array>
#include <string>
#include <vector>

namespace z5::test {

// Records every mixer call as text, e.g. "MMPlayOn(1)".
class RecordingMixer : public audio::device::Mixer {
public:
    // Entries are appended in call order and never removed by the class; a test clears it itself
    // to look at one phase.
    std::vector<std::string> calls;

    void ReloadAllMixerData() override { calls.emplace_back("ReloadAllMixerData"); }
    void WaveOutEinDLL() override { calls.emplace_back("WaveOutEinDLL"); }
    void WaveOutAusDLL() override { calls.emplace_back("WaveOutAusDLL"); }
    void ReloadWin10AllMixerData() override { calls.emplace_back("ReloadWin10AllMixerData"); }
    void SetWin10ActiveMixer(int render, int capture) override {
        // Arguments are joined with a comma and no space, e.g. render 2, capture 0 gives
        // "SetWin10ActiveMixer(2,0)".
        calls.push_back("SetWin10ActiveMixer(" + std::to_string(render) + "," +
                        std::to_string(capture) + ")");
    }
    void WDMMixerEnabled(int enable) override {
        calls.push_back("WDMMixerEnabled(" + std::to_string(enable) + ")");
    }
    // std::to_string promotes the uint8_t to an integer, so device 1 is written as "1", not as a
    // character.
    void MMPlayOn(std::uint8_t device) override {
        calls.push_back("MMPlayOn(" + std::to_string(device) + ")");
    }
};

// An audio interface whose path, buffer and devices a test sets.
class FakeAudio : public core::AudioPort {
public:
    // False by default, so the non-ASIO path is taken unless a test sets it.
    bool asio = false;
    int bufferFrames = 2048;
    int rate = 48000;
    int playbackDevices = 1;
    // Counts each asioInitStart() call, letting a test check how often initialisation began.
    int asioInitStarts = 0;
    int appliedRate = 0;
    int recordDurationMs = 0;
    std::string lost; // why the device went away; empty: it is there

    bool isAsioPath() const override { return asio; }
    int asioBufferFrames() const override { return bufferFrames; }
    void asioInitStart() override { ++asioInitStarts; }
    // Both arguments are dropped and nothing is recorded.
    void setSoundkarte(int, int) override {}
    int sampleRate() const override { return rate; }
    // Only the first argument is kept; `rate` is left alone, so sampleRate() still returns what
    // the test set.
    void applySampleRate(int r, int) override { appliedRate = r; }
    void setRecordDurationMs(int ms) override { recordDurationMs = ms; }
    int playbackDeviceCount() const override { return playbackDevices; }
    std::string deviceLost() const override { return lost; }
};

// A chart that keeps channel visibility and records what was asked of it.
class FakeChart : public core::NoChart {
public:
    // Seven slots, channels 0 to 6; at() throws std::out_of_range for any other channel, which
    // makes a wrong index fail the test.
    std::array<std::string, 7> texts;
    std::string channelText(int channel) const override { return texts.at(channel); }
    std::array<int, 7> textViews{};
    // Text and view are stored per channel, and a later call overwrites both.
    void setChannelText(int channel, const std::string& text, int view) override {
        texts.at(channel) = text;
        textViews.at(channel) = view;
    }
    std::string chartTitle;
    std::string graphText;
    void clearGraphText() override { graphText.clear(); }
    int graphTextView = 0;
    void setGraphText(const std::string& text, int view) override {
        graphText = text;
        graphTextView = view;
    }
    // Three limits, 0 to 2, each replaced whole by setReferenceLimit().
    std::array<std::vector<core::CurvePoint>, 3> limits;
    bool limitsVisible = false;
    std::string title() const override { return chartTitle; }
    int titleView = 0;
    void setTitle(const std::string& text, int view) override {
        chartTitle = text;
        titleView = view;
    }
    std::vector<core::CurvePoint> referenceLimit(int limit) const override {
        return limits.at(limit);
    }
    void setReferenceLimit(int limit, const std::vector<core::CurvePoint>& points) override {
        limits.at(limit) = points;
    }
    bool referenceLimitsVisible() const override { return limitsVisible; }
    void setReferenceLimitsVisible(bool on) override { limitsVisible = on; }
    std::array<bool, 7> visible{};
    // Starts at channel 1, not 0.
    int current = 1;
    std::vector<int> clearedChannels;
    std::vector<int> shownSlots;
    std::vector<std::pair<int, int>> grown;    // channel, slot of each growing-curve update
    std::vector<std::pair<int, int>> smoothed; // channel, item index
    int smoothing = 0;
    int redraws = 0;
    int fullXRanges = 0;
    std::vector<int> standardYRanges; // the modes asked for
    std::string unitText;
    std::string xUnitText;

    void setChannelVisible(int channel, bool on) override { visible.at(channel) = on; }
    bool isChannelVisible(int channel) const override { return visible.at(channel); }
    int currentChannel() const override { return current; }
    void setCurrentChannel(int channel) override { current = channel; }
    // The first two arguments are ignored; only the last unit texts are kept.
    void prepareChannel(int, int, const std::string& unit, const std::string& xUnit) override {
        unitText = unit;
        xUnitText = xUnit;
    }
    void showSlot(int slot) override { shownSlots.push_back(slot); }
    void showGrowingCurve(int channel, int slot) override { grown.emplace_back(channel, slot); }
    void smooth(int channel, int item) override { smoothed.emplace_back(channel, item); }
    int smoothingChoice() const override { return smoothing; }
    void clearChannel(int channel) override { clearedChannels.push_back(channel); }
    void redraw() override { ++redraws; }
    void fullXRange() override { ++fullXRanges; }
    void applyStandardYRange(int mode) override { standardYRanges.push_back(mode); }
};

} // namespace z5::test
