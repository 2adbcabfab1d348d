#include "charts/CurvePath.h"

#include "charts/XyChart.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace z5::charts {

namespace {

// Index of the first drawn point: the last one at or below the x axis' lower end, or the
// first when none is. Nothing when no point after the first lies above the lower end.
std::optional<std::uint32_t> firstDrawnIndex(const XyChart& chart, const tdata& curve,
                                             std::uint32_t count) {
    for (std::uint32_t j = 1; j < count; ++j) {
        if (curve.DATAx[j] > chart.xAchse.MIN) {
            return j - 1;
        }
    }
    return std::nullopt;
}

// Columns of many points on the x axis, exactly as XyChart::xPixel gives them. On a
// logarithmic axis the frequency bounds of the last column are kept, so that ascending
// points need a logarithm only when they enter a new column, not once per point.
class ColumnMapper {
public:
    explicit ColumnMapper(const XyChart& chart) : m_chart(chart) {
        const tachse& x = chart.xAchse;
        m_cached = x.LOGMODE && x.MIN > 0.0f && x.Lines > 0 && chart.Stoppx > chart.Startx;
    }

    int operator()(float value) {
        if (!m_cached) {
            return m_chart.xPixel(value);
        }
        if (value >= m_lower && value < m_upper) {
            return m_column;
        }
        m_column = m_chart.GetXlogF(value);
        // Bounds a little inside the exact ones: a point that close to a boundary takes the
        // exact transform.
        constexpr double kInside = 1e-12;
        m_lower = m_column == m_chart.Startx ? -std::numeric_limits<double>::infinity()
                                             : bound(m_column - 0.5) * (1.0 + kInside);
        m_upper = m_column == m_chart.Stoppx ? std::numeric_limits<double>::infinity()
                                             : bound(m_column + 0.5) * (1.0 - kInside);
        return m_column;
    }

private:
    // The frequency at which GetXlogF's unrounded column equals `column`.
    double bound(double column) const {
        const tachse& x = m_chart.xAchse;
        return x.MIN * std::pow(10.0, x.Lines * (column - m_chart.Startx) /
                                          (m_chart.Stoppx - m_chart.Startx));
    }

    const XyChart& m_chart;
    bool m_cached = false;
    int m_column = 0;
    double m_lower = 0.0; // empty until the first point
    double m_upper = 0.0;
};

// Whether a point has a place on the chart.
inline bool drawable(float x, float y) {
    return std::isfinite(x) && std::isfinite(y);
}

void collectColumns(XyChart& chart, const tdata& curve, int axis, std::uint32_t start,
                    std::uint32_t count, std::vector<ColumnSpan>& out) {
    ColumnMapper column(chart);
    const YMapping row = chart.yMapping(axis);
    ColumnSpan span;
    bool open = false;   // `span` holds a point
    bool broken = false; // a point was left out since the span's last one
    for (std::uint32_t i = start; i < count; ++i) {
        if (!drawable(curve.DATAx[i], curve.DATAy[i])) {
            broken = true;
            continue;
        }
        const int x = column(curve.DATAx[i]);
        const int y = row(curve.DATAy[i]);
        if (!open || broken || x != span.x) {
            if (open) {
                out.push_back(span);
            }
            span = {x, y, y, y, y, true, open && !broken};
            open = true;
            broken = false;
            continue;
        }
        span.last = y;
        if (y < span.low) {
            span.low = y;
            span.lowFirst = false;
        } else if (y > span.high) {
            span.high = y;
            span.lowFirst = true;
        }
    }
    if (open) {
        out.push_back(span);
    }
}

void appendDistinct(std::vector<PixelPoint>& out, PixelPoint point) {
    if (out.empty() || !(out.back() == point)) {
        out.push_back(point);
    }
}

} // namespace

void curveColumns(XyChart& chart, const tdata& curve, int axis, std::vector<ColumnSpan>& out) {
    out.clear();
    const std::uint32_t count = std::min(curve.DATAxCount, kChartPoints);
    if (const auto start = firstDrawnIndex(chart, curve, count)) {
        collectColumns(chart, curve, axis, *start, count, out);
    }
}

void limitColumns(XyChart& chart, const tdata& curve, int axis, std::vector<ColumnSpan>& out) {
    out.clear();
    const std::uint32_t count = std::min(curve.DATAxCount, kChartPoints);
    if (count > 1) {
        collectColumns(chart, curve, axis, 0, count, out);
    }
}

void columnPolyline(const std::vector<ColumnSpan>& columns, std::vector<PixelPoint>& out,
                    PolylineBreaks* breaks) {
    out.clear();
    if (breaks != nullptr) {
        breaks->clear();
    }
    for (const ColumnSpan& c : columns) {
        if (!c.joined && !out.empty()) {
            if (breaks != nullptr) {
                breaks->push_back(out.size());
            }
            out.push_back({c.x, c.first}); // a new piece, even on the last piece's end
        }
        appendDistinct(out, {c.x, c.first});
        appendDistinct(out, {c.x, c.lowFirst ? c.low : c.high});
        appendDistinct(out, {c.x, c.lowFirst ? c.high : c.low});
        appendDistinct(out, {c.x, c.last});
    }
}

void curvePolyline(XyChart& chart, const tdata& curve, int axis, Decimation decimation,
                   std::vector<PixelPoint>& out, PolylineBreaks* breaks) {
    if (decimation == Decimation::MinMaxPerColumn) {
        std::vector<ColumnSpan> columns;
        curveColumns(chart, curve, axis, columns);
        columnPolyline(columns, out, breaks);
        return;
    }
    out.clear();
    if (breaks != nullptr) {
        breaks->clear();
    }
    const std::uint32_t count = std::min(curve.DATAxCount, kChartPoints);
    const auto start = firstDrawnIndex(chart, curve, count);
    if (!start) {
        return;
    }
    bool broken = false;
    for (std::uint32_t i = *start; i < count; ++i) {
        if (!drawable(curve.DATAx[i], curve.DATAy[i])) {
            broken = true;
            continue;
        }
        if (broken && !out.empty() && breaks != nullptr) {
            breaks->push_back(out.size());
        }
        broken = false;
        out.push_back({chart.xPixel(curve.DATAx[i]), chart.GetyLIN(axis, curve.DATAy[i])});
    }
}

std::vector<BarStem> curveStems(XyChart& chart, const tdata& curve, int axis) {
    std::vector<BarStem> stems;
    const std::uint32_t count = std::min(curve.DATAxCount, kChartPoints);
    const auto start = firstDrawnIndex(chart, curve, count);
    if (!start) {
        return stems;
    }
    for (std::uint32_t i = *start; i < count; ++i) {
        if (!drawable(curve.DATAx[i], curve.DATAy[i])) {
            continue;
        }
        const BarStem stem{{chart.xPixel(curve.DATAx[i]), chart.GetyLIN(axis, curve.DATAy[i])},
                           curve.DATAy[i]};
        if (!stems.empty() && stems.back().top.x == stem.top.x) {
            if (stem.top.y < stems.back().top.y) {
                stems.back() = stem;
            }
            continue;
        }
        stems.push_back(stem);
    }
    return stems;
}

} // namespace z5::charts
