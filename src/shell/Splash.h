#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>
#include <memory>

class QSplashScreen;
class QWidget;

namespace z5::shell {

// The splash's size in device-independent pixels.
inline constexpr QSize kSplashSize{438, 316};
// The information line it shows while the program starts.
inline constexpr const char* kSplashWaitText = "Please wait...";

// The splash's picture: black, a band with a response and an impedance curve, the program's
// mark at the top left and a white bottom panel with the caption "z5Analyzer". Drawn here,
// sharp at `devicePixelRatio`.
QPixmap splashPicture(qreal devicePixelRatio = 1.0);

// Creates the start splash (borderless, centred on the primary screen), shows it with the
// information line "Please wait..." and paints it before returning, so it is visible while the
// main window is built. Main thread; not for headless runs (the caller decides).
std::unique_ptr<QSplashScreen> showSplash(const QString& waitText);

// Closes the splash once `mainWindow` is on screen and frees it; does nothing without one.
void closeSplash(std::unique_ptr<QSplashScreen>& splash, QWidget& mainWindow);

} // namespace z5::shell
