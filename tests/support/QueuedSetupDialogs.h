#pragma once

#include "audio/AudioSetupHandlers.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace z5::test {

// The setup dialog's questions answered from a queue (Yes when it is empty), what it shows
// and stores recorded.
struct QueuedSetupDialogs final : audio::SetupDialogs {
    core::DlgButton ask(core::MsgDlgType, int number, const std::string& text,
                        core::DlgButtons) override {
        asked.push_back(number);
        questions.push_back(text);
        if (answers.empty()) {
            return core::kButtonYes;
        }
        const auto answer = static_cast<core::DlgButton>(answers.front());
        answers.pop_front();
        return answer;
    }
    void show(core::MsgDlgType, int number, const std::string& text) override {
        shown.emplace_back(number, text);
    }
    void busyWait(int) override {}
    void storeSetup() override { ++stored; }

    std::deque<unsigned> answers;
    std::vector<int> asked;
    std::vector<std::string> questions;
    std::vector<std::pair<int, std::string>> shown;
    int stored = 0;
};

} // namespace z5::test
