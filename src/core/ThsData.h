#pragma once

namespace z5::core {

// The Thiele-Small parameters of the last evaluation (`thsdata`), in the units the program
// shows and stores them in. 0 means "not determined".
struct THSTyp {
    float fms = 0;  // Hz, free-air resonance
    float Qms = 0;  // mechanical Q
    float Qes = 0;  // electrical Q
    float Qts = 0;  // total Q
    float Vas = 0;  // dm³, equivalent air volume
    float Re = 0;   // Ohm, voice-coil DC resistance
    float Res = 0;  // kg/s, electrical damping as a mechanical resistance, w Mms / Qes
    float Le = 0;   // mH, voice-coil inductance
    float Cms = 0;  // mm/N, compliance
    float Mms = 0;  // g, moving mass
    float Rms = 0;  // kg/s, mechanical resistance
    float Xmax = 0; // not measured
    float SD = 0;   // cm², effective cone area
    float SPL = 0;  // dB, 1 W / 1 m
    float Nref = 0; // %, reference efficiency
    float BL = 0;   // T m, force factor
    float EBP = 0;  // Hz, efficiency bandwidth product
    float fmc = 0;  // Hz, resonance in the closed box
    float qec = 0;  // electrical Q in the box
    float qmc = 0;  // mechanical Q in the box
    float volc = 0; // dm³, the box volume used
};

} // namespace z5::core
