#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

class QPainter;

namespace z5::charts {

// A chart saved as a picture file.
struct SavedPicture {
    QString file; // the name written to (".png" added to a name without a type)
    bool saved = false;
};

// Saves a chart picture: an SVG drawing for a ".svg" name (`draw` paints the chart into a
// painter of `size`, titled `title`), else the PNG image `raster` gives.
SavedPicture saveChartPicture(const QString& path, QSize size, const QString& title,
                              const std::function<QImage()>& raster,
                              const std::function<void(QPainter&)>& draw);

} // namespace z5::charts
