#pragma once

#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/ProcedureRegistry.h"
#include "core/RunDriver.h"
#include "support/FakeDevices.h"
#include "support/FakeUi.h"

namespace z5::test {

// A fresh session with a run driver wired to fakes: scripted UI, recording chart and mixer,
// an audio interface the test sets up.
struct DriverRig {
    core::Instrument in;
    core::ProcedureRegistry procedures;
    FakeUi ui;
    FakeChart chart;
    FakeAudio audio;
    RecordingMixer mixer;
    RecordingLog log;
    core::RunDriver driver{in, procedures, core::RunDriver::Ports{ui, chart, audio, mixer, log}};
};

} // namespace z5::test
