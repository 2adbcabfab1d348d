/*
 * Writes the chart to a file whose format follows the name. A ".svg" name is drawn through a
 * QSvgGenerator by the caller's draw callback. Any other name gets the raster callback's image,
 * always saved as PNG whatever its suffix.
 */
#include "charts/ChartPicture.h"

#include <QFileInfo>
#include <QPainter>
#include <QSvgGenerator>

namespace z5::charts {

SavedPicture saveChartPicture(const QString& path, QSize size, const QString& title,
                              const std::function<QImage()>& raster,
                              const std::function<void(QPainter&)>& draw) {
    SavedPicture picture{path, false};
    // "plot" becomes "plot.png"; a name already carrying any suffix is kept.
    if (QFileInfo(picture.file).suffix().isEmpty()) {
        picture.file += QStringLiteral(".png"); // a name typed without its type
    }
    if (picture.file.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setFileName(picture.file);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(title);
        QPainter painter;
        picture.saved = painter.begin(&svg);
        // When the painter cannot begin on the generator, draw is never called and the result is
        // false.
        if (picture.saved) {
            draw(painter);
            picture.saved = painter.end();
        }
    } else {
        picture.saved = raster().save(picture.file, "PNG");
    }
    return picture;
}

} // namespace z5::charts
