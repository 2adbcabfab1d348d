/*
 * Turns pointer positions into read-out texts and saves the pixels under the dotted cursor line.
 * Each read first maps the pointer onto the plane of slice `Cursor.index` and copies that slice
 * into `Messdaten`, which GetyValuex then reads. A move stores the clamped pointer, which
 * cursorLine turns into a line. A press cycles `sindex` through 1 and 2. RestoreCursor writes back
 * along the line that SaveCursor recorded.
 */
#include "charts/WaterfallCursor.h"

#include "charts/ChartNumberText.h"

#include <algorithm>

namespace z5::charts::waterfall {

namespace {

// The pointer on the plane of the slice the cursor reads.
struct PlanePoint {
    int screenX = 0; // clamped to that plane, paint-box pixels
    int screenY = 0;
    int column = 0; // the same point on the back plane, where the transforms apply
    int row = 0;
};

// The bounds are the back plane shifted by the slice's depth, and adding dx and subtracting dy
// undoes that shift. Example: with Startx 60, Stoppx 500 and dx 20, x 30 clamps to 40 and becomes
// column 60. std::max keeps the upper bound at or above the lower one.
PlanePoint onSlicePlane(const WaterfallChart& chart, int x, int y) {
    const tdata& slice = chart.slice(chart.Cursor.index);
    const int dx = chart.Getxvonz(slice.z);
    const int dy = chart.Getyvonz(slice.z);
    PlanePoint p;
    p.screenX = std::clamp(x, chart.Startx - dx, std::max(chart.Startx, chart.Stoppx) - dx);
    p.screenY = std::clamp(y, chart.Starty + dy, std::max(chart.Starty, chart.Stoppy) + dy);
    p.column = p.screenX + dx;
    p.row = p.screenY - dy;
    return p;
}

// `eintraege` tells GetyValuex how many of the copied points to read; `tag` is left as it was.
void copyReadSlice(WaterfallChart& chart) {
    const tdata& slice = chart.slice(chart.Cursor.index);
    const std::uint32_t count = WaterfallChart::pointCount(slice);
    TMessdatentyp& copy = chart.Messdaten;
    std::copy_n(slice.DATAx.begin(), count, copy.x.begin());
    std::copy_n(slice.DATAy.begin(), count, copy.y.begin());
    copy.eintraege = count;
}

} // namespace

std::optional<ReadoutTexts> cursorMoved(WaterfallChart& chart, int x, int y, char separator) {
    // With the cursor off, neither `Cursor` nor `Messdaten` changes.
    if (chart.Cursor.mode == 0) {
        return std::nullopt;
    }
    const PlanePoint p = onSlicePlane(chart, x, y);
    chart.Cursor.x = p.screenX;
    chart.Cursor.y = p.screenY;
    copyReadSlice(chart);
    if (chart.Cursor.mode == 1) {
        const float f = chart.xAtColumn(p.column);
        return ReadoutTexts{fixedText(f, 0, separator),
                            fixedText(GetyValuex(chart.Messdaten, 0, f), 2, separator)};
    }
    // Every nonzero mode other than 1 reads a level, on the y axis the slice is drawn against.
    const int axis = WaterfallChart::sliceAxis(chart.slice(chart.Cursor.index));
    const float level = chart.GetYVvonYPixel(p.row, axis);
    return ReadoutTexts{fixedText(GetyValuex(chart.Messdaten, 1, level), 0, separator),
                        fixedText(level, 2, separator)};
}

CursorLine cursorLine(const WaterfallChart& chart) {
    const tdata& slice = chart.slice(chart.Cursor.index);
    const int dx = chart.Getxvonz(slice.z);
    const int dy = chart.Getyvonz(slice.z);
    if (chart.Cursor.mode == 1) {
        return {true, chart.Cursor.x, chart.Starty + dy, chart.Stoppy + dy};
    }
    return {false, chart.Cursor.y, chart.Startx - dx, chart.Stoppx - dx};
}

PressedPosition cursorPressed(WaterfallChart& chart, int x, int y, char separator) {
    tCursor& cursor = chart.Cursor;
    PressedPosition pressed;
    // Positions run 1, 2, 1, 2: the press after the second clears both.
    if (cursor.sindex >= 2) {
        cursor.sindex = 0;
        pressed.cleared = true;
    }
    ++cursor.sindex;
    pressed.position = cursor.sindex;
    const PlanePoint p = onSlicePlane(chart, x, y);
    copyReadSlice(chart);
    float& s = cursor.s[cursor.sindex];
    if (cursor.mode == 2) {
        // This level is read on y1 whatever axis the slice uses, and drawCursorPositions draws it
        // on y1 too.
        s = chart.GetYVvonYPixel(p.row, 1);
        pressed.texts = {fixedText(GetyValuex(chart.Messdaten, 1, s), 1, separator),
                         fixedText(s, 0, separator)};
    } else {
        s = chart.xAtColumn(p.column);
        pressed.texts = {fixedText(s, 0, separator),
                         fixedText(GetyValuex(chart.Messdaten, 0, s), 1, separator)};
    }
    return pressed;
}

ReadoutTexts differenceTexts(const ReadoutTexts& first, const ReadoutTexts& second,
                             char separator) {
    // Differences come from the shown, rounded texts: "100" and "250" give 150 with 1 decimal.
    const auto difference = [separator](const std::string& a, const std::string& b) {
        const auto from = parseNumberText(a, separator);
        const auto to = parseNumberText(b, separator);
        return from && to ? fixedText(*to - *from, 1, separator) : std::string();
    };
    return {difference(first.x, second.x), difference(first.y, second.y)};
}

namespace {

// The pixel of a cursor line at `offset` from its start, or none outside the target.
std::uint32_t* linePixel(const RasterTarget& target, const CursorLine& line, int offset) {
    const int x = line.vertical ? line.at : line.from + offset;
    const int y = line.vertical ? line.from + offset : line.at;
    if (x < 0 || y < 0 || x >= target.width || y >= target.height) {
        return nullptr;
    }
    // ptrdiff_t keeps the product from overflowing int; `wordsPerLine` is the row stride in 32-bit
    // words.
    return target.bits + std::ptrdiff_t(y) * target.wordsPerLine + x;
}

} // namespace

void SaveCursor(cursorsave& saved, const RasterTarget& target, const CursorLine& line) {
    // A line whose end lies before its start saves nothing.
    const int length = std::max(line.to - line.from + 1, 0);
    saved.li.resize(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        const std::uint32_t* pixel = linePixel(target, line, i);
        saved.li[static_cast<std::size_t>(i)] = pixel != nullptr ? *pixel : 0;
    }
    saved.line = line;
    // A line at column or row 0 leaves `xold` at 0, which RestoreCursor treats as nothing saved.
    saved.xold = line.at;
}

void RestoreCursor(const cursorsave& saved, const RasterTarget& target) {
    if (saved.xold == 0) {
        return;
    }
    for (std::size_t i = 0; i < saved.li.size(); ++i) {
        // Pixels outside the target are skipped.
        if (std::uint32_t* pixel = linePixel(target, saved.line, static_cast<int>(i))) {
            *pixel = saved.li[i];
        }
    }
}

} // namespace z5::charts::waterfall
