#pragma once

#include "core/CurveRecord.h"
#include "procedures/ProcedureContext.h"

#include <cstdint>
#include <memory>

namespace z5::procedures {

// The external frequency response (mode EXTERN): nothing is played; a tone from an outside
// source is tracked on one input, and every new frequency adds a point in dB re full scale.
// Runs until the tone reaches the upper frequency or the user stops. Main thread.
class ExternalResponse {
public:
    explicit ExternalResponse(ProcedureContext context);

    bool MessenExternFrequenzgang(int channel);
    // `fstop` Hz ends the run; `leftInput`: the tone arrives on input 1.
    bool mess_ExternFrequenzgang(core::PDatentyp data, std::uint32_t fstop, int channel,
                                 bool leftInput);

    // FFT length for a sample rate (Hz).
    static std::uint32_t fftLength(std::uint32_t rate);

private:
    bool userStopped() const;
    std::uint32_t recordingMs(std::uint32_t n) const;
    // The tone's frequency, Hz (0 when the search was stopped).
    float searchTone(bool leftInput, std::uint32_t n, std::uint32_t recordMs);
    // RMS digits of the tone on the chosen input and whether that input showed a gap.
    int measureLevel(bool leftInput, bool& gap);

    ProcedureContext m_context;
    std::unique_ptr<core::TDatentyp> m_spectrum; // scratch of the tone search
    bool m_blink = false;                        // the signal panel's colour of the last step
};

} // namespace z5::procedures
