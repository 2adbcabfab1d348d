/*
 * Checks shell::placeWindows, which turns a WindowLayoutInput (available area, whole desktop,
 * stored rectangles, whether they count as stored, the main window's least size and the frame
 * margins) into a main rectangle of frame top-left plus client size and a chart rectangle of
 * client area. mainFrame and chartFrame turn both into on-screen frames with kFrame so they can be
 * compared with the screen. On a first start the pair is laid side by side and centred; with
 * stored positions the main rectangle is kept and the chart is pulled back onto the desktop.
 * windowPositionsStored decides which case applies.
 */
#include "shell/WindowPlacement.h"

#include "core/IniData.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace z5;

namespace {

// The frame the window manager draws around a client area, as the placement assumes it.
const QMargins kFrame{4, 36, 4, 4};
// A main window whose layout needs this much.
const QSize kMainMinimum{420, 440};

// The frame of each window on screen: the main rectangle holds the frame's top-left and the
// client size, the chart's is the client area.
QRect mainFrame(const shell::WindowRects& placed) {
    // With kFrame a 460 x 475 client gives a 468 x 515 frame at the same top-left.
    return QRect(placed.main.topLeft(),
                 placed.main.size().grownBy(kFrame)); // left+right, top+bottom added
}
QRect chartFrame(const shell::WindowRects& placed) {
    // The chart's client rectangle grows outward: client at 480,36 becomes a frame at 476,0.
    return placed.chart.marginsAdded(kFrame);
}

// Formats a rectangle as x,y wxh for failure messages.
std::string text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

shell::WindowLayoutInput firstStart(const QRect& available, const QRect& desktop) {
    // Default-constructed tinidata supplies the stored rectangles, so positionsStored is false and
    // placeWindows takes its first-start path.
    const core::tinidata defaults;
    shell::WindowLayoutInput input;
    input.available = available;
    input.desktop = desktop;
    input.stored = shell::storedWindowRects(defaults);
    input.positionsStored = shell::windowPositionsStored(defaults);
    input.mainMinimum = kMainMinimum;
    input.decoration = kFrame;
    return input;
}

} // namespace

TEST(WindowPlacement, FirstStartPutsBothWindowsSideBySideOnTheScreen) {
    // A main window so wide that the chart beside it gets less than 900 pixels, but still its
    // least width of 600.
    const QSize wideMain{1250, 525};
    struct Screen {
        const char* name;
        QRect available; // the screen less a 40-pixel panel
        QRect desktop;
        QSize mainMinimum;
        // At the 420-pixel minimum the pair needs 428 + 8 + 908 = 1344 pixels: that fits 1366 but
        // not 1280.
        bool roomForFullChart; // 900 x 550 beside a main window at its minimum
    };
    const std::vector<Screen> screens = {
        {"1920x1080", {0, 0, 1920, 1040}, {0, 0, 1920, 1080}, kMainMinimum, true},
        {"1366x768", {0, 0, 1366, 728}, {0, 0, 1366, 768}, kMainMinimum, true},
        {"1280x800", {0, 0, 1280, 760}, {0, 0, 1280, 800}, kMainMinimum, false},
        {"3840x2160", {0, 0, 3840, 2120}, {0, 0, 3840, 2160}, kMainMinimum, true},
        {"second screen right of the first",
         {1920, 0, 1920, 1040},
         {0, 0, 3840, 1080},
         kMainMinimum,
         true},
        {"panel on the left", {64, 0, 1856, 1080}, {0, 0, 1920, 1080}, kMainMinimum, true},
        {"1920x1080, wide main window", {0, 0, 1920, 1040}, {0, 0, 1920, 1080}, wideMain, false},
        {"3840x2160, wide main window", {0, 0, 3840, 2120}, {0, 0, 3840, 2160}, wideMain, true},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        shell::WindowLayoutInput input = firstStart(screen.available, screen.desktop);
        input.mainMinimum = screen.mainMinimum;
        // Every case here must take the first-start path.
        ASSERT_FALSE(input.positionsStored);
        const shell::WindowRects placed = shell::placeWindows(input);
        const QRect main = mainFrame(placed);
        const QRect chart = chartFrame(placed);

        // Both frames must lie fully on the available area, apart, with the main window on the
        // left.
        EXPECT_TRUE(screen.available.contains(main)) << text(main);
        EXPECT_TRUE(screen.available.contains(chart)) << text(chart);
        EXPECT_FALSE(main.intersects(chart)) << text(main) << " / " << text(chart);
        EXPECT_LT(main.left(), chart.left()) << "the main window on the left";

        // The main window keeps its size (the stored default or its minimum, whichever is
        // larger) where it can and never goes below its minimum.
        const QSize wanted = QSize(460, 475).expandedTo(screen.mainMinimum);
        EXPECT_GE(placed.main.width(), screen.mainMinimum.width());
        EXPECT_LE(placed.main.width(), wanted.width());
        EXPECT_EQ(placed.main.height(), wanted.height());

        // Chart client bounds: at most 1600 x 1000, at least 550 tall, and at least 900 wide
        // whenever the case says there is room.
        EXPECT_LE(placed.chart.width(), 1600);
        EXPECT_LE(placed.chart.height(), 1000);
        EXPECT_GE(placed.chart.height(), 550);
        if (screen.roomForFullChart) {
            EXPECT_GE(placed.chart.width(), 900);
        } else {
            // The main window gave way as far as it can; the chart takes the rest.
            EXPECT_EQ(placed.main.width(), screen.mainMinimum.width());
            // When cramped, the chart's right edge sits as far from the available right edge as
            // the main frame sits from the left edge, so the chart takes exactly the space between
            // equal margins.
            EXPECT_EQ(chart.right(),
                      screen.available.right() - (main.left() - screen.available.left()));
            EXPECT_GE(placed.chart.width(), 600);
        }
        // The pair sits in the middle of the screen.
        const int leftMargin = main.left() - screen.available.left();
        const int rightMargin = screen.available.right() - chart.right();
        // Centring allows one pixel of difference, for an odd leftover split in two.
        EXPECT_LE(std::abs(leftMargin - rightMargin), 1) << leftMargin << " / " << rightMargin;
    }
}

