#pragma once

#include "procedures/Calibration.h"
#include "procedures/ProcedureContext.h"

#include <functional>
#include <string>

namespace z5::procedures {

// How the adapter box and its sockets are to be set up for a calibration step. On a real
// bench the user does it when told; on the virtual bench the program does it.
enum class CalibrationSetup {
    Open,         // nothing on the sockets, "Z" selected
    TestResistor, // the test resistor between "In" and "GND"
    Finished,     // the user's own set-up again
};

// The "Calibrate" action: the calibration's steps one after the other with a plain message
// before each (what to connect), from the reference level to the acoustic correction. The
// system counts as calibrated only when every step succeeded. Main thread.
class CalibrationWalk {
public:
    CalibrationWalk(ProcedureContext context, Calibration& calibration,
                    std::function<void(CalibrationSetup)> arrange = {});

    // True when the calibration completed.
    bool run();
    // The voltmeter of the volts-per-digit step; without one the step is left out and the
    // volts per digit stay as they are (the virtual bench reads its own output).
    void setVoltmeter(Calibration::Voltmeter voltmeter) { m_voltmeter = std::move(voltmeter); }

private:
    bool steps();
    bool prompt(const std::string& text);
    bool levels();
    void arrange(CalibrationSetup setup);

    ProcedureContext m_context;
    Calibration& m_calibration;
    std::function<void(CalibrationSetup)> m_arrange;
    Calibration::Voltmeter m_voltmeter;
    bool m_measured = false; // a step has measured: the old calibration no longer holds
};

} // namespace z5::procedures
