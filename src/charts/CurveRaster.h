#pragma once

#include "charts/CurvePath.h"

#include <cstdint>
#include <vector>

namespace z5::charts {

// A 32-bit pixel buffer (0xAARRGGBB, opaque or premultiplied) that curves are drawn into
// directly: the per-pixel work of thousands of short antialiased segments costs a fraction
// of a general-purpose stroker's. Borrowed; the owner keeps the pixels alive.
struct RasterTarget {
    std::uint32_t* bits = nullptr;
    int wordsPerLine = 0;
    int width = 0;
    int height = 0;
};

// Draws a curve given as column spans with a pen of `penWidth` pixels and opaque colour
// `argb`: each column's run of rows as a solid bar of the pen's width, and antialiased
// segments between neighbouring columns' last and first points, none across a break. The
// same pixels as an antialiased polyline through every point, up to the coverage of single
// edge pixels. Pixels outside the target are skipped.
void rasterColumns(const RasterTarget& target, const std::vector<ColumnSpan>& columns, int penWidth,
                   std::uint32_t argb);

} // namespace z5::charts
