// tessaroz5A: the z5Analyzer program.
//   --headless   run without a window (Qt offscreen platform), e.g. for remote control

#include "audio/device/Mixer.h"
#include "core/AudioPort.h"
#include "core/ChartPort.h"
#include "core/Instrument.h"
#include "core/ProcedureRegistry.h"
#include "settings/Language.h"
#include "settings/LogFile.h"
#include "shell/LanguageSetup.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        headless = headless || std::strcmp(argv[i], "--headless") == 0;
    }
    if (headless) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("z5Analyzer"));
    QApplication::setOrganizationName(QStringLiteral("tessaro-engineering"));

    // A plain message box before the main window exists; headless, standard error.
    const auto showPlainMessage = [headless](const std::string& text) {
        if (headless) {
            std::fprintf(stderr, "[z5Analyzer] %s\n", text.c_str());
        } else {
            QMessageBox::information(nullptr, QStringLiteral("z5Analyzer"),
                                     QString::fromStdString(text));
        }
    };

    auto instrument = std::make_unique<z5::core::Instrument>();
    z5::settings::Language language(showPlainMessage);
    z5::shell::setUpLanguage(language, instrument->texts);
    constexpr int kDefaultModuleLanguage = 0; // setting "lng" until the settings store loads it
    language.Set_Lng(kDefaultModuleLanguage);

    z5::settings::LogFile log(showPlainMessage);
    log.initlogfile(
        QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("mensoDAT.log")), false);

    z5::core::ProcedureRegistry procedures;
    z5::core::NoChart chart;
    z5::core::NoAudioInterface audio;
    z5::audio::device::NullMixer mixer;

    z5::shell::MainWindow window({*instrument, procedures, chart, audio, mixer, log}, headless);
    z5::shell::applyLanguage(window, language);
    if (!headless) {
        window.show();
    }
    return QApplication::exec();
}