TEST(WindowPlacement, FirstStartOnTheCommonFullHdScreenGivesTheChartTheRest) {
    const shell::WindowRects placed =
        shell::placeWindows(firstStart({0, 0, 1920, 1040}, {0, 0, 1920, 1080}));
    // 1920 = main frame (460 + 8) + gap 8 + chart frame (w + 8).
    EXPECT_EQ(placed.main, QRect(0, 0, 460, 475));
    // The chart's client x is 468 + 8 + 4 = 480 and its y is the 36-pixel top frame; its width
    // 1436 fills the rest, and its height 1000 plus 40 of frame fills the 1040 available.
    EXPECT_EQ(placed.chart, QRect(460 + 8 + 8 + 4, 36, 1920 - 468 - 8 - 8, 1000));
}

TEST(WindowPlacement, FirstStartOnATinyScreenKeepsBothOnIt) {
    const QRect available(0, 0, 800, 560);
    const shell::WindowRects placed = shell::placeWindows(firstStart(available, {0, 0, 800, 600}));
    // Only containment and the chart's width are checked here, not that the two frames stay apart.
    EXPECT_TRUE(available.contains(mainFrame(placed))) << text(mainFrame(placed));
    EXPECT_TRUE(available.contains(chartFrame(placed))) << text(chartFrame(placed));
    EXPECT_GE(placed.chart.width(), 700);
}

TEST(WindowPlacement, StoredPositionsComeBackOntoTheDesktop) {
    struct Case {
        const char* what;
        QRect desktop;
        QRect stored;
        QRect placed;
    };
    const QRect fullHd(0, 0, 1920, 1080);
    const QRect twoScreens(0, 0, 3840, 1080);
    // In these cases a top at or past the desktop's bottom (1080) moves to 1 and a left at or past
    // its right (1920) moves to 960, while 1079 and 1919 are kept; a size below 300 x 200 is
    // raised to that, and a chart on a second screen inside the desktop keeps x 2500.
    const std::vector<Case> cases = {
        {"on the screen", fullHd, {30, 30, 1200, 800}, {30, 30, 1200, 800}},
        {"top at the last line", fullHd, {30, 1079, 600, 400}, {30, 1079, 600, 400}},
        {"top below the desktop", fullHd, {30, 1080, 600, 400}, {30, 1, 600, 400}},
        {"left at the last column", fullHd, {1919, 30, 600, 400}, {1919, 30, 600, 400}},
        {"left beyond the desktop", fullHd, {1920, 30, 600, 400}, {960, 30, 600, 400}},
        {"both beyond", fullHd, {2500, 1500, 600, 400}, {960, 1, 600, 400}},
        {"on the second screen", twoScreens, {2500, 100, 900, 550}, {2500, 100, 900, 550}},
        {"second screen unplugged", fullHd, {2500, 100, 900, 550}, {960, 100, 900, 550}},
        {"too small a size", fullHd, {30, 30, 100, 50}, {30, 30, 300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shell::WindowLayoutInput input;
        // The available area is the desktop less 40 pixels at the bottom; stored lists main, then
        // chart.
        input.available = c.desktop.adjusted(0, 0, 0, -40);
        input.desktop = c.desktop;
        input.stored = {{150, 130, 460, 475}, c.stored};
        input.positionsStored = true;
        input.mainMinimum = kMainMinimum;
        const shell::WindowRects placed = shell::placeWindows(input);
        EXPECT_EQ(placed.chart, c.placed) << text(placed.chart);
        EXPECT_EQ(placed.main, QRect(150, 130, 460, 475)) << "the main window as stored";
    }
}

TEST(WindowPlacement, PositionsCountAsStoredOnceAnyDiffersFromTheDefaults) {
    const core::tinidata defaults;
    // Defaults count as not stored; they give main 150,130 460 x 475 and chart 30,30 600 x 400.
    EXPECT_FALSE(shell::windowPositionsStored(defaults));
    EXPECT_EQ(shell::storedWindowRects(defaults).main, QRect(150, 130, 460, 475));
    EXPECT_EQ(shell::storedWindowRects(defaults).chart, QRect(30, 30, 600, 400));

    // Pointers to members let one loop bump each of the eight fields by one; any single change
    // makes the positions count as stored.
    int core::tinidata::*const fields[] = {
        &core::tinidata::main_left,        &core::tinidata::main_top,
        &core::tinidata::iMainScreenWidth, &core::tinidata::iMainScreenHeigth,
        &core::tinidata::xy_left,          &core::tinidata::xy_top,
        &core::tinidata::xy_width,         &core::tinidata::xy_height};
    for (int core::tinidata::*field : fields) {
        core::tinidata ini;
        ini.*field += 1;
        EXPECT_TRUE(shell::windowPositionsStored(ini));
    }
}
