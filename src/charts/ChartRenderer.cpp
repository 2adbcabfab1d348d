/*
 * Draws a whole chart with QPainter. ResetDiagramm sets the chart's paint size, fills the
 * background and draws the two frames, the axes, the legend and the title. DataDiagramm then
 * draws, on top, the limit curves, channels 1..kChartChannels, the cursor lines, the markers and
 * the texts. paint wraps both in save/restore, so the caller's painter state is unchanged
 * afterwards. Curve geometry comes from the CurveRaster functions into member buffers that are
 * reused between paints; on a plain 32-bit image, columns are written straight into its pixels.
 */
#include "charts/ChartRenderer.h"

#include "charts/ChartGrid.h"
#include "charts/ChartNumberText.h"
#include "charts/CurveRaster.h"
#include "charts/XyChart.h"
#include "core/QtText.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace z5::charts {

namespace {

constexpr int kFontPointSize = 8;
constexpr int kMarkerPenWidth = 4;
constexpr int kMarkerArm = 10; // pixels each side of a marker's centre
constexpr int kOptionTextSpacing = 20;
constexpr int kBarLabelLeft = 7; // a bar's value sits above and left of its top
constexpr int kBarLabelAbove = 25;

// Every chart text is 8-point Arial, in three styles built once in the constructor.
QFont chartFont(bool bold, bool italic) {
    QFont font(QStringLiteral("Arial"), kFontPointSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// Text with its top-left corner at (x, y), as the chart's positions are given.
void textOut(QPainter& painter, int x, int y, const std::string& text) {
    // drawText takes the baseline, so the ascent is added to make y the text's top.
    painter.drawText(QPointF(x, y + painter.fontMetrics().ascent()), qs(text));
}

// A text in one line of at most `width` pixels, shortened with "…" when longer.
void textWithin(QPainter& painter, int x, int y, int width, const std::string& text) {
    // A negative width, from a frame narrower than the offsets, is clamped to 0.
    const QString shown =
        painter.fontMetrics().elidedText(qs(text), Qt::ElideRight, std::max(width, 0));
    painter.drawText(QPointF(x, y + painter.fontMetrics().ascent()), shown);
}

// A text wrapped at word boundaries into lines of at most `width` pixels.
void wrappedText(QPainter& painter, int x, int y, int width, const std::string& text) {
    // The box is as tall as a short allows, so wrapping never clips lines vertically.
    const QRect box(x, y, std::max(width, 1), std::numeric_limits<short>::max());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, qs(text));
}

// Pixel centres: a 1-pixel line along a column or row covers exactly that column or row.
QPointF centre(int x, int y) {
    // paint turns antialiasing on; at integer coordinates a 1-pixel line would blur across two
    // rows or columns.
    return QPointF(x + 0.5, y + 0.5);
}

void lineBetween(QPainter& painter, int x1, int y1, int x2, int y2) {
    painter.drawLine(centre(x1, y1), centre(x2, y2));
}

} // namespace

QColor colourOf(TColor colour) {
    // TColor keeps red in the low byte: 0x0000FF is red, 0xFF0000 blue.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

std::optional<RasterTarget> rasterTarget(QPainter& painter) {
    // Direct pixel writes are offered only where they match QPainter's result: an image device
    // with no clipping, an identity transform and a 32-bit format. The stride is returned in
    // 32-bit pixels (bytesPerLine / 4).
    QPaintDevice* device = painter.device();
    if (device == nullptr || device->devType() != QInternal::Image || painter.hasClipping() ||
        !painter.worldTransform().isIdentity()) {
        return std::nullopt;
    }
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_ARGB32_Premultiplied &&
        image->format() != QImage::Format_RGB32) {
        return std::nullopt;
    }
    return RasterTarget{reinterpret_cast<std::uint32_t*>(image->bits()),
                        static_cast<int>(image->bytesPerLine() / 4), image->width(),
                        image->height()};
}

ChartRenderer::ChartRenderer(char decimalSeparator)
    : m_separator(decimalSeparator), m_regular(chartFont(false, false)),
      m_bold(chartFont(true, false)), m_boldItalic(chartFont(true, true)) {}

void ChartRenderer::paint(XyChart& chart, QPainter& painter, int width, int height) {
    // Antialiasing set here stays on for everything drawn, except where drawColumns turns it off
    // temporarily.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    ResetDiagramm(chart, painter, width, height);
    DataDiagramm(chart, painter);
    painter.restore();
}

QImage ChartRenderer::renderImage(XyChart& chart, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colourOf(chart.BackGroundColor));
    QPainter painter(&image);
    paint(chart, painter, width, height);
    return image;
}

