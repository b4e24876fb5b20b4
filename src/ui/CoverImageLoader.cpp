/*
 * Loads cover images from files or over HTTPS and gives a null image for every failure. Both
 * routes end in decode(), which runs off the calling thread and enforces the limits on bytes,
 * sides and pixels. The remote overload with a display size also keeps its decoded images in a
 * memory cache, while the one without decodes at full size and leaves the cache alone.
 */
#include "CoverImageLoader.h"

#include "core/HttpClient.h"
#include "core/OffThread.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>

namespace ui {

namespace {

core::HttpRequest coverRequest(const QUrl &url)
{
    core::HttpRequest request;
    request.url = url;
    request.redirects = core::Redirects::Follow;
    request.maxBodyBytes = maxCoverBytes;
    request.headers = {{QByteArrayLiteral("Accept"), QByteArrayLiteral("image/*")}};
    return request;
}

} // namespace

CoverImageLoader::CoverImageLoader(QObject *parent)
    : QObject(parent), m_client(new core::HttpClient(this)), m_cache(maxCachedCoverBytes)
{ }

CoverImageLoader::~CoverImageLoader() = default;

core::HttpClient &CoverImageLoader::client()
{
    return *m_client;
}

bool CoverImageLoader::isFetchable(const QUrl &url)
{
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && !url.host().isEmpty();
}

QImage CoverImageLoader::decode(const QByteArray &bytes, QSize displaySize, Qt::AspectRatioMode mode)
{
    if (bytes.isEmpty() || bytes.size() > maxCoverBytes)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The bytes decide the format.
    reader.setDecideFormatFromContent(true);
    // The declared size is checked before any pixel is decoded; a format that declares none is
    // still held to Qt's allocation limit.
    const QSize declared = reader.size();
    if (declared.isValid()) {
        // isValid() accepts a size of zero, hence the test for it. The product is taken in 64 bits
        // because two int sides could overflow.
        if (declared.width() <= 0 || declared.height() <= 0 || declared.width() > maxCoverSide
            || declared.height() > maxCoverSide || qint64(declared.width()) * declared.height() > maxCoverPixels)
            return {};
    }
    // The limit is in MiB, at 4 bytes a pixel. The division rounds down and the 1 makes up for it:
    // 40,000,000 pixels would give 152 + 1 = 153.
    reader.setAllocationLimit(int(maxCoverPixels * 4 / (1024 * 1024)) + 1);
    // Decoding at the size shown keeps a screen of covers small; an image is never enlarged.
    if (declared.isValid() && displaySize.isValid() && !displaySize.isEmpty()) {
        // A 2000x1000 image shown at 200x200 becomes 200x100 with KeepAspectRatio and 400x200 with
        // KeepAspectRatioByExpanding.
        const QSize scaled = declared.scaled(displaySize, mode);
        if (scaled.width() < declared.width() && scaled.height() < declared.height())
            reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    // Catches images whose format declared no size beforehand.
    if (image.isNull() || image.width() > maxCoverSide || image.height() > maxCoverSide)
        return {};
    return image;
}

QImage CoverImageLoader::readFile(const QString &path)
{
    const QFileInfo info(path);
    // Only a regular file: a FIFO or device could block the reader forever.
    if (path.isEmpty() || !info.isFile() || info.size() > maxCoverBytes)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Asks for one byte over the limit, so a file that grew after the size check is refused by
    // decode() rather than cut short.
    return decode(file.read(maxCoverBytes + 1));
}

QCoro::Task<QImage> CoverImageLoader::loadFile(QString path)
{
    co_return co_await core::offThread(&CoverImageLoader::readFile, path);
}

QCoro::Task<QImage> CoverImageLoader::loadRemote(QUrl url, core::CancelToken cancel)
{
    if (!isFetchable(url))
        co_return QImage();
    // The loader may be destroyed while the coroutine is suspended, so members are not touched
    // after a wait until this pointer has been checked.
    const QPointer<CoverImageLoader> self(this);
    auto response = co_await m_client->send(coverRequest(url), cancel);
    if (!self || !response.ok() || !response.value().isSuccess() || cancel.isCancelled())
        co_return QImage();
    co_return co_await core::offThread(&CoverImageLoader::decode, response.value().body, QSize(), Qt::KeepAspectRatio);
}

QCoro::Task<QImage> CoverImageLoader::loadRemote(
    QUrl url, QSize displaySize, Qt::AspectRatioMode mode, core::CancelToken cancel)
{
    if (!isFetchable(url))
        co_return QImage();
    // Size and mode belong to the key because they change the decoded pixels; one address can have
    // several entries.
    const QString key = url.toString(QUrl::FullyEncoded) + QLatin1Char(' ') + QString::number(displaySize.width())
        + QLatin1Char('x') + QString::number(displaySize.height()) + QLatin1Char(' ') + QString::number(int(mode));
    // The cache owns the object and may evict it later, so the caller gets a copy, which shares
    // the pixels.
    if (const QImage *cached = m_cache.object(key))
        co_return QImage(*cached);
    const QPointer<CoverImageLoader> self(this);
    auto response = co_await m_client->send(coverRequest(url), cancel);
    if (!self || !response.ok() || !response.value().isSuccess() || cancel.isCancelled())
        co_return QImage();
    const QImage image = co_await core::offThread(&CoverImageLoader::decode, response.value().body, displaySize, mode);
    // Checked again after the second wait. If the loader is gone, the decoded image is still
    // returned, just not cached.
    if (!self || image.isNull())
        co_return image;
    // The cache takes ownership and counts cost in bytes. It deletes an image that exceeds its
    // whole budget at once, so the local image is what gets returned.
    self->m_cache.insert(key, new QImage(image), std::max<qint64>(1, image.sizeInBytes()));
    co_return QImage(image);
}

} // namespace ui
