/*
 * Paints the waterfall through QPainter, either onto a caller's painter or into a new image. paint
 * runs ResetDiagramm first, because its setPaintSize call lays out the plane that every later step
 * reads. DataDiagramm then draws the slices, the fixed cursor positions and the x caption. Slice
 * shapes come from `m_shaper`. When the painter yields a raster target and `m_paintedSlices` is
 * false, fills and curves are written straight into its pixels, with the overlaps computed once by
 * `m_fills`; otherwise each slice is drawn as a polygon and a polyline.
 */
#include "charts/WaterfallRenderer.h"

#include "charts/ChartRenderer.h"
#include "charts/WaterfallGrid.h"
#include "core/QtText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <span>

namespace z5::charts {

namespace {

using waterfall::SliceShape;

constexpr int kFontPointSize = 8;
constexpr int kCurveWidth = 2;          // pixels
constexpr int kCursorPositionWidth = 4; // pixels

// Offsets of the texts around the back plane, pixels.
constexpr int kVersionLeftOfEnd = 50;
constexpr int kVersionAbovePlane = 22;
constexpr int kYLabelLeft = 25;
constexpr int kY1CaptionLeft = 50;
constexpr int kY2CaptionLeftOfEnd = 40;
constexpr int kCaptionTop = 4;
constexpr int kFrontYLabelLeft = 20;
constexpr int kRightLabelGap = 4;

// Pixel centres: a 1-pixel line along a column or row covers exactly that column or row.
QPointF centre(int x, int y) {
    return QPointF(x + 0.5, y + 0.5);
}

void lineBetween(QPainter& painter, int x1, int y1, int x2, int y2) {
    painter.drawLine(centre(x1, y1), centre(x2, y2));
}

// Text with its top-left corner at (x, y), as the chart's positions are given.
void textOut(QPainter& painter, int x, int y, const std::string& text) {
    // drawText takes a baseline, so the ascent is added to put the text's top at y.
    painter.drawText(QPointF(x, y + painter.fontMetrics().ascent()), qs(text));
}

QFont chartFont(const char* family, bool boldItalic) {
    QFont font(QString::fromLatin1(family), kFontPointSize);
    font.setBold(boldItalic);
    font.setItalic(boldItalic);
    return font;
}

} // namespace

// The version text uses a bold italic serif font and everything else a regular sans font, both at
// 8 points.
WaterfallRenderer::WaterfallRenderer(char decimalSeparator)
    : m_separator(decimalSeparator), m_versionFont(chartFont("Times New Roman", true)),
      m_regular(chartFont("Arial", false)) {}

void WaterfallRenderer::paint(WaterfallChart& chart, QPainter& painter, int width, int height) {
    // Saving and restoring keeps the pens, fonts and hints set here from reaching the caller.
    // Shapes are drawn aliased and text smoothed.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    ResetDiagramm(chart, painter, width, height);
    DataDiagramm(chart, painter);
    painter.restore();
}

QImage WaterfallRenderer::renderImage(WaterfallChart& chart, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    paint(chart, painter, width, height);
    return image;
}

void WaterfallRenderer::ResetDiagramm(WaterfallChart& chart, QPainter& painter, int width,
                                      int height) {
    // This must come first: Startx..Stoppy and d3xoff/d3yoff, used by every step below, come from
    // this layout.
    chart.setPaintSize(width, height);
    const QColor background = colourOf(chart.BackGroundColor);
    painter.fillRect(0, 0, width, height, background);
    painter.setPen(QPen(colourOf(chart.DataLineColor), 1));
    painter.setBrush(background);
    // The outer frame, then the back plane, outlined and filled with the background by the brush
    // set above.
    painter.drawRect(QRectF(centre(1, 1), centre(width - 1, height - 1)));
    painter.drawRect(
        QRectF(centre(chart.Startx, chart.Starty), centre(chart.Stoppx, chart.Stoppy)));
    // The brush is cleared so the shapes drawn after this stay outlines.
    painter.setBrush(Qt::NoBrush);

    if (!chart.versionsinfo.empty()) {
        painter.setFont(m_versionFont);
        painter.setPen(Qt::black);
        textOut(painter, chart.Stoppx - kVersionLeftOfEnd, chart.Starty - kVersionAbovePlane,
                chart.versionsinfo);
    }
    painter.setFont(m_regular);
    drawYAxes(chart, painter);
    drawXGrid(chart, painter);
    drawBox(chart, painter);
}

void WaterfallRenderer::drawYAxes(const WaterfallChart& chart, QPainter& painter) {
    const waterfall::YGrid grid = waterfall::yGrid(chart, m_separator);
    const tachse& y1 = chart.YAchse[1];
    const tachse& y2 = chart.YAchse[2];
    painter.setPen(colourOf(y1.TXTCOLOR));
    // ACHSEOFF hides only an axis' texts; the grid lines below are drawn either way.
    if (!y1.ACHSEOFF) {
        textOut(painter, chart.Startx - kYLabelLeft, grid.y1MinRow, grid.y1MinText);
        textOut(painter, chart.Startx - kY1CaptionLeft, kCaptionTop, y1.INFO);
    }
    painter.setPen(colourOf(y2.TXTCOLOR));
    if (!y2.ACHSEOFF) {
        textOut(painter, chart.Stoppx - kY2CaptionLeftOfEnd, kCaptionTop, y2.INFO);
        textOut(painter, chart.Stoppx + kRightLabelGap, grid.y2MinRow, grid.y2MinText);
    }
    const QColor lineColour = colourOf(chart.DataLineColor);
    for (const waterfall::YStep& step : grid.steps) {
        if (step.lineRow >= 0) {
            painter.setPen(lineColour);
            // Each interior grid line runs across the back plane and then down-left along the left
            // wall to the front edge.
            lineBetween(painter, chart.Startx, step.lineRow, chart.Stoppx, step.lineRow);
            lineBetween(painter, chart.Startx, step.lineRow, chart.Startx - chart.d3xoff,
                        step.lineRow + chart.d3yoff);
        }
        if (!step.labelled) {
            continue;
        }
        if (!y1.ACHSEOFF) {
            painter.setPen(colourOf(y1.TXTCOLOR));
            textOut(painter, chart.Startx - kYLabelLeft, step.yTxtpos, step.y1Text);
            // y1 labels repeat at the front edge, shifted by the full depth; y2 has labels on the
            // back plane only.
            textOut(painter, chart.Startx - kFrontYLabelLeft - chart.d3xoff,
                    step.yTxtpos + chart.d3yoff, step.y1Text);
        }
        if (!y2.ACHSEOFF) {
            painter.setPen(colourOf(y2.TXTCOLOR));
            textOut(painter, chart.Stoppx + kRightLabelGap, step.yTxtpos, step.y2Text);
        }
    }
}

void WaterfallRenderer::drawXGrid(const WaterfallChart& chart, QPainter& painter) {
    const waterfall::XGrid grid = waterfall::xGrid(chart, m_separator);
    const QColor lineColour = colourOf(chart.DataLineColor);
    const QColor textColour = colourOf(chart.xAchse.TXTCOLOR);
    for (const waterfall::XLine& line : grid.lines) {
        painter.setPen(lineColour);
        lineBetween(painter, line.column, chart.Starty, line.column, chart.Stoppy);
        // Only a logarithmic axis carries its lines across the floor to the front edge.
        if (chart.xAchse.LOGMODE) {
            lineBetween(painter, line.column, chart.Stoppy, line.column - chart.d3xoff,
                        chart.Stoppy + chart.d3yoff);
        }
        if (line.labelled) {
            painter.setPen(textColour);
            textOut(painter, line.labelX, line.labelY, line.text);
        }
    }
    // Only the linear grid sets this text.
    if (!grid.maxText.empty()) {
        painter.setPen(textColour);
        textOut(painter, grid.maxX, grid.maxY, grid.maxText);
    }
}

void WaterfallRenderer::drawBox(const WaterfallChart& chart, QPainter& painter) {
    const int frontLeft = chart.Startx - chart.d3xoff;
    const int frontBottom = chart.Stoppy + chart.d3yoff;
    painter.setPen(colourOf(chart.DataLineColor));
    // The floor runs from the back plane's bottom left to the front left, along the front edge,
    // and back to the back plane's bottom right.
    const QPointF floor[] = {centre(chart.Startx, chart.Stoppy), centre(frontLeft, frontBottom),
                             centre(chart.Stoppx - chart.d3xoff, frontBottom),
                             centre(chart.Stoppx, chart.Stoppy)};
    painter.drawPolyline(floor, 4);
    // The left wall runs from the back plane's top left to the front's top left, then down to the
    // front's bottom left.
    const QPointF wall[] = {centre(chart.Startx, chart.Starty),
                            centre(frontLeft, chart.Starty + chart.d3yoff),
                            centre(frontLeft, frontBottom)};
    painter.drawPolyline(wall, 3);

    for (const waterfall::DepthLine& line : waterfall::depthLines(chart, m_separator)) {
        // Each depth line gets its floor position from Getxvonz/Getyvonz, and its z label sits at
        // the floor line's right end.
        painter.setPen(colourOf(chart.DataLineColor));
        lineBetween(painter, line.floorLeftX, line.floorY, line.wallTopX, line.wallTopY);
        lineBetween(painter, line.floorLeftX, line.floorY, line.floorRightX, line.floorY);
        painter.setPen(colourOf(chart.xAchse.TXTCOLOR));
        textOut(painter, line.floorRightX, line.floorY, line.text);
    }
}

void WaterfallRenderer::DataDiagramm(WaterfallChart& chart, QPainter& painter) {
    drawSlices(chart, painter);
    drawCursorPositions(chart, painter);
    painter.setFont(m_regular);
    painter.setPen(colourOf(chart.xAchse.TXTCOLOR));
    // The x caption goes at the front edge's right corner.
    textOut(painter, chart.Stoppx - chart.d3xoff, chart.Stoppy + chart.d3yoff, chart.xAchse.INFO);
}

void WaterfallRenderer::drawSlices(const WaterfallChart& chart, QPainter& painter) {
    const int count = chart.sliceCount();
    // Shapes live in member storage reused between paints; shape k holds slice k + 1.
    m_shapes.resize(static_cast<std::size_t>(count));
    for (int j = 1; j <= count; ++j) {
        m_shaper.shape(chart, j, m_shapes[static_cast<std::size_t>(j - 1)]);
    }
    // Without a raster target, or with `m_paintedSlices` set, every slice goes through paintSlice.
    const auto target = m_paintedSlices ? std::nullopt : rasterTarget(painter);
    if (!target) {
        for (const SliceShape& shape : m_shapes) {
            paintSlice(painter, shape);
        }
        return;
    }
    // Back to front, each slice's fill and then its curve, as painted; the parts of the fills
    // that nearer fills cover are left out.
    m_fills.compute(m_shapes, target->width);
    // Colours are converted once to ARGB words for the raster writes.
    const std::uint32_t fill = colourOf(kSliceFillColour).rgba();
    const std::uint32_t curve = colourOf(kSliceCurveColour).rgba();
    for (std::size_t k = 0; k < m_shapes.size(); ++k) {
        const SliceShape& shape = m_shapes[k];
        if (!shape.drawn) {
            continue;
        }
        waterfall::rasterFillRuns(*target, m_fills.runs(k), fill);
        // Only the first `curvePoints` points form the curve.
        waterfall::rasterCurve(*target, std::span(shape.points).first(shape.curvePoints), curve);
    }
}

// One slice through QPainter: its fill as one polygon along the pixel edges of the filled
// columns, then its curve through the pixel corners (a 2-pixel pen covers the pixels left of
// and above each point, as the image path does).
void WaterfallRenderer::paintSlice(QPainter& painter, const SliceShape& shape) {
    if (!shape.drawn) {
        return;
    }
    // The polygon runs along pixel edges, so its bottom lies one past the floor row.
    const int below = shape.floor + 1;
    m_outline.clear();
    m_outline.emplace_back(shape.firstColumn, below);
    int previous = waterfall::kNoFill;
    // Equal neighbouring tops merge into one horizontal edge, and a column without fill gets a
    // zero-height top at `below`. Example: tops 10, 10, 12 from column 5 with below 20 give
    // (5,20), (5,10), (7,10), (7,12), (8,12), (8,20).
    for (std::size_t i = 0; i < shape.tops.size(); ++i) {
        const int top = shape.tops[i] == waterfall::kNoFill ? below : shape.tops[i];
        const int x = shape.firstColumn + static_cast<int>(i);
        if (top == previous) {
            m_outline.back().setX(x + 1); // the same top continues
            continue;
        }
        m_outline.emplace_back(x, top);
        m_outline.emplace_back(x + 1, top);
        previous = top;
    }
    m_outline.emplace_back(shape.firstColumn + static_cast<int>(shape.tops.size()), below);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colourOf(kSliceFillColour));
    // The polygon closes back to its start along `below`.
    painter.drawPolygon(m_outline.data(), static_cast<int>(m_outline.size()), Qt::OddEvenFill);

