#pragma once

#include "procedures/MeasurementFiles.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace z5::test {

// File dialogs that give the answers a test lines up, whichever dialog asks; cancelled when
// none is left. Records which dialogs were shown and in which folder.
class ScriptedDialogs : public procedures::FileDialogs {
public:
    std::deque<Choice> answers;
    int opened = 0;
    int saved = 0;
    int micImports = 0;
    std::string lastFolder;
    bool busyWhileShown = false;
    std::function<bool()> busy;

    std::optional<Choice> openFile(const std::string& folder) override {
        ++opened;
        return next(folder);
    }
    std::optional<Choice> saveFile(const std::string& folder, const std::string&) override {
        ++saved;
        return next(folder);
    }
    std::optional<Choice> importMicFile(const std::string& folder) override {
        ++micImports;
        return next(folder);
    }

private:
    std::optional<Choice> next(const std::string& folder) {
        lastFolder = folder;
        busyWhileShown = busy && busy();
        if (answers.empty()) {
            return std::nullopt;
        }
        Choice choice = answers.front();
        answers.pop_front();
        return choice;
    }
};

} // namespace z5::test
