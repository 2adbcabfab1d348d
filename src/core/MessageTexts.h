#pragma once

#include <map>
#include <string>
#include <string_view>

namespace z5::core {

// The information line's text when there is nothing to report.
inline constexpr std::string_view kDefaultStatusText =
    "z5Analyzer - audio and loudspeaker measurement";

// Numbered user-visible texts. Every message is looked up by number; a translation loaded
// for the user's language replaces the English default.
class TextTable {
public:
    // The translation when one is set, else the English default, else empty.
    std::string text(int number) const;
    void setTranslation(int number, std::string text);
    void clearTranslations();

    // The built-in English text of a number; empty when the number has none.
    static std::string_view englishText(int number);

private:
    std::map<int, std::string> m_translations;
};

} // namespace z5::core
