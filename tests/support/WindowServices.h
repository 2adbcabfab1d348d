#pragma once

#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/ProcedureRegistry.h"
#include "shell/MainWindow.h"
#include "shell/RunControls.h"
#include "support/FakeDevices.h"

namespace z5::test {

// A fresh session and the fakes a main window and its run controls need besides it.
struct WindowServices {
    core::Instrument instrument;
    core::ProcedureRegistry procedures;
    FakeChart chart;
    FakeAudio audio;
    RecordingMixer mixer;
    core::DiscardLog log;

    shell::MainWindow::Services services() { return {instrument, chart, audio}; }
    shell::RunControls::Services runServices() {
        return {instrument, procedures, chart, audio, mixer, log};
    }
};

} // namespace z5::test