void ChartRenderer::ResetDiagramm(XyChart& chart, QPainter& painter, int width, int height) {
    // Must come first: the grid's label thinning and the legend read paintWidth and paintHeight.
    chart.setPaintSize(width, height);
    painter.setPen(QPen(colourOf(chart.LineColor), 1));
    painter.fillRect(0, 0, width, height, colourOf(chart.BackGroundColor));
    painter.setBrush(Qt::NoBrush);
    // The outer frame runs one pixel inside the paint box; the second rectangle is the plot frame.
    painter.drawRect(QRectF(centre(1, 1), centre(width - 1, height - 1)));
    painter.drawRect(
        QRectF(centre(chart.Startx, chart.Starty), centre(chart.Stoppx, chart.Stoppy)));

    painter.setFont(m_boldItalic);
    painter.setPen(colourOf(chart.xAchse.TXTCOLOR));
    if (!chart.versionsinfo.empty()) {
        textOut(painter, chart.Stoppx - 70, chart.Starty - 22, chart.versionsinfo);
    }
    drawAxes(chart, painter);
    if (chart.ShortTxtVisible) {
        drawLegend(chart, painter);
    }
    painter.setBrush(colourOf(chart.BackGroundColor));
    painter.setFont(m_bold);
    painter.setPen(colourOf(chart.xAchse.TXTCOLOR));
    // The title ends before the second axis' caption.
    const int titleLeft = chart.Startx + 40;
    textWithin(painter, titleLeft, 4, chart.Stoppx - 24 - titleLeft, chart.shownTitle());
}

void ChartRenderer::drawAxes(XyChart& chart, QPainter& painter) {
    // The grids are recomputed on every paint from the current axes and paint size.
    const YGrid y = yGrid(chart, m_separator);
    const tachse& y1 = chart.YAchse[1];
    const tachse& y2 = chart.YAchse[2];
    const QColor lineColour = colourOf(chart.LineColor);

    painter.setFont(m_regular);
    painter.setPen(colourOf(y1.TXTCOLOR));
    // ACHSEOFF hides only the texts of that axis; its grid lines are still drawn below.
    if (!y1.ACHSEOFF) {
        textOut(painter, 5, y.y1MinRow, y.y1MinText);
        painter.setFont(m_bold);
        textOut(painter, 23, 4, y1.INFO);
        painter.setFont(m_regular);
    }
    painter.setPen(colourOf(y2.TXTCOLOR));
    if (!y2.ACHSEOFF) {
        textOut(painter, chart.Stoppx - 20, 4, y2.INFO);
        textOut(painter, chart.Stoppx + 4, y.y2MinRow, y.y2MinText);
    }
    for (const YGridRow& row : y.rows) {
        // The top row has no line of its own (-1), since the plot frame draws it.
        if (row.lineRow >= 0) {
            painter.setPen(lineColour);
            lineBetween(painter, chart.Startx, row.lineRow, chart.Stoppx, row.lineRow);
        }
        // Grid lines are drawn before this test, so unlabelled rows keep their line.
        if (!row.labelled) {
            continue;
        }
        if (!y1.ACHSEOFF) {
            painter.setPen(colourOf(y1.TXTCOLOR));
            textOut(painter, 4, row.labelRow, row.y1Text);
        }
        if (!y2.ACHSEOFF) {
            painter.setPen(colourOf(y2.TXTCOLOR));
            textOut(painter, chart.Stoppx + 4, row.labelRow, row.y2Text);
        }
    }

    const XGrid x = xGrid(chart, m_separator);
    for (const XGridLine& line : x.lines) {
        painter.setPen(lineColour);
        lineBetween(painter, line.column, chart.Starty, line.column, chart.Stoppy);
        if (line.labelled) {
            painter.setPen(colourOf(chart.xAchse.TXTCOLOR));
            textOut(painter, line.labelLeft, line.labelTop, line.text);
        }
    }
    // Only linear axes set maxText, so log axes draw no separate upper label.
    if (!x.maxText.empty()) {
        painter.setPen(colourOf(chart.xAchse.TXTCOLOR));
        textOut(painter, x.maxLeft, x.maxTop, x.maxText);
    }
}

