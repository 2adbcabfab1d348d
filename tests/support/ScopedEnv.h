#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <map>
#include <string>

namespace z5::test {

// Sets or unsets environment variables for one test and puts them back afterwards.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        for (const auto& [name, old] : m_saved) {
            if (old.isNull()) {
                qunsetenv(name.c_str());
            } else {
                qputenv(name.c_str(), old);
            }
        }
    }

    // An empty value unsets the variable.
    void set(const std::string& name, const std::string& value) {
        if (m_saved.find(name) == m_saved.end()) {
            m_saved[name] =
                qEnvironmentVariableIsSet(name.c_str()) ? qgetenv(name.c_str()) : QByteArray();
        }
        if (value.empty()) {
            qunsetenv(name.c_str());
        } else {
            qputenv(name.c_str(), QByteArray::fromStdString(value));
        }
    }

    // The message language as a user would set it: LANG only.
    void setUserLanguage(const std::string& lang) {
        set("LC_ALL", "");
        set("LC_MESSAGES", "");
        set("LANG", lang);
    }

private:
    std::map<std::string, QByteArray> m_saved;
};

} // namespace z5::test
