#pragma once

#include "charts/CurvePath.h"
#include "charts/CurveRaster.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QRect>
#include <optional>
#include <vector>

class QPainter;
class QPen;
class QSize;

namespace z5::charts {

class XyChart;

// A chart colour (0x00BBGGRR) as Qt's.
QColor colourOf(TColor colour);

// The image a painter draws into when curves may be written straight into its pixels: a
// 32-bit image, painted without transformation or clipping.
std::optional<RasterTarget> rasterTarget(QPainter& painter);

// Draws the XY chart with QPainter, antialiased: a complete redraw is `ResetDiagramm`
// (background, frame, grid, labels, legend band, title) followed by `DataDiagramm` (limit
// curves, channels, cursor lines, markers, texts). The chart's frame follows the paint box;
// the chart is otherwise only read. Keeps its point buffers between frames.
class ChartRenderer {
public:
    // `decimalSeparator`: the user's, for the label texts.
    explicit ChartRenderer(char decimalSeparator);

    // Curves are decimated per pixel column unless told otherwise (for comparisons).
    void setDecimation(Decimation decimation) { m_decimation = decimation; }

    // A complete redraw into a paint box of `width` x `height` pixels at (0, 0).
    void paint(XyChart& chart, QPainter& painter, int width, int height);
    QImage renderImage(XyChart& chart, int width, int height);

    void ResetDiagramm(XyChart& chart, QPainter& painter, int width, int height);
    void RasterDiagramm(XyChart& chart, QPainter& painter);
    void DataDiagramm(XyChart& chart, QPainter& painter);

private:
    void drawAxes(XyChart& chart, QPainter& painter);
    void drawLegend(const XyChart& chart, QPainter& painter);
    void drawChannel(XyChart& chart, QPainter& painter, int channel);
    void drawCursorLines(XyChart& chart, QPainter& painter);
    void PaintLINMarker(XyChart& chart, QPainter& painter, int marker);
    void drawPolyline(QPainter& painter, const std::vector<PixelPoint>& points,
                      const PolylineBreaks& breaks);
    void drawColumns(QPainter& painter, const QPen& pen, const std::vector<ColumnSpan>& columns);
    void drawStem(XyChart& chart, QPainter& painter, PixelPoint top, float value, int decimals);

    char m_separator;
    QFont m_regular;
    QFont m_bold;
    QFont m_boldItalic;
    Decimation m_decimation = Decimation::MinMaxPerColumn;
    std::vector<ColumnSpan> m_columns;
    std::vector<PixelPoint> m_points;
    PolylineBreaks m_breaks;
    std::vector<QPointF> m_painted;
    std::vector<QRect> m_spans;
    std::vector<QLineF> m_connectors;
};

} // namespace z5::charts
