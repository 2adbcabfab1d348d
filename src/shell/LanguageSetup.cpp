/*
 * Chooses the interface language at start and later applies it to the main window. The German
 * language file is loaded only on a German system. applyLanguage does nothing until that file has
 * supplied a language list.
 */
#include "shell/LanguageSetup.h"

#include "core/MessageTexts.h"
#include "settings/Language.h"
#include "settings/LanguageWidget.h"
#include "shell/MainWindow.h"

namespace z5::shell {

bool setUpLanguage(settings::Language& language, core::TextTable& texts) {
    const bool german = settings::Language::LngIsGerman();
    if (german) {
        language.LNGTool_Create(QStringLiteral("DE.txt"), false);
    }
    texts.setGerman(german);
    // The translator holds `language` by reference, so that Language object must outlive every
    // translation the text table makes.
    texts.setTranslator([&language](const std::string& english, int number) {
        return language.LNGTool_ChangeTextMessages(english, number);
    });
    return german;
}

void applyLanguage(MainWindow& window, const settings::Language& language) {
    if (!language.hasList()) {
        return;
    }
    settings::LNGTool_ControlChangeTextFromTag101(&window, language);
    window.languageApplied();
}

} // namespace z5::shell
