#pragma once

#include "audio/EngineRun.h"

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace z5::test {

// The program's side of the play/record engine in tests: messages and mixer switches are
// recorded, numbered texts come from `texts` (else English), and waits sleep only for a real
// device (`sleeps`), so a bench run does not wait for the clock.
class FakeEngineHost final : public audio::EngineHost {
public:
    explicit FakeEngineHost(bool sleeps = false) : m_sleeps(sleeps) {}

    void message(core::MsgDlgType, const std::string& text) override { messages.push_back(text); }
    std::string text(const std::string& english, int number) const override {
        const auto it = texts.find(number);
        return it == texts.end() ? english : it->second;
    }
    void sleepMs(int ms) override {
        if (m_sleeps) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
    }
    void waveOutOn() override { ++waveOutOnCount; }
    void mixersAll(bool play, bool record) override {
        mixerSwitches.push_back(std::to_string(play) + std::to_string(record));
    }

    std::vector<std::string> messages;
    std::map<int, std::string> texts;
    int waveOutOnCount = 0;
    std::vector<std::string> mixerSwitches; // "10": play on, record off

private:
    bool m_sleeps;
};

} // namespace z5::test
