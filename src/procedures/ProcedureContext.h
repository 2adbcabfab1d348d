#pragma once

namespace z5::core {
class ChartPort;
class Instrument;
class LogSink;
class UiPort;
} // namespace z5::core

namespace z5::procedures {

class AudioChain;

// What a measurement procedure works with: the session, the user, the chart, the log and the
// signal chain. All stay owned by the program.
struct ProcedureContext {
    core::Instrument& instrument;
    core::UiPort& ui;
    core::ChartPort& chart;
    core::LogSink& log;
    AudioChain& audio;
};

} // namespace z5::procedures
