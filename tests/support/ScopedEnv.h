#pragma once

#include <cstdlib>
#include <map>
#include <optional>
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
            if (old) {
                ::setenv(name.c_str(), old->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

    // An empty value unsets the variable.
    void set(const std::string& name, const std::string& value) {
        if (m_saved.find(name) == m_saved.end()) {
            const char* old = std::getenv(name.c_str());
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value.empty()) {
            ::unsetenv(name.c_str());
        } else {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }

    // The message language as a user would set it: LANG only.
    void setUserLanguage(const std::string& lang) {
        set("LC_ALL", "");
        set("LC_MESSAGES", "");
        set("LANG", lang);
    }

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

} // namespace z5::test
