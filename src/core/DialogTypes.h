#pragma once

// The values a message box and the information line take: plain records the audio layer's
// setup handlers and the measurement core share.
namespace z5::core {

// Kind of a message box, also the level of a log entry.
enum class MsgDlgType { Warning = 0, Error = 1, Information = 2, Confirmation = 3, Custom = 4 };

// Buttons of a message box; a set is their bitwise or, the answer is one of them.
enum DlgButton : unsigned {
    kButtonYes = 1u << 0,
    kButtonNo = 1u << 1,
    kButtonOk = 1u << 2,
    kButtonCancel = 1u << 3,
    kButtonAbort = 1u << 4,
    kButtonRetry = 1u << 5,
};
using DlgButtons = unsigned;

// Colour of the information line (the `zeigecode` of ShowInfoString).
enum class InfoColour { Black = 0, Red = 1, Yellow = 2 };

} // namespace z5::core
