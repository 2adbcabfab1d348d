#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace z5::core {

// The information line's text when there is nothing to report.
inline constexpr std::string_view kDefaultStatusText =
    "z5Analyzer - audio and loudspeaker measurement";

// Numbered user-visible texts. Every message is looked up by its number; the language tool
// (a translator) may replace the English text. Texts without a number come as English/German
// pairs.
class TextTable {
public:
    // (English text, number) -> text to show.
    using Translator = std::function<std::string(const std::string& english, int number)>;

    void setTranslator(Translator translator) { m_translator = std::move(translator); }
    // Whether pairs show their German text.
    void setGerman(bool german) { m_german = german; }
    bool isGerman() const { return m_german; }

    // The text of a number with its built-in English default.
    std::string text(int number) const;
    // The text of a number whose call site has its own English wording. Number 0: a text the
    // language file does not number, in German from the program's own pairs.
    std::string translate(const std::string& english, int number) const;
    // One of a built-in pair of texts.
    std::string pick(const std::string& english, const std::string& german) const;
    // "Measurement stopped by an error: " and the error's text (an empty one is "unknown").
    std::string stoppedByError(const std::string& error) const;

    // The built-in English text of a number; empty when the number has none.
    static std::string_view englishText(int number);
    // The numbers with a built-in English text, and the unnumbered texts with a German pair.
    static std::vector<int> numbers();
    static std::vector<std::string_view> unnumberedTexts();
    // The German of an unnumbered text; none when it has no pair.
    static std::optional<std::string_view> unnumberedGerman(std::string_view english);

private:
    Translator m_translator;
    bool m_german = false;
};

} // namespace z5::core