void ChartRenderer::drawLegend(const XyChart& chart, QPainter& painter) {
    // Six equal columns by integer division: a 640-pixel width gives 106-pixel columns.
    const int columnWidth = chart.paintWidth() / kChartChannels;
    const int top = chart.paintHeight() - chart.ShortTxtHeight;
    painter.setFont(m_bold);
    for (int k = 1; k <= kChartChannels; ++k) {
        const int left = (k - 1) * columnWidth;
        painter.setPen(colourOf(chart.LineColor));
        painter.setBrush(colourOf(chart.Data[k].DATACOLOR));
        painter.drawRect(
            QRectF(centre(left + 2, top), centre(left + columnWidth + 2, chart.paintHeight() - 1)));
        painter.setPen(colourOf(chart.BackGroundColor));
        // The heading is drawn in the background colour on the channel-coloured fill.
        textOut(painter, left + 4, top + 3, legendHeading(chart, k));
        // The channel text sits in the lower half of the legend band, cut to the column's width.
        textWithin(painter, left + 4,
                   chart.paintHeight() - int(roundHalfEven(chart.ShortTxtHeight / 2.0)) + 2,
                   columnWidth - 6, chart.shownChannelText(k));
    }
}

void ChartRenderer::RasterDiagramm(XyChart& chart, QPainter& painter) {
    // Limit curves are drawn against the y axis of the current channel (xykanal).
    const int axis = chart.channelAxis(chart.xykanal);
    for (int j = 1; j <= 2; ++j) {
        const tdata& limit = chart.Intervall[j];
        // A limit curve needs at least two points and must be visible.
        if (limit.DATAxCount < 2 || !limit.DATAVISIBLE) {
            continue;
        }
        painter.setPen(QPen(colourOf(limit.DATACOLOR), std::max<int>(limit.DATAPENwidth, 1)));
        limitColumns(chart, limit, axis, m_columns);
        // GrafikMode 1 draws the limit as columns; any other mode draws a vertical line from the
        // frame's bottom to each polyline point.
        if (chart.GrafikMode == 1) {
            drawColumns(painter, painter.pen(), m_columns);
            continue;
        }
        columnPolyline(m_columns, m_points);
        for (const PixelPoint& point : m_points) {
            lineBetween(painter, point.x, chart.Stoppy, point.x, point.y);
        }
    }
}