    m_curve.clear();
    for (std::size_t i = 0; i < shape.curvePoints; ++i) {
        m_curve.emplace_back(shape.points[i].x, shape.points[i].y);
    }
    QPen pen(colourOf(kSliceCurveColour), kCurveWidth);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(m_curve.data(), static_cast<int>(m_curve.size()));
}

void WaterfallRenderer::drawCursorPositions(WaterfallChart& chart, QPainter& painter) {
    waterfall::tCursor& cursor = chart.Cursor;
    if (cursor.mode == 0) {
        // With the cursor off the fixed positions are dropped, so none stays drawn and the next
        // press sets position 1.
        cursor.sindex = 0;
    }
    painter.setPen(QPen(colourOf(chart.DataLineColor), kCursorPositionWidth));
    for (int k = 1; k <= std::min<int>(cursor.sindex, 2); ++k) {
        const float s = cursor.s[static_cast<std::size_t>(k)];
        if (cursor.mode == 1) {
            // Fixed positions are drawn on the back plane, not shifted by the depth of the slice
            // being read.
            const int column = chart.xPixel(s);
            lineBetween(painter, column, chart.Stoppy, column, chart.Starty);
        } else if (cursor.mode == 2) {
            // Levels are drawn on y1, as cursorPressed reads them.
            const int row = chart.GetyLIN(1, s);
            lineBetween(painter, chart.Stoppx, row, chart.Startx, row);
        }
    }
}

void WaterfallRenderer::SetCursor(QPainter& painter, const WaterfallChart& chart,
                                  const waterfall::CursorLine& line) {
    QPen pen(colourOf(chart.DataLineColor), 1);
    pen.setStyle(Qt::DotLine);
    // State is saved so the dotted pen and the aliasing hint go no further. centre puts both ends
    // on pixel centres, so `from` and `to` are both drawn.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(pen);
    if (line.vertical) {
        lineBetween(painter, line.at, line.from, line.at, line.to);
    } else {
        lineBetween(painter, line.from, line.at, line.to, line.at);
    }
    painter.restore();
}

} // namespace z5::charts
