#include "charts/CurveRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace z5::charts {

namespace {

// Blends `argb` over one pixel with `coverage` 0..256.
inline void blendPixel(std::uint32_t& pixel, std::uint32_t argb, unsigned coverage) {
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

// `coverage` 0..256 of `argb` over the pixel.
inline void blend(const RasterTarget& t, int x, int y, std::uint32_t argb, unsigned coverage) {
    if (x < 0 || y < 0 || x >= t.width || y >= t.height || coverage == 0) {
        return;
    }
    blendPixel(t.bits[static_cast<std::ptrdiff_t>(y) * t.wordsPerLine + x], argb, coverage);
}

// The rows low..high of column x as a bar `width` pixels wide and as much longer (the pen's
// square reach), centred on the column's middle; an even width covers its outer ring of
// pixels by half. Clipped to the image once per bar, not per pixel.
// Rows a neighbouring column's bar covers whole; an empty range (first > last) when the
// neighbour is not the adjacent column.
struct RowRange {
    int first = 1;
    int last = 0;
    bool holds(int y) const { return y >= first && y <= last; }
};

// `skipLeft` / `skipRight`: rows where the ring pixel needs no ink, because the bar on that
// side already holds the full colour there (left, drawn before) or will (right, drawn after).
void bar(const RasterTarget& t, int x, int low, int high, int width, std::uint32_t argb,
         RowRange skipLeft, RowRange skipRight) {
    const int extra = (width - 1) / 2;
    const int ring = width % 2 == 0 ? 1 : 0;
    const int coreLow = low - extra;
    const int coreHigh = high + extra;
    const int firstRow = std::max(coreLow - ring, 0);
    const int lastRow = std::min(coreHigh + ring, t.height - 1);
    const int left = x - extra;
    const int right = x + extra;
    const int firstColumn = std::max(left, 0);
    const int lastColumn = std::min(right, t.width - 1);
    const bool leftRing = ring != 0 && left - 1 >= 0 && left - 1 < t.width;
    const bool rightRing = ring != 0 && right + 1 >= 0 && right + 1 < t.width;
    for (int y = firstRow; y <= lastRow; ++y) {
        std::uint32_t* row = t.bits + static_cast<std::ptrdiff_t>(y) * t.wordsPerLine;
        const bool rowEdge = y < coreLow || y > coreHigh;
        const unsigned core = rowEdge ? 128u : 256u;
        for (int column = firstColumn; column <= lastColumn; ++column) {
            blendPixel(row[column], argb, core);
        }
        if (leftRing && !skipLeft.holds(y)) {
            blendPixel(row[left - 1], argb, core >> 1);
        }
        if (rightRing && !skipRight.holds(y)) {
            blendPixel(row[right + 1], argb, core >> 1);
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
    // Wider pens: per step the interval centre +- half of the minor axis, in 1/256 pixel.
    // Pixel p covers p - 0.5 .. p + 0.5; the inner pixels are covered whole.
    const auto step = static_cast<std::int64_t>(std::lround(gradient * 256.0));
    const auto reach = static_cast<std::int64_t>(std::lround(half * 256.0));
    std::int64_t centre = static_cast<std::int64_t>(std::lround(minor0 * 256.0)) + 128;
    for (int major = major0; major <= major1; ++major, centre += step) {
        // Shifted by half a pixel, so that pixel p spans [p, p + 1) * 256.
        const std::int64_t from = centre - reach;
        const std::int64_t to = centre + reach;
        const auto first = static_cast<int>(from >> 8);
        const auto last = static_cast<int>((to - 1) >> 8);
        if (first == last) {
            put(major, first, static_cast<unsigned>(to - from));
            continue;
        }
        put(major, first, static_cast<unsigned>(((std::int64_t{first} + 1) << 8) - from));
        for (int p = first + 1; p < last; ++p) {
            put(major, p, 256u);
        }
        put(major, last, static_cast<unsigned>(to - (std::int64_t{last} << 8)));
    }
}

} // namespace

void rasterColumns(const RasterTarget& target, const std::vector<ColumnSpan>& columns, int penWidth,
                   std::uint32_t argb) {
    const int width = std::max(penWidth, 1);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnSpan& c = columns[i];
        const int extra = (width - 1) / 2;
        const auto wholeRows = [&](std::size_t j) {
            return RowRange{columns[j].low - extra, columns[j].high + extra};
        };
        const RowRange before =
            i > 0 && columns[i - 1].x + 1 == c.x ? wholeRows(i - 1) : RowRange{};
        const RowRange after =
            i + 1 < columns.size() && columns[i + 1].x == c.x + 1 ? wholeRows(i + 1) : RowRange{};
        bar(target, c.x, c.low, c.high, width, argb, before, after);
        if (i == 0 || !c.joined) {
            continue;
        }
        const ColumnSpan& previous = columns[i - 1];
        if (previous.last != c.first || previous.x + 1 != c.x) {
            segment(target, {previous.x, previous.last}, {c.x, c.first}, width, argb);
        }
    }
}

} // namespace z5::charts