// Limits come first so the channels cover them; cursor lines, markers and texts are then drawn
// over the curves.
void ChartRenderer::DataDiagramm(XyChart& chart, QPainter& painter) {
    painter.setBrush(Qt::NoBrush);
    RasterDiagramm(chart, painter);
    for (int k = 1; k <= kChartChannels; ++k) {
        drawChannel(chart, painter, k);
    }
    drawCursorLines(chart, painter);
    for (int marker = 1; marker <= 2; ++marker) {
        if (chart.xyMarker.bMarkerOn[marker]) {
            PaintLINMarker(chart, painter, marker);
        }
    }
    painter.setFont(m_regular);
    if (const std::string& text = chart.shownGraphText(); !text.empty()) {
        // Clamped to 1..kChartChannels so an out-of-range cursor index never reads outside Data.
        const int cursorChannel = std::clamp<int>(chart.xyCursor.index, 1, kChartChannels);
        painter.setPen(colourOf(chart.Data[cursorChannel].DATACOLOR));
        wrappedText(painter, chart.Startx + 3, chart.Starty + 5, chart.Stoppx - chart.Startx - 6,
                    text);
    }
    painter.setPen(colourOf(chart.xAchse.TXTCOLOR));
    textOut(painter, chart.Stoppx + 11, chart.Stoppy - 1, chart.xAchse.INFO);
    for (int k = 1; k <= kChartChannels; ++k) {
        if (!chart.ShowOptionString[k].empty()) {
            painter.setPen(colourOf(chart.Data[k].DATACOLOR));
            // 20 pixels apart per channel: channel 1 at Starty + 23, channel 6 at Starty + 123.
            textOut(painter, chart.Startx + 3, chart.Starty + 3 + kOptionTextSpacing * k,
                    chart.ShowOptionString[k]);
        }
    }
}

void ChartRenderer::drawChannel(XyChart& chart, QPainter& painter, int channel) {
    const tdata& data = chart.Data[channel];
    if (data.DATAxCount == 0 || !data.DATAVISIBLE) {
        return;
    }
    const int axis = chart.channelAxis(channel);
    QPen pen(colourOf(data.DATACOLOR), std::max<int>(data.DATAPENwidth, 1));
    painter.setPen(pen);
    // With no decimation every point is drawn as a polyline split at its breaks; otherwise the
    // points are reduced to one span per pixel column.
    if (chart.GrafikMode == 1 && m_decimation == Decimation::None) {
        curvePolyline(chart, data, axis, m_decimation, m_points, &m_breaks);
        drawPolyline(painter, m_points, m_breaks);
        return;
    }
    if (chart.GrafikMode == 1) {
        curveColumns(chart, data, axis, m_columns);
        drawColumns(painter, pen, m_columns);
        return;
    }
    // Other modes draw bar stems; the first point is drawn here with 2 decimals, the stems from
    // curveStems with 3.
    if (std::isfinite(data.DATAx[0]) && std::isfinite(data.DATAy[0])) {
        drawStem(chart, painter, {chart.xPixel(data.DATAx[0]), chart.GetyLIN(axis, data.DATAy[0])},
                 data.DATAy[0], 2);
    }
    for (const BarStem& stem : curveStems(chart, data, axis)) {
        drawStem(chart, painter, stem.top, stem.value, 3);
    }
}

void ChartRenderer::drawStem(XyChart& chart, QPainter& painter, PixelPoint top, float value,
                             int decimals) {
    lineBetween(painter, top.x, chart.Stoppy, top.x, top.y);
    // The value is written only when its label would start inside the paint box, at least 7 pixels
    // from the left and 25 from the top.
    if (top.x >= kBarLabelLeft && top.y >= kBarLabelAbove) {
        textOut(painter, top.x - kBarLabelLeft, top.y - kBarLabelAbove,
                fixedText(value, decimals, m_separator));
    }
}

void ChartRenderer::drawPolyline(QPainter& painter, const std::vector<PixelPoint>& points,
                                 const PolylineBreaks& breaks) {
    m_painted.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        m_painted[i] = centre(points[i].x, points[i].y);
    }
    std::size_t begin = 0;
    // Breaks are the indices where a new piece starts: 10 points with breaks {4} draw points 0..3
    // and 4..9. A piece of a single point draws nothing.
    for (std::size_t piece = 0; piece <= breaks.size(); ++piece) {
        const std::size_t end = piece < breaks.size() ? breaks[piece] : points.size();
        if (end - begin >= 2) {
            painter.drawPolyline(m_painted.data() + begin, int(end - begin));
        }
        begin = end;
    }
}

