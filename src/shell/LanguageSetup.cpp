#include "shell/LanguageSetup.h"

#include "core/MessageTexts.h"
#include "settings/Language.h"

namespace z5::shell {

bool setUpLanguage(settings::Language& language, core::TextTable& texts) {
    const bool german = settings::Language::LngIsGerman();
    if (german) {
        language.LNGTool_Create(QStringLiteral("DE.txt"), false);
    }
    texts.setGerman(german);
    texts.setTranslator([&language](const std::string& english, int number) {
        return language.LNGTool_ChangeTextMessages(english, number);
    });
    return german;
}

} // namespace z5::shell
