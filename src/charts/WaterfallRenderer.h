#pragma once

#include "charts/WaterfallChart.h"
#include "charts/WaterfallCursor.h"
#include "charts/WaterfallSlices.h"

#include <QFont>
#include <QImage>
#include <QPointF>
#include <vector>

class QPainter;

namespace z5::charts {

// The slices' colours (0x00BBGGRR): the fill that hides what lies behind a slice, and the
// curve (0xFF0000 is blue).
inline constexpr TColor kSliceFillColour = 0x808080;
inline constexpr TColor kSliceCurveColour = 0xFF0000;

// Draws the waterfall chart with QPainter, without antialiasing (texts are smoothed): a
// complete redraw is `ResetDiagramm` (background, back plane, y labels and grid with the left
// wall, x grid with labels on the floor, box edges and the nine depth lines with z labels)
// followed by `DataDiagramm` (the slices from the back to the front, each its grey fill and
// then its 2-pixel curve; the cursor's fixed positions; the x caption). The chart's layout
// follows the paint box; its cursor's position count is reset with the cursor off; it is
// otherwise only read. Into a 32-bit image the slices are written straight into the pixels,
// leaving out the parts of fills that nearer fills cover (the same picture); other devices
// (SVG) get a polygon and a polyline per slice. Keeps its buffers between frames.
class WaterfallRenderer {
public:
    // `decimalSeparator`: the user's, for the label texts.
    explicit WaterfallRenderer(char decimalSeparator);

    // Slices through QPainter even into an image (for comparisons); default false.
    void setPaintedSlices(bool painted) { m_paintedSlices = painted; }

    // `FormPaint`: a complete redraw into a paint box of `width` x `height` pixels at (0, 0).
    void paint(WaterfallChart& chart, QPainter& painter, int width, int height);
    QImage renderImage(WaterfallChart& chart, int width, int height);

    void ResetDiagramm(WaterfallChart& chart, QPainter& painter, int width, int height);
    void DataDiagramm(WaterfallChart& chart, QPainter& painter);

    // `SetCursor`: the dotted cursor line in the chart's line colour.
    static void SetCursor(QPainter& painter, const WaterfallChart& chart,
                          const waterfall::CursorLine& line);

private:
    void drawYAxes(const WaterfallChart& chart, QPainter& painter);
    void drawXGrid(const WaterfallChart& chart, QPainter& painter);
    void drawBox(const WaterfallChart& chart, QPainter& painter);
    void drawSlices(const WaterfallChart& chart, QPainter& painter);
    void paintSlice(QPainter& painter, const waterfall::SliceShape& shape);
    void drawCursorPositions(WaterfallChart& chart, QPainter& painter);

    char m_separator;
    QFont m_versionFont;
    QFont m_regular;
    bool m_paintedSlices = false;
    waterfall::SliceShaper m_shaper;
    std::vector<waterfall::SliceShape> m_shapes;
    waterfall::VisibleFills m_fills;
    std::vector<QPointF> m_outline;
    std::vector<QPointF> m_curve;
};

} // namespace z5::charts
