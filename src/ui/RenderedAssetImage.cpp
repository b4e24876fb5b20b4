/*
 * Draws bundled images to fit a box and keeps each result under a key made of asset and box size.
 * A cache hit returns before any file is touched; otherwise the source is loaded, scaled, painted
 * and stored. Failures are not stored, so the next call tries again.
 */
#include "RenderedAssetImage.h"

#include "AppResources.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <charconv>
#include <cmath>

namespace ui {

namespace {

int g_drawCount = 0;

QHash<QString, QImage> &cache()
{
    static QHash<QString, QImage> images;
    return images;
}

// 44 gives "44", which becomes "44.0"; 0.1 stays as it is, and so does "1e+20", where an added
// ".0" would spoil the number.
QString shortestDecimal(double value)
{
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

QString renderedAssetCacheKey(const QString &asset, double boxWidth, double boxHeight)
{
    return asset + QLatin1Char('-') + shortestDecimal(boxWidth) + QLatin1Char('x') + shortestDecimal(boxHeight);
}

std::optional<QImage> renderedAssetImage(const QString &asset, double boxWidth, double boxHeight)
{
    const QString key = renderedAssetCacheKey(asset, boxWidth, boxHeight);
    if (const auto found = cache().constFind(key); found != cache().constEnd())
        return *found;

    ensureAppResources();
    const QString svgPath = QStringLiteral(":/images/") + asset + QStringLiteral(".svg");
    const QString pngPath = QStringLiteral(":/images/") + asset + QStringLiteral(".png");
    QSvgRenderer svg;
    QImage bitmap;
    QSizeF size;
    // The PNG serves when the SVG is missing or does not load.
    if (QFile::exists(svgPath) && svg.load(svgPath)) {
        size = svg.defaultSize();
    } else if (QFile::exists(pngPath)) {
        bitmap = QImage(pngPath);
        size = bitmap.size();
    }
    // Written as negated comparisons so that NaN is refused along with zero and negative sizes.
    if (!(size.width() > 0 && size.height() > 0) || !(boxWidth > 0 && boxHeight > 0))
        return std::nullopt;

    // A 100x50 image in a 44x34 box: min(0.44, 0.68) is 0.44, giving 44x22.
    const double scale = std::min(boxWidth / size.width(), boxHeight / size.height());
    const QSize output(qRound(size.width() * scale), qRound(size.height() * scale));
    // Rounding can flatten a thin image: 1000x1 in a 10x10 box becomes 10x0.
    if (output.isEmpty())
        return std::nullopt;
    const qreal ratio = std::max<qreal>(2.0, qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
    QImage image(output * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF target(QPointF(0, 0), QSizeF(image.size()));
        if (svg.isValid())
            svg.render(&painter, target);
        else
            painter.drawImage(target, bitmap);
    }
    // Set after painting: the target above is in pixels, and a ratio set earlier would make the
    // painter scale it again.
    image.setDevicePixelRatio(ratio);
    ++g_drawCount;
    cache().insert(key, image);
    return image;
}

int renderedAssetDrawCount()
{
    return g_drawCount;
}

} // namespace ui
