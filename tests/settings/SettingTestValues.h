#pragma once

#include "core/Instrument.h"
#include "settings/Regis.h"
#include "settings/Registry32.h"
#include "settings/SettingsTable.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace z5::settings::test {

// "section / name" of an entry, as failure messages show it.
std::string settingId(const SettingEntry& entry);

// A value of the entry's kind that differs from its default and survives the entry's load
// corrections, so that a session loaded with it tells a loaded default from an untouched field.
SettingValue testValue(const SettingEntry& entry);

// A settings file of its own and the program's context (version, folders, the language loader
// and message box recorded) for loading and saving a session.
class SessionStoreFixture : public ::testing::Test {
protected:
    RegisContext context() {
        RegisContext c;
        c.programVersion = QStringLiteral("2.0.0");
        c.executableFolder = QStringLiteral("/opt/z5/bin");
        c.documentsFolder = QStringLiteral("/home/user/Documents");
        c.loadLanguage = [this](int language) {
            languages.push_back(language);
            return std::uintptr_t{0};
        };
        c.showMessage = [this](const std::string& text) { shown.push_back(text); };
        return c;
    }
    void load(core::Instrument& in) {
        Registry32 registry(path);
        openreg(registry, in, context());
    }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("z5.ini"));
    std::vector<std::string> shown;
    std::vector<int> languages;
};

} // namespace z5::settings::test
