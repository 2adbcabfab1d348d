#pragma once

namespace z5::audio {

// Level reports of the analyses to the main window, which turns them into the signal-error
// state and the "Lo"/"Hi" indicators.
enum LevelMessage : int {
    kMsgNoPhaseReference = 1034, // (0, 0)
    kMsgLevelLow = 1035,         // (value, dB below the lower limit, <= 0)
    kMsgLevelHigh = 1036,        // (value, dB above the upper limit, >= 0)
    kMsgNoiseProgress = 1037,    // (band centre Hz, repetition)
    kMsgLevelOk = 1038,          // (value, 0)
    kMsgNoiseDone = 1039,        // (0, 0)
    kMsgDigits1 = 1044,          // (digits, 0)
    kMsgDigits2 = 1045,          // (digits, 0)
};

class LevelMessageSink {
public:
    virtual ~LevelMessageSink() = default;
    virtual void post(int message, long wParam, long lParam) = 0;
};

} // namespace z5::audio
