#include "core/MessageTexts.h"

#include <algorithm>
#include <array>

namespace z5::core {

namespace {
struct NumberedText {
    int number;
    std::string_view text;
};

// Sorted by number.
constexpr std::array kEnglish = std::to_array<NumberedText>({
    {104, "xy Channel"},
    {127, "Check"},
    {129, "Signal low"},
    {130, "Signal high"},
    {140, "Signal error "},
    {141, "Abort, signal low"},
    {142, "Abort, signal high!"},
    {144, "Measurement finished"},
    {146, "Measurement ongoing..."},
    {147, "Abort by users (ESC-key)"},
    {150, "Overwrite data?"},
    {151, "Save the data?"},
    {158, "Connect phones out with the power amp."},
    {159, "Attention: Tweeter & Mid-range driver must be protected with a capacitor in serie! "
          "Power on the mic. phantom power"},
    {160, "d5A select \"AE\""},
    {161, "d5A select \"Z\""},
    {162, "Delete the data"},
    {165, "Overwrite existing data?"},
    {166, "No measurement file: "},
    {167, "JACK period too short. Set the JACK period to 1024..2048 frames (jackd -p 1024; with "
          "PipeWire PIPEWIRE_QUANTUM=1024/48000) and start the server again. Current period= "},
    {168, "fmin value missed. Value set to default 20Hz"},
    {169, "fmax value missed. Value set to default 20kHz"},
    {176, "Wrong input fmin/fmax"},
    {190, "Software not calibrated!"},
});
} // namespace

std::string_view TextTable::englishText(int number) {
    const auto it = std::lower_bound(
        kEnglish.begin(), kEnglish.end(), number,
        [](const NumberedText& entry, int wanted) { return entry.number < wanted; });
    return (it != kEnglish.end() && it->number == number) ? it->text : std::string_view{};
}

std::string TextTable::text(int number) const {
    return translate(std::string(englishText(number)), number);
}

std::string TextTable::translate(const std::string& english, int number) const {
    return m_translator ? m_translator(english, number) : english;
}

std::string TextTable::pick(const std::string& english, const std::string& german) const {
    return m_german ? german : english;
}

std::string TextTable::stoppedByError(const std::string& error) const {
    const std::string what = error.empty() ? pick("unknown error", "unbekannter Fehler") : error;
    return pick("Measurement stopped by an error: " + what,
                "Messung wegen eines Fehlers abgebrochen: " + what);
}

} // namespace z5::core
