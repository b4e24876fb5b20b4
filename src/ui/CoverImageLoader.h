#pragma once

// CoverImageLoader: reads and decodes Lernit covers, from the saved file on the device or from
// the platform's cover address, with bounds on everything outside input can make large.
//
// Rules: a remote cover is fetched only from an https address with a host (anything else is
// refused before any socket opens); a body above maxCoverBytes ends the transfer; a file above it
// is not read; an image whose declared dimensions exceed maxCoverSide or maxCoverPixels is not
// decoded. Every refusal or failure gives a null image, which the view shows as its placeholder.
// Decoding runs on a worker thread, never on the GUI thread. A remote cover asked for at a size is
// decoded at that size (never larger than the image) and kept in a bounded cache of decoded
// images (maxCachedCoverBytes), so a grid that drops cards scrolled out of view and makes them
// again does not fetch or decode their covers again.
//
// Thread: GUI thread (the coroutines resume there). Ownership: a QObject owning its HTTP client;
// the app's store bundle owns the one of a run and the screens are handed it. It must be gone
// while the application object still stands: its HTTP client must not outlive the TLS backend,
// which the application object's own teardown unloads. Cancellation: the token aborts a fetch;
// the result is then a null image.

#include "core/CancelToken.h"

#include <QByteArray>
#include <QCache>
#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

namespace core {
class HttpClient;
}

namespace ui {

inline constexpr qint64 maxCoverBytes = 16 * 1024 * 1024;
inline constexpr int maxCoverSide = 8192;
inline constexpr qint64 maxCoverPixels = 24'000'000;
inline constexpr qint64 maxCachedCoverBytes = 48 * 1024 * 1024;

class CoverImageLoader : public QObject
{
    Q_OBJECT
public:
    explicit CoverImageLoader(QObject *parent = nullptr);
    ~CoverImageLoader() override;

    core::HttpClient &client();

    // https with a host: the only addresses fetched.
    static bool isFetchable(const QUrl &url);
    // Decodes image bytes within the bounds; a null image for anything else. With a valid
    // `displaySize`, the image is decoded scaled down to it (aspect kept; `mode` fits it inside or
    // makes it cover the size). Any thread.
    static QImage decode(
        const QByteArray &bytes, QSize displaySize = {}, Qt::AspectRatioMode mode = Qt::KeepAspectRatio);
    // Reads a regular file of at most maxCoverBytes and decodes it. Any thread.
    static QImage readFile(const QString &path);

    // The saved cover file, read and decoded on a worker thread.
    static QCoro::Task<QImage> loadFile(QString path);
    // The remote cover: fetched (redirects followed, never to plain http), then decoded on a worker
    // thread. Only a 2xx answer is decoded.
    QCoro::Task<QImage> loadRemote(QUrl url, core::CancelToken cancel = {});
    // The same at a display size (device pixels), from the cache when it holds it.
    QCoro::Task<QImage> loadRemote(
        QUrl url, QSize displaySize, Qt::AspectRatioMode mode, core::CancelToken cancel = {});
    // Decoded covers held now, and their bytes.
    qsizetype cachedCount() const { return m_cache.count(); }
    qint64 cachedBytes() const { return m_cache.totalCost(); }

private:
    core::HttpClient *m_client;
    QCache<QString, QImage> m_cache;
};

} // namespace ui
