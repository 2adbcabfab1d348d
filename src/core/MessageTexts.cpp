/*
 * Looks up the program's user-visible texts. Numbered messages come from a built-in English table,
 * found by binary search, and go with their number to an optional translator. Unnumbered texts are
 * searched linearly, first in a table of English/German pairs and then in the caption pairs, and
 * show in German only when the table is set to German. A German lookup that fails retries with the
 * text's first run of digits replaced by "#", so a pair can carry a number; a text found in
 * neither table stays English.
 */
#include "core/MessageTexts.h"

#include "core/CaptionTexts.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace z5::core {

namespace {
// An entry of the built-in English table; its views point at string literals, so they stay valid
// for the whole program.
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

// Texts without a number in the language file, with their German. A text missing here shows
// in English, never as the language file's placeholder for an unknown number.
constexpr std::array kUnnumbered = std::to_array<TextPair>({
    {"Calibrating NOISE Pegel, please wait...", "Rauschpegel wird kalibriert, bitte warten..."},
    {"Calibration failed: Check cables and audio interface I/O level",
     "Kalibrierung fehlgeschlagen: Kabel und Ein-/Ausgangspegel des Audio-Interfaces prüfen"},
    {"Calibration cancelled. The previous calibration stays.",
     "Kalibrierung abgebrochen. Die bisherige Kalibrierung bleibt."},
    {"Can not find 10R test resistor! Check cable.",
     "10-Ohm-Testwiderstand nicht gefunden! Kabel prüfen."},
    {"Can not write NOISE correction file:",
     "Rausch-Korrekturdatei kann nicht geschrieben werden:"},
    {"Driver resonant frequency peak far away from 20Hz (50-60Hz)?",
     "Resonanzspitze des Treibers weit von 20 Hz entfernt (50-60 Hz)?"},
    {"Enter the test mass and Sd for Mms, Cms and Vas.",
     "Testmasse und Sd für Mms, Cms und Vas eingeben."},
    {"Error impedance measurement", "Fehler bei der Impedanzmessung"},
    {"Free-air measuring of the driver WITH additional weight",
     "Messung des Treibers in freier Luft MIT Zusatzmasse"},
    {"Free-air measuring of the driver without an additional weight",
     "Messung des Treibers in freier Luft ohne Zusatzmasse"},
    {"Input DC resistor Re wrong", "Eingabe Gleichstromwiderstand Re falsch"},
    {"Input Sd / diameter wrong", "Eingabe Sd / Durchmesser falsch"},
    {"Input mass wrong", "Eingabe Masse falsch"},
    {"Is the resonant frequency in the expected range: ",
     "Liegt die Resonanzfrequenz im erwarteten Bereich: "},
    {"Measuring of the driver in the closed box", "Messung des Treibers im geschlossenen Gehäuse"},
    {"Noise signal error. Repeat measurement?", "Fehler im Rauschsignal. Messung wiederholen?"},
    {"Resonant frequency without weight too low (<15Hz): ",
     "Resonanzfrequenz ohne Zusatzmasse zu tief (<15 Hz): "},
    {"Signal error", "Signalfehler"},
    {"Signal error audio interface input 2/R. Check the cable between the audio interface and "
     "d5A!",
     "Signalfehler am Eingang 2/R des Audio-Interfaces. Kabel zwischen Audio-Interface und d5A "
     "prüfen!"},
    {"Signal out of range! Check audio interface I/O level and cable connection",
     "Signal außerhalb des Bereichs! Ein-/Ausgangspegel des Audio-Interfaces und Kabel prüfen"},
    {"System calibration finished.", "Systemkalibrierung abgeschlossen."},
    {"TS data copied to clipboard", "TS-Daten in die Zwischenablage kopiert"},
    {"The calibration clears all measurements. Continue?",
     "Die Kalibrierung löscht alle Messungen. Fortfahren?"},
    {"The field keeps", "Das Feld fasst"},
    {"d5A: Select mode Z. Disconnect the resistor",
     "d5A: Betriebsart Z wählen. Widerstand abklemmen"},
    {"d5A: Select mode \"Z\" and disconnect the resistor.",
     "d5A: Betriebsart \"Z\" wählen und den Widerstand abklemmen."},
    {"decimals", "Nachkommastellen"},
    {"Ready", "Fertig"},
    {"Init. program, please wait...", "Programm wird gestartet, bitte warten..."},
    {"Remote access ok", "Fernzugriff in Ordnung"},
    {"Wait for signal...", "Warte auf Signal..."},
    {"Ready. Click \">\" ", "Fertig. \">\" klicken "},
    {"T-S calculation: ", "T-S-Berechnung: "},
    {"No audio interface found!", "Kein Audio-Interface gefunden!"},
    {"d5A front: Remove cable from In, Out and Gnd. Select \"Z\". Then press OK.",
     "d5A Front: Kabel von In, Out und Gnd abziehen. \"Z\" wählen. Dann OK drücken."},
    {"d5A: Select \"Z\" and connect the test resistor with \"In\" and \"GND\", Test "
     "R(Ohm)=#. Then press OK.",
     "d5A: \"Z\" wählen und den Testwiderstand an \"In\" und \"GND\" anschließen, Test "
     "R(Ohm)=#. Dann OK drücken."},
    {"d5A front: Remove cable from In, Out and Gnd. The noise calibration follows. Then press OK.",
     "d5A Front: Kabel von In, Out und Gnd abziehen. Die Rauschkalibrierung folgt. Dann OK "
     "drücken."},
    {"The file is from an older program version.",
     "Die Datei stammt von einer älteren Programmversion."},
    {"The file is from a newer program version.",
     "Die Datei stammt von einer neueren Programmversion."},
    {"The file is damaged at line #.", "Die Datei ist in Zeile # beschädigt."},
    {"The file is no measurement file or cannot be read.",
     "Die Datei ist keine Messdatei oder kann nicht gelesen werden."},
    {"measurement ongoing, please wait...", "Messung läuft, bitte warten..."},
});

// Binary search, so the table must stay sorted by number for lower_bound to find every entry. A
// number with no entry yields an empty view, never a neighbour: 145 lands on the entry 146, whose
// number differs, so the result is empty.
std::string_view TextTable::englishText(int number) {
    const auto it = std::lower_bound(
        kEnglish.begin(), kEnglish.end(), number,
        [](const NumberedText& entry, int wanted) { return entry.number < wanted; });
    return (it != kEnglish.end() && it->number == number) ? it->text : std::string_view{};
}

std::string TextTable::text(int number) const {
    // The number goes on to translate, so a positive number reaches the translator; for a number
    // without a built-in text the translator receives an empty English string.
    return translate(std::string(englishText(number)), number);
}

namespace {

// The German of an unnumbered text, with a number in it standing for "#" in the pair.
std::string germanOf(const std::string& english) {
    // A whole-text match wins; only texts without a pair of their own go on to the digit
    // substitution below.
    if (const auto german = TextTable::unnumberedGerman(english)) {
        return std::string(*german);
    }
    // Only the first run of digits is taken as the number; later digits stay part of the pattern.
    const auto first = english.find_first_of("0123456789");
    if (first == std::string::npos) {
        return english;
    }
    const auto end = english.find_first_not_of("0123456789", first);
    // When the digits close the text, end is npos, end - first exceeds the length and substr takes
    // the rest.
    const std::string digits = english.substr(first, end - first);
    std::string pattern = english;
    pattern.replace(first, digits.size(), "#");
    const auto german = TextTable::unnumberedGerman(pattern);
    // No pair for the pattern either: the English text is shown as it is, digits included.
    if (!german) {
        return english;
    }
    std::string text(*german);
    // Every "#" in the German text receives the digits, not only the first.
    for (auto at = text.find('#'); at != std::string::npos; at = text.find('#', at + 1)) {
        text.replace(at, 1, digits);
        // Moves at onto the last inserted digit, so the next search starts after the digits; for
        // "12", at advances by 1.
        at += digits.size() - 1;
    }
    return text;
}

} // namespace

// Zero or below selects the built-in pairs and the German switch. A positive number ignores that
// switch and goes only to the translator, falling back to the caller's English when no translator
// is set.
std::string TextTable::translate(const std::string& english, int number) const {
    if (number <= 0) {
        return m_german ? germanOf(english) : english;
    }
    return m_translator ? m_translator(english, number) : english;
}

// kUnnumbered is searched before the caption pairs, so a text in both takes its German from
// kUnnumbered; matching is exact, case and spaces included.
std::optional<std::string_view> TextTable::unnumberedGerman(std::string_view english) {
    for (const std::span<const TextPair> table :
         {std::span<const TextPair>(kUnnumbered), captionPairs()}) {
        const auto it = std::find_if(table.begin(), table.end(),
                                     [&](const TextPair& pair) { return pair.first == english; });
        if (it != table.end()) {
            return it->second;
        }
    }
    return std::nullopt;
}

// The English side of kUnnumbered and then of the caption pairs, in table order; a text in both
// tables appears twice.
std::vector<std::string_view> TextTable::unnumberedTexts() {
    std::vector<std::string_view> texts;
    for (const auto& pair : kUnnumbered) {
        texts.push_back(pair.first);
    }
    for (const TextPair& pair : captionPairs()) {
        texts.push_back(pair.first);
    }
    return texts;
}

// In table order, which is ascending.
std::vector<int> TextTable::numbers() {
    std::vector<int> numbers;
    for (const NumberedText& entry : kEnglish) {
        numbers.push_back(entry.number);
    }
    return numbers;
}

// Chooses by the German switch alone; the translator plays no part.
std::string TextTable::pick(const std::string& english, const std::string& german) const {
    return m_german ? german : english;
}

std::string TextTable::stoppedByError(const std::string& error) const {
    // An empty error becomes "unknown error" in the current language before it goes into the
    // sentence.
    const std::string what = error.empty() ? pick("unknown error", "unbekannter Fehler") : error;
    return pick("Measurement stopped by an error: " + what,
                "Messung wegen eines Fehlers abgebrochen: " + what);
}

} // namespace z5::core
