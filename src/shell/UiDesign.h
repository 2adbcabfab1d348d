#pragma once

class QApplication;

namespace z5::shell {

// The style the settings choose (`iUIDesign`), applied once at the start: 0 "Dark", 1 "Light"
// (the desktop's own look), 2 "Gray". Any other value keeps the desktop's look.
void applyUiDesign(QApplication& app, int design);

} // namespace z5::shell
