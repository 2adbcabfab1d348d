// tessaroz5A: the z5Analyzer program.
//   --headless   run without a window (Qt offscreen platform), e.g. for remote control

#include "audio/device/Mixer.h"
#include "core/AudioPort.h"
#include "core/ChartPort.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/ProcedureRegistry.h"
#include "shell/MainWindow.h"

#include <QApplication>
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

    auto instrument = std::make_unique<z5::core::Instrument>();
    z5::core::ProcedureRegistry procedures;
    z5::core::NoChart chart;
    z5::core::NoAudioInterface audio;
    z5::audio::device::NullMixer mixer;
    z5::core::DiscardLog log;

    z5::shell::MainWindow window({*instrument, procedures, chart, audio, mixer, log});
    if (!headless) {
        window.show();
    }
    return QApplication::exec();
}
