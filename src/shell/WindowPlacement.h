#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace z5::core {
struct tinidata;
}

namespace z5::shell {

// Where the main window and the chart window go when the program starts. Both rectangles are
// in the form the settings keep them:
//  - main: top-left of the window's frame (QWidget::move; "main left", "main top") and the
//    size of its client area (QWidget::resize; "main width", "main heigth");
//  - chart: the client area (QWidget::setGeometry; "xy left", "xy top", "xy width",
//    "xy height").
struct WindowRects {
    QRect main;
    QRect chart;
};

struct WindowLayoutInput {
    QRect available; // the primary screen's area free of panels (QScreen::availableGeometry)
    QRect desktop;   // the whole desktop over all screens (QScreen::virtualGeometry)
    WindowRects stored;
    // False at the first start: nothing was ever stored, the values are the settings'
    // defaults (see windowPositionsStored).
    bool positionsStored = true;
    // The main window's smallest client size (its layout's minimumSizeHint); the first-start
    // layout never makes it smaller.
    QSize mainMinimum;
    // What the window manager adds around a client area (title bar, borders). Unknown before
    // a window is shown; a generous guess keeps the frames apart.
    QMargins decoration{4, 36, 4, 4};
};

// The chart's smallest first-start client size where the screen has room for it.
inline constexpr QSize kChartFirstStartMinimum{900, 550};
// The chart does not grow past this at the first start (large screens).
inline constexpr QSize kChartFirstStartLargest{1600, 1000};
// Space between the two frames at the first start, pixels.
inline constexpr int kWindowGap = 8;

// With stored positions: the main window as stored; the chart as stored (width and height at
// least 300 x 200), its top moved to 1 when it is not above the desktop's bottom edge and its
// left to half the desktop width when it is not left of the desktop's right edge (a screen
// that is gone).
// First start: the main window at its stored size (at least `mainMinimum`) on the left, the
// chart beside it filling the rest of the available area up to kChartFirstStartLargest, the
// pair centred; both frames inside the available area and apart. On a narrow screen the main
// window gives way first (down to `mainMinimum`), then the chart (below 900 x 550). Where less
// than the chart window's least width (600 pixels) would fit beside it, the chart fills the
// available area and the main window stays in front of it.
WindowRects placeWindows(const WindowLayoutInput& input);

// The rectangles the settings hold.
WindowRects storedWindowRects(const core::tinidata& ini);

// Whether window positions were stored: false when all eight geometry values (main and chart)
// equal the defaults a missing setting loads as, which is what a first start reads. A user who
// leaves both windows exactly at those defaults gets the first-start layout again, which is
// harmless.
bool windowPositionsStored(const core::tinidata& ini);

} // namespace z5::shell
