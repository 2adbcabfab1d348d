/*
 * Checks the splash picture and the splash screen built on it. The tests cover the picture's size
 * and its colours at fixed points, its pixel size at a device pixel ratio of 2, and the shown
 * splash's size, centring, frameless flag, message and closing. Where text and curves have no
 * fixed pixel, `pixelsNear` counts pixels close to a colour inside a rectangle and compares that
 * count with a minimum.
 */
#include "shell/Splash.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSplashScreen>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace z5;

namespace {

// Pixels of `image` inside `area` whose colour is within 24 per channel of `colour`.
int pixelsNear(const QImage& image, const QRect& area, const QColor& colour) {
    int count = 0;
    // Both bounds are inclusive, and `QRect::bottom()` is top + height - 1. For QRect(0, 246, 219,
    // 70) that covers x 0..218 and y 246..315.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel is compared on its own. A pixel counts only if all three differ by 24
            // or less.
            if (std::abs(c.red() - colour.red()) <= 24 &&
                std::abs(c.green() - colour.green()) <= 24 &&
                std::abs(c.blue() - colour.blue()) <= 24) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace

TEST(Splash, PictureIsBlackWithAWhiteCaptionPanel) {
    const QImage image = shell::splashPicture().toImage();
    ASSERT_EQ(image.size(), QSize(438, 316));

    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::black)) << "the background";
    EXPECT_EQ(image.pixelColor(430, 50), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(2, 314), QColor(Qt::white)) << "the bottom panel";
    EXPECT_EQ(image.pixelColor(435, 250), QColor(Qt::white));
    // The grey caption on the panel's left, and the two curves in the band.
    EXPECT_GT(pixelsNear(image, QRect(0, 246, 219, 70), QColor(0x80, 0x80, 0x80)), 100);
    // The band spans y 58..233 across the full width. Each curve colour needs more than 200
    // pixels.
    EXPECT_GT(pixelsNear(image, QRect(0, 58, 438, 176), QColor(0xff, 0xb0, 0x00)), 200);
    EXPECT_GT(pixelsNear(image, QRect(0, 58, 438, 176), QColor(0x3e, 0xc8, 0xff)), 200);
}

TEST(Splash, PictureIsSharpOnADenseScreen) {
    // At a ratio of 2 the pixmap has twice as many pixels on each side, while its logical size
    // stays 438 × 316.
    const QPixmap picture = shell::splashPicture(2.0);
    EXPECT_EQ(picture.size(), QSize(876, 632));
    EXPECT_EQ(picture.deviceIndependentSize().toSize(), QSize(438, 316));
}

TEST(Splash, ShowsCentredWithItsMessageAndClosesWhenTheMainWindowShows) {
    std::unique_ptr<QSplashScreen> splash =
        shell::showSplash(QString::fromLatin1(shell::kSplashWaitText));
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), QSize(438, 316));
    EXPECT_EQ(splash->message(), QStringLiteral("Please wait..."));
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Up to 2 px of Manhattan distance allows for rounding when halving the screen and splash
    // sizes.
    EXPECT_LE((splash->geometry().center() - screen.center()).manhattanLength(), 2);
    // What the splash shows on screen: its picture and the message.
    const QImage shown = splash->grab().toImage();
    EXPECT_EQ(shown.pixelColor(2, 2), QColor(Qt::black));
    EXPECT_EQ(shown.pixelColor(2, 314), QColor(Qt::white));
    // The right half of the panel, x 219..437, where the message is drawn in black on white.
    EXPECT_GT(pixelsNear(shown, QRect(219, 246, 219, 70), QColor(Qt::black)), 20)
        << "the message at the panel's right";

    QWidget mainWindow;
    mainWindow.show();
    // Closing resets the pointer to null. The second call shows a null splash is accepted.
    shell::closeSplash(splash, mainWindow);
    EXPECT_EQ(splash, nullptr);
    shell::closeSplash(splash, mainWindow); // headless runs have none
}
