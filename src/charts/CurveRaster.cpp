#include "charts/CurveRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace z5::charts {

namespace {

// `coverage` 0..256 of `argb` over the pixel.
inline void blend(const RasterTarget& t, int x, int y, std::uint32_t argb, unsigned coverage) {
    if (x < 0 || y < 0 || x >= t.width || y >= t.height || coverage == 0) {
        return;
    }
    std::uint32_t& pixel = t.bits[static_cast<std::ptrdiff_t>(y) * t.wordsPerLine + x];
    if (coverage >= 256) {
        pixel = argb;
        return;
    }
    // Two channels at a time: (src * a + dst * (256 - a)) / 256.
    const std::uint32_t a = coverage;
    const std::uint32_t rb = ((argb & 0xFF00FF) * a + (pixel & 0xFF00FF) * (256 - a)) >> 8;
    const std::uint32_t ag =
        (((argb >> 8) & 0xFF00FF) * a + ((pixel >> 8) & 0xFF00FF) * (256 - a)) & 0xFF00FF00;
    pixel = (rb & 0xFF00FF) | ag;
}

unsigned coverageOf(double fraction) {
    return static_cast<unsigned>(std::clamp(fraction, 0.0, 1.0) * 256.0 + 0.5);
}

// The rows low..high of column x as a bar `width` pixels wide and as much longer (the pen's
// square reach), centred on the column's middle; an even width covers its outer ring of
// pixels by half.
void bar(const RasterTarget& t, int x, int low, int high, int width, std::uint32_t argb) {
    const int extra = (width - 1) / 2;
    const int ring = width % 2 == 0 ? 1 : 0;
    const int firstRow = std::max(low - extra - ring, 0);
    const int lastRow = std::min(high + extra + ring, t.height - 1);
    if (ring == 0 && x - extra >= 0 && x + extra < t.width) {
        // The common case: whole pixels only.
        for (int y = firstRow; y <= lastRow; ++y) {
            std::uint32_t* row = t.bits + static_cast<std::ptrdiff_t>(y) * t.wordsPerLine + x;
            for (int dx = -extra; dx <= extra; ++dx) {
                row[dx] = argb;
            }
        }
        return;
    }
    for (int y = firstRow; y <= lastRow; ++y) {
        const bool rowEdge = y < low - extra || y > high + extra;
        for (int dx = -extra - ring; dx <= extra + ring; ++dx) {
            const bool columnEdge = std::abs(dx) > extra;
            blend(t, x + dx, y, argb, (rowEdge ? 128u : 256u) >> (columnEdge ? 1 : 0));
        }
    }
}

// An antialiased segment between two pixel centres. A 1-pixel pen gives each step along the
// major axis one pixel of ink split between the two nearest pixels (as thin antialiased lines
// are drawn); wider pens cover the interval the pen's perpendicular width spans.
void segment(const RasterTarget& t, PixelPoint a, PixelPoint b, int width, std::uint32_t argb) {
    const bool steep = std::abs(b.y - a.y) > std::abs(b.x - a.x);
    int major0 = steep ? a.y : a.x;
    int major1 = steep ? b.y : b.x;
    double minor0 = steep ? a.x : a.y;
    double minor1 = steep ? b.x : b.y;
    if (major0 > major1) {
        std::swap(major0, major1);
        std::swap(minor0, minor1);
    }
    const double gradient = major1 == major0 ? 0.0 : (minor1 - minor0) / (major1 - major0);
    const double half = width * std::sqrt(1.0 + gradient * gradient) / 2.0;
    const auto put = [&](int major, int minor, unsigned coverage) {
        steep ? blend(t, minor, major, argb, coverage) : blend(t, major, minor, argb, coverage);
    };
    if (width <= 1) {
        // Two pixels a step, split by the fraction (16.16 fixed point).
        const auto step = static_cast<std::int64_t>(std::lround(gradient * 65536.0));
        std::int64_t position = static_cast<std::int64_t>(std::lround(minor0 * 65536.0));
        for (int major = major0; major <= major1; ++major, position += step) {
            const int pixel = static_cast<int>(position >> 16);
            const auto fraction = static_cast<unsigned>((position & 0xFFFF) >> 8);
            put(major, pixel, 256 - fraction);
            put(major, pixel + 1, fraction);
        }
        return;
    }
    for (int major = major0; major <= major1; ++major) {
        const double centre = minor0 + (major - major0) * gradient;
        const double from = centre - half;
        const double to = centre + half;
        // Pixel p covers p - 0.5 .. p + 0.5 of the minor axis.
        for (int p = static_cast<int>(std::floor(from + 0.5));
             p <= static_cast<int>(std::floor(to + 0.5)); ++p) {
            const double overlap = std::min(to, p + 0.5) - std::max(from, p - 0.5);
            put(major, p, coverageOf(overlap));
        }
    }
}

} // namespace

void rasterColumns(const RasterTarget& target, const std::vector<ColumnSpan>& columns, int penWidth,
                   std::uint32_t argb) {
    const int width = std::max(penWidth, 1);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnSpan& c = columns[i];
        bar(target, c.x, c.low, c.high, width, argb);
        if (i == 0) {
            continue;
        }
        const ColumnSpan& previous = columns[i - 1];
        if (previous.last != c.first || previous.x + 1 != c.x) {
            segment(target, {previous.x, previous.last}, {c.x, c.first}, width, argb);
        }
    }
}

} // namespace z5::charts
