/*
 * Draws the start splash in code and shows it as a splash screen. splashPicture paints onto a
 * pixmap sized for the device pixel ratio: a shaded band with a logarithmic frequency grid, two
 * curves computed from a model closed-box woofer (its level and its impedance), a small mark and a
 * white bottom panel with the caption. showSplash builds that picture at the primary screen's
 * ratio and wraps it in SplashScreen, which writes the information line into the same panel. It
 * forces a paint before returning; closeSplash later hands the splash over to the main window and
 * frees it.
 */
#include "shell/Splash.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSplashScreen>
#include <cmath>
#include <complex>

namespace z5::shell {

namespace {

// Layout of the picture, device-independent pixels.
const QRect kBand(0, 58, kSplashSize.width(), 176);
// The panel is the bottom 70 px, y 246 to 316, so a 12 px black strip separates it from the band
// (58 to 234).
const QRect kPanel(0, kSplashSize.height() - 70, kSplashSize.width(), 70);
const QRect kMark(14, 12, 46, 32);
constexpr int kPanelPadding = 14;

// The band's frequency axis: 20 Hz .. 20 kHz, logarithmic.
constexpr double kFmin = 20.0;
constexpr double kDecades = 3.0;

double xOf(double frequencyHz) {
    // Worked: 20 Hz gives log10(1) = 0, so x = 0; 200 Hz gives x = 146; 2 kHz gives 292; 20 kHz
    // gives 438, the band's full width.
    return kBand.left() + std::log10(frequencyHz / kFmin) / kDecades * kBand.width();
}

// A closed-box woofer on a baffle: second-order high pass (fc 55 Hz, Qtc 0.8) and the first-
// order roll-off of its voice coil at 12 kHz. Level in dB.
double responseDb(double f) {
    // At f = 55 Hz, r = 1 and highPass = 1 / (1 / 0.8) = 0.8, about -1.9 dB. At 12 kHz, lowPass =
    // 1/√2, about -3 dB.
    const double r = f / 55.0;
    const double highPass =
        r * r / std::sqrt((1.0 - r * r) * (1.0 - r * r) + (r / 0.8) * (r / 0.8));
    const double lowPass = 1.0 / std::sqrt(1.0 + (f / 12000.0) * (f / 12000.0));
    return 20.0 * std::log10(highPass * lowPass);
}

// The same driver's impedance in ohms: Re 6.4, a resonance of 30 ohms at fs 55 Hz with
// Qms 3, and 0.5 mH of voice-coil inductance.
double impedanceOhm(double f) {
    const double pi = 3.14159265358979323846;
    // At fs the imaginary term is 0, so motional = 30 Ω. With the coil's 6.4 + 0.17j Ω, the peak
    // is about 36.4 Ω. Far from fs the motional part falls towards 0 and the coil dominates.
    const std::complex<double> motional =
        30.0 / std::complex<double>(1.0, 3.0 * (f / 55.0 - 55.0 / f));
    const std::complex<double> coil(6.4, 2.0 * pi * f * 0.5e-3);
    return std::abs(coil + motional);
}

template <typename Level> QPainterPath curve(Level yOf) {
    QPainterPath path;
    // 241 points spaced evenly in log frequency. i = 0 gives 20 Hz, i = 80 gives 200 Hz and i =
    // 240 gives 20 kHz. The first point starts the path; the rest are joined by straight segments.
    constexpr int kPoints = 240;
    for (int i = 0; i <= kPoints; ++i) {
        const double f = kFmin * std::pow(10.0, kDecades * i / kPoints);
        const QPointF point(xOf(f), yOf(f));
        if (i == 0) {
            path.moveTo(point);
        } else {
            path.lineTo(point);
        }
    }
    return path;
}

void drawBand(QPainter& painter) {
    QLinearGradient shade(kBand.topLeft(), kBand.bottomLeft());
    shade.setColorAt(0.0, QColor(0x06, 0x10, 0x1e));
    shade.setColorAt(0.5, QColor(0x12, 0x35, 0x5c));
    shade.setColorAt(1.0, QColor(0x06, 0x10, 0x1e));
    painter.fillRect(kBand, shade);

    // Decades start at 20, 200 and 2000 Hz, with lines at 1..9 times each. Step 5 (100 Hz, 1 kHz,
    // 10 kHz) is drawn brighter. The loop stops before 20 kHz, so the last vertical line is at 18
    // kHz.
    for (double decade = kFmin; decade < kFmin * 1000.0; decade *= 10.0) {
        for (int step = 1; step < 10; ++step) {
            const double x = xOf(decade * step);
            painter.setPen(QPen(QColor(255, 255, 255, step == 5 ? 70 : 35), 1.0));
            painter.drawLine(QPointF(x, kBand.top()), QPointF(x, kBand.bottom()));
        }
    }
    painter.setPen(QPen(QColor(255, 255, 255, 35), 1.0));
    // Horizontal lines every 22 px from y 80. With bottom() at 233, that gives seven lines, the
    // last at 212.
    for (int y = kBand.top() + 22; y < kBand.bottom(); y += 22) {
        painter.drawLine(kBand.left(), y, kBand.right(), y);
    }
}

void drawCurves(QPainter& painter) {
    // Levels from -36 dB to +8 dB fill the band; the impedance from 4 to 64 ohms, logarithmic.
    const auto levelY = [](double f) {
        // +8 dB maps to y 70 and -36 dB to y 222, with 152 px between them. Worked: 20 Hz is about
        // -17 dB, so it lands near y 164.
        return kBand.top() + 12 + (8.0 - responseDb(f)) / 44.0 * (kBand.height() - 24);
    };
    const auto impedanceY = [](double f) {
        // 4 Ω maps to y 221 and 64 Ω (four octaves) to y 69. Worked: the 36.4 Ω peak is
        // log2(9.1)/4 ≈ 0.8 of the way up, near y 100.
        const double share = std::log2(impedanceOhm(f) / 4.0) / 4.0;
        return kBand.bottom() - 12 - share * (kBand.height() - 24);
    };
    painter.setPen(QPen(QColor(0x3e, 0xc8, 0xff), 2.0));
    // The impedance is drawn first, so the thicker level curve lies on top where they cross.
    painter.drawPath(curve(impedanceY));
    painter.setPen(QPen(QColor(0xff, 0xb0, 0x00), 2.5));
    painter.drawPath(curve(levelY));
}

void drawMark(QPainter& painter) {
    painter.setPen(QPen(QColor(0xe0, 0xe0, 0xe0), 1.5));
    painter.setBrush(Qt::NoBrush);
    // The outline is pulled half a pixel inward from kMark's edges so its stroke is not cut by the
    // rectangle's border.
    painter.drawRoundedRect(QRectF(kMark).adjusted(0.5, 0.5, -0.5, -0.5), 6.0, 6.0);
    // The SansSerif hint lets Qt fall back to a sans-serif family where Tahoma is not installed.
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(20);
    font.setBold(true);
    font.setItalic(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(kMark, Qt::AlignCenter, QStringLiteral("z5"));
}

void drawPanel(QPainter& painter) {
    painter.fillRect(kPanel, Qt::white);
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(30);
    font.setBold(true);
    font.setItalic(true);
    painter.setFont(font);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawText(kPanel.adjusted(kPanelPadding, 0, -kPanelPadding, 0),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("z5Analyzer"));
}

// Shows its information line inside the white panel, right-aligned at the bottom.
class SplashScreen : public QSplashScreen {
public:
    using QSplashScreen::QSplashScreen;

protected:
    // Replaces the default message drawing. The line is drawn at 12 px, right-aligned, 8 px above
    // the panel's bottom, so it shares the panel with the left-aligned caption.
    void drawContents(QPainter* painter) override {
        QFont font = painter->font();
        font.setPixelSize(12);
        painter->setFont(font);
        painter->setPen(Qt::black);
        painter->drawText(kPanel.adjusted(kPanelPadding, 0, -kPanelPadding, -8),
                          Qt::AlignRight | Qt::AlignBottom, message());
    }
};

} // namespace

QPixmap splashPicture(qreal devicePixelRatio) {
    // Worked: at ratio 2 the pixmap is 876×632 physical pixels. Setting the ratio lets every
    // drawing step keep using the 438×316 coordinates.
    QPixmap picture(kSplashSize * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    // Areas no step paints stay black: the top 58 px and the strip between band and panel.
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    drawBand(painter);
    drawCurves(painter);
    drawMark(painter);
    drawPanel(painter);
    return picture;
}

std::unique_ptr<QSplashScreen> showSplash(const QString& waitText) {
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the picture is drawn at ratio 1.
    const qreal ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
    auto splash = std::make_unique<SplashScreen>(screen, splashPicture(ratio));
    splash->showMessage(waitText);
    splash->show();
    // The main window is built next, without an event loop: paint now.
    splash->repaint();
    // User input is excluded, so only the paint and similar events are handled before the main
    // window is built.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return splash;
}

void closeSplash(std::unique_ptr<QSplashScreen>& splash, QWidget& mainWindow) {
    if (splash == nullptr) {
        return;
    }
    // finish waits until mainWindow is shown before closing the splash; reset then deletes it and
    // leaves the caller's pointer empty.
    splash->finish(&mainWindow);
    splash.reset();
}

} // namespace z5::shell
