/*
 * Turns symbol names into tinted square images drawn from bundled SVG icons. symbolImage finds the
 * file through the name table, looks in its own cache, and only then loads, draws, tints and
 * stores the icon. An unknown name, a size of zero or less and an icon that does not load all give
 * a null image. The image cache has no lock, so symbolImage must not run on two threads at once.
 */
#include "SymbolTable.h"

#include "AppResources.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <utility>

namespace ui {

namespace {

// System symbol name -> Bootstrap Icons file (resources/icons/bootstrap). The look differs from
// the original symbols; the meaning of each is kept.
constexpr std::pair<const char *, const char *> kSymbols[] = {
    {"arrow.down.circle.fill", "arrow-down-circle-fill"},
    {"arrow.right.circle.fill", "arrow-right-circle-fill"},
    {"arrow.up.right.square", "box-arrow-up-right"},
    {"books.vertical.fill", "bookshelf"},
    {"chart.bar.doc.horizontal", "file-earmark-bar-graph"},
    {"chart.xyaxis.line", "graph-up"},
    {"checklist", "list-check"},
    {"checkmark.seal.fill", "patch-check-fill"},
    {"chevron.left", "chevron-left"},
    {"chevron.left.forwardslash.chevron.right", "code-slash"},
    {"chevron.right", "chevron-right"},
    {"circle.lefthalf.filled", "circle-half"},
    {"doc.fill", "file-earmark-fill"},
    {"doc.richtext.fill", "file-earmark-richtext-fill"},
    {"exclamationmark.triangle.fill", "exclamation-triangle-fill"},
    {"graduationcap.fill", "mortarboard-fill"},
    {"house.fill", "house-fill"},
    {"info.circle.fill", "info-circle-fill"},
    // Study data stays on this computer: the device is a laptop here.
    {"iphone.and.arrow.forward", "laptop"},
    {"link", "link-45deg"},
    {"list.number", "list-ol"},
    {"lock.fill", "lock-fill"},
    {"magnifyingglass", "search"},
    {"moon", "moon"},
    {"pencil.and.scribble", "vector-pen"},
    {"person.crop.circle", "person-circle"},
    {"person.crop.circle.badge.checkmark", "person-check-fill"},
    {"person.crop.circle.fill", "person-fill"},
    {"play.rectangle.fill", "play-btn-fill"},
    {"rectangle.on.rectangle.angled", "window-stack"},
    {"safari", "compass"},
    {"sidebar.left", "layout-sidebar"},
    {"square.and.arrow.down", "download"},
    {"square.and.arrow.up", "box-arrow-up"},
    {"square.grid.2x2", "grid"},
    {"sun.max", "sun"},
    {"tray.full.fill", "inbox-fill"},
    {"wifi.exclamationmark", "wifi-off"},
    {"xmark.circle.fill", "x-circle-fill"},
    {"sparkles", "stars"},
    {"internaldrive.fill", "device-hdd-fill"},
    {"lock.shield.fill", "shield-lock-fill"},
    {"person.2.badge.gearshape", "person-gear"},
    {"checkmark.shield", "shield-check"},
    {"arrow.clockwise", "arrow-clockwise"},
    {"trash", "trash"},
    {"rectangle.portrait.and.arrow.right", "box-arrow-right"},
    {"play.fill", "play-fill"},
    {"play.circle.fill", "play-circle-fill"},
    {"person.crop.circle.badge.questionmark", "person-exclamation"},
    {"books.vertical", "bookshelf"},
    {"globe", "globe"},
    {"doc.on.doc", "copy"},
    {"checkmark", "check-lg"},
    {"bookmark", "bookmark"},
    {"bookmark.fill", "bookmark-fill"},
    {"checkmark.circle.fill", "check-circle-fill"},
    {"circle", "circle"},
    {"doc.questionmark", "file-earmark-x"},
    {"questionmark.square.dashed", "question-square"},
    {"xmark", "x-lg"},
    // The learner's screens; the nearest bundled icon where the set has none of that shape.
    {"arrow.down.circle", "arrow-down-circle-fill"},
    {"bookmark.slash", "bookmark"},
    {"checkmark.shield.fill", "shield-check"},
    {"clock.arrow.circlepath", "arrow-clockwise"},
    {"eye.slash.fill", "shield-lock-fill"},
    {"hand.raised.fill", "shield-lock-fill"},
    {"info.circle", "info-circle-fill"},
    {"internaldrive", "device-hdd-fill"},
    {"network", "globe"},
    {"note.text", "file-earmark-richtext-fill"},
    {"pencil.tip", "vector-pen"},
    {"play.circle", "play-circle-fill"},
    {"questionmark.circle.fill", "question-square"},
    {"square.and.pencil", "vector-pen"},
    {"tray.full", "inbox-fill"},
    {"chart.bar", "bar-chart"},
    {"chevron.up.chevron.down", "chevron-expand"},
    {"play.square.stack.fill", "collection-play-fill"},
    {"lock.shield", "shield-lock"},
    {"lock.circle", "lock"},
    {"wifi", "wifi"},
    {"arrow.clockwise.circle.fill", "arrow-clockwise"},
    {"arrow.counterclockwise", "arrow-counterclockwise"},
    {"checkmark.circle", "check-circle"},
    {"chevron.down", "chevron-down"},
    {"chevron.up", "chevron-up"},
    // The AI connection form.
    {"doc.on.clipboard", "clipboard"},
    {"eye", "eye"},
    {"eye.slash", "eye-slash"},
    {"minus.circle", "dash-circle"},
    {"xmark.octagon.fill", "x-octagon-fill"},
    // The AI connection screens.
    {"star.fill", "star-fill"},
    {"star", "star"},
    {"plus", "plus-lg"},
    {"pencil", "pencil"},
    {"plus.square.on.square", "copy"},
    {"exclamationmark.triangle", "exclamation-triangle"},
    {"lock.trianglebadge.exclamationmark", "shield-exclamation"},
    // The AI message view; the set has no brain, and a light bulb reads as "thinking".
    {"book.closed.fill", "book-fill"},
    {"brain", "lightbulb"},
    {"scissors", "scissors"},
    {"stop.circle", "stop-circle"},
    {"arrow.forward", "arrow-right"},
    {"paperclip", "paperclip"},
    // The practice view.
    {"largecircle.fill.circle", "record-circle"},
    {"lightbulb", "lightbulb"},
    {"xmark.circle", "x-circle"},
    // The Ask-AI composer, source tray, quick actions and consent card.
    {"wifi.slash", "wifi-off"},
    {"stop.circle.fill", "stop-circle-fill"},
    {"arrow.up.circle.fill", "arrow-up-circle-fill"},
    {"pin", "pin-angle"},
    {"pin.fill", "pin-angle-fill"},
    {"text.alignleft", "text-left"},
    {"text.magnifyingglass", "search"},
    {"function", "calculator"},
    {"rectangle.stack", "stack"},
    {"pencil.and.list.clipboard", "clipboard-check"},
    {"character.bubble", "translate"},
    {"lock.open", "unlock"},
    // The Ask-AI panel's header, no-connection card and source menu.
    {"ellipsis.circle", "three-dots"},
    {"plus.bubble", "chat-left-text"},
    {"clock", "clock-history"},
    {"gearshape", "gear"},
    {"key.horizontal", "key"},
    {"doc", "file-earmark"},
    {"wand.and.stars", "magic"},
    {"photo", "image"},
    {"text.viewfinder", "textarea-t"},
};

// Built from kSymbols on the first call and constant afterwards; "sun.max" becomes
// ":/icons/bootstrap/sun.svg". Several symbols may share one file, as "globe" and "network" do. A
// symbol listed twice would silently keep its later entry, because insert replaces. Whether the
// file exists is not checked here; a missing one shows only as a null image from symbolImage.
const QHash<QString, QString> &table()
{
    static const QHash<QString, QString> paths = [] {
        QHash<QString, QString> result;
        for (const auto &[symbol, file] : kSymbols)
            result.insert(QLatin1String(symbol),
                QStringLiteral(":/icons/bootstrap/") + QLatin1String(file) + QStringLiteral(".svg"));
        return result;
    }();
    return paths;
}

} // namespace

// An unknown name gives an empty string, which symbolImage relies on to recognise it.
QString symbolResourcePath(const QString &symbolName)
{
    return table().value(symbolName);
}

QStringList knownSymbolNames()
{
    QStringList names = table().keys();
    // A QHash gives its keys in no fixed order; sorting makes the list the same from run to run.
    names.sort();
    return names;
}

QImage symbolImage(const QString &symbolName, int points, const QColor &color, qreal devicePixelRatio)
{
    const QString path = symbolResourcePath(symbolName);
    // Refused before the cache is consulted, so unusable requests take up no entry.
    if (path.isEmpty() || points <= 0)
        return {};
    // Everything that changes the pixels must be in the key: "moon" at 16 points in opaque black
    // at ratio 2 is "moon|16|ff000000|2". The colour includes its alpha, since the tint uses it. A
    // new drawing parameter has to be added here, or images drawn with different values would be
    // mistaken for each other.
    const QString key = symbolName + QLatin1Char('|') + QString::number(points) + QLatin1Char('|')
        + QString::number(color.rgba(), 16) + QLatin1Char('|') + QString::number(devicePixelRatio);
    static QHash<QString, QImage> cache;
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;

    // Has to come before the renderer opens the resource path; a cache hit needs neither.
    ensureAppResources();
    QSvgRenderer renderer(path);
    // Not cached, so each further request for such an icon loads it again.
    if (!renderer.isValid())
        return {};
    // 16 points at ratio 1.5 make 24 pixels. The minimum of 1 keeps a tiny ratio from producing an
    // empty image, which could not be painted on.
    const int side = qMax(1, qRound(points * devicePixelRatio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Fits the icon into the square without distorting it and centres it: a 16x8 icon on a
        // side of 32 is drawn 32x16, with 8 empty pixels above and below.
        QSizeF size = renderer.defaultSize();
        size.scale(side, side, Qt::KeepAspectRatio);
        const QRectF target((side - size.width()) / 2, (side - size.height()) / 2, size.width(), size.height());
        renderer.render(&painter, target);
        // The icons are drawn in one colour; tint every drawn pixel.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // SourceIn keeps the alpha already drawn and replaces the colour: empty pixels stay empty,
        // and an edge pixel of half coverage gets the tint at half strength. The mode must be set
        // after the icon is rendered, because on the still transparent image it would let nothing
        // through.
        painter.fillRect(image.rect(), color);
    }
    // Left until the painter is gone, because the drawing above counts in pixels; with the ratio
    // already set, the painter would take those numbers as points and draw past the edges.
    image.setDevicePixelRatio(devicePixelRatio);
    // A simple bound: once 513 images are held, the next new one empties the cache and starts it
    // afresh. Images already handed out stay valid, because each QImage keeps its shared pixels
    // alive; dropped ones are drawn again when next asked for.
    if (cache.size() > 512)
        cache.clear();
    cache.insert(key, image);
    return image;
}

} // namespace ui
