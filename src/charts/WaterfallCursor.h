#pragma once

#include "charts/CurveRaster.h"
#include "charts/WaterfallChart.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The waterfall's cursor: what the pointer reads from the slice `Cursor.index`, the two fixed
// positions a press sets, and the dotted cursor line's saved pixels (`grafikcursor`). The
// pointer is read in the plane of that slice: the slice is drawn shifted left by Getxvonz and
// down by Getyvonz of its depth, so the shift is undone before a pixel becomes a value. Plain
// C++, no Qt.
namespace z5::charts::waterfall {

// The x and y value texts of one read-out panel.
struct ReadoutTexts {
    std::string x;
    std::string y;
    bool operator==(const ReadoutTexts&) const = default;
};

// Pointer move: with the cursor on (mode 1 or 2), `Cursor.x`/`Cursor.y` take the pointer
// clamped to the plane of the slice read, `Messdaten` a copy of that slice, and the result is
// the "Cursor" panel: mode 1 the x value (0 decimals) at the pointer's column and the slice's
// level there (2 decimals); mode 2 the x value where the slice reaches the level of the
// pointer's row (0 decimals) and that level (2 decimals). Nothing with the cursor off.
std::optional<ReadoutTexts> cursorMoved(WaterfallChart& chart, int x, int y, char separator);

// The cursor line at `Cursor.x`/`Cursor.y`, over the plane of the slice read: vertical at the
// column (mode 1) or horizontal at the row (other modes), `from`..`to` inclusive.
struct CursorLine {
    bool vertical = true;
    int at = 0;
    int from = 0;
    int to = 0;
    bool operator==(const CursorLine&) const = default;
};
CursorLine cursorLine(const WaterfallChart& chart);

// Pointer press (while the read-out window shows): with two positions set they are cleared
// first (`cleared`, the panels are blanked); then the next position is set from the pointer:
// mode 2 the y1 value of its row, else the x value of its column. `texts` go to the panel
// "Pos. 1" or "Pos. 2": mode 2 the x where the slice reaches s (1 decimal) and s (0 decimals),
// else s (0 decimals) and the level there (1 decimal).
struct PressedPosition {
    bool cleared = false;
    int position = 1; // 1 or 2
    ReadoutTexts texts;
};
PressedPosition cursorPressed(WaterfallChart& chart, int x, int y, char separator);

// The panel "Differenz": "Pos. 2" minus "Pos. 1" for x and for y, each re-read from the shown
// texts, 1 decimal; a text that is no number gives an empty value.
ReadoutTexts differenceTexts(const ReadoutTexts& first, const ReadoutTexts& second, char separator);

// The pixels under the cursor line (`grafikcursor`): `li` holds as many as the line has, so a
// plot of any size fits; `xold` is the line's column or row, 0 when nothing is saved.
struct cursorsave {
    std::vector<std::uint32_t> li;
    int xold = 0;
    CursorLine line;
};

// `SaveCursor`: stores the pixels on `line` (index = distance from its start; pixels outside
// the target read as 0) and sets `xold`.
void SaveCursor(cursorsave& saved, const RasterTarget& target, const CursorLine& line);
// `RestoreCursor`: writes the stored pixels back when `xold` is not 0.
void RestoreCursor(const cursorsave& saved, const RasterTarget& target);

} // namespace z5::charts::waterfall