// A column's points form one vertical run of pixels: drawn as a rectangle of the pen's width,
// exact for the 1-pixel pen and much cheaper than stroking. Only the segments between
// columns are stroked; those along a row lie inside the rectangles already.
void ChartRenderer::drawColumns(QPainter& painter, const QPen& pen,
                                const std::vector<ColumnSpan>& columns) {
    const int width = std::max(1, pen.width());
    // On a plain image target the pixels are written directly, and none of the QPainter work below
    // runs.
    if (const auto target = rasterTarget(painter)) {
        rasterColumns(*target, columns, width, pen.color().rgba());
        return;
    }
    // Centres the rectangle on the pen: width 3 extends one pixel each side, width 4 one to the
    // left or top and two to the right or bottom.
    const int before = (width - 1) / 2;
    m_spans.clear();
    m_connectors.clear();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnSpan& c = columns[i];
        m_spans.emplace_back(c.x - before, c.low - before, width, c.high - c.low + width);
        // A connector is needed only for joined columns whose previous column is not directly
        // adjacent or does not end at this one's first row; otherwise the rectangles already
        // touch.
        if (i > 0 && c.joined && (columns[i - 1].last != c.first || columns[i - 1].x + 1 != c.x)) {
            m_connectors.emplace_back(centre(columns[i - 1].x, columns[i - 1].last),
                                      centre(c.x, c.first));
        }
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(pen.color());
    // Without antialiasing the rectangles' edges fall exactly on pixel boundaries.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawRects(m_spans.data(), int(m_spans.size()));
    painter.restore();
    // The connectors are stroked with the restored, antialiased channel pen.
    painter.drawLines(m_connectors.data(), int(m_connectors.size()));
}

void ChartRenderer::drawCursorLines(XyChart& chart, QPainter& painter) {
    tCursordata& cursor = chart.xyCursor;
    if (cursor.mode == 0) {
        // Painting with the cursor off also clears its set positions.
        cursor.sindex = 0;
    }
    // The lines take the current channel's colour (xykanal, clamped), not that of the cursor's
    // channel.
    QPen pen(colourOf(chart.Data[std::clamp(chart.xykanal, 1, kChartChannels)].DATACOLOR), 1);
    pen.setStyle(Qt::DashDotLine);
    painter.setPen(pen);
    // At most two positions are drawn; non-finite ones are skipped.
    for (int k = 1; k <= std::min<int>(cursor.sindex, 2); ++k) {
        if (!std::isfinite(cursor.s[k])) {
            continue;
        }
        // Mode 1 draws vertical lines; any other non-zero mode draws horizontal ones. Mode 0 never
        // reaches here, since sindex was cleared.
        if (cursor.mode == 1) {
            const int column = chart.xPixel(cursor.s[k]);
            lineBetween(painter, column, chart.Stoppy, column, chart.Starty);
        } else {
            // y positions are values on the cursor channel's own axis.
            const int row = chart.GetyLIN(chart.channelAxis(cursor.index), cursor.s[k]);
            lineBetween(painter, chart.Stoppx, row, chart.Startx, row);
        }
    }
}

void ChartRenderer::PaintLINMarker(XyChart& chart, QPainter& painter, int marker) {
    const tMarker& m = chart.xyMarker;
    if (!std::isfinite(m.x[marker]) || !std::isfinite(m.y[marker])) {
        return;
    }
    const int column = chart.GetXLIN(m.x[marker]);
    // The marker's y value is read on the axis given by bWerteausYAchse.
    const int row = chart.GetyLIN(m.bWerteausYAchse, m.y[marker]);
    painter.setPen(QPen(colourOf(chart.xAchse.TXTCOLOR), kMarkerPenWidth));
    // A cross 21 pixels wide and high, drawn with a 4-pixel pen.
    lineBetween(painter, column - kMarkerArm, row, column + kMarkerArm, row);
    lineBetween(painter, column, row - kMarkerArm, column, row + kMarkerArm);
    if (!m.stMarkerText[marker].empty()) {
        textOut(painter, column + 5, row + 5, m.stMarkerText[marker]);
    }
}

} // namespace z5::charts
