/*
 * Exercises the cover loader in two ways. The rules tests call its static functions on bytes built
 * in memory and on files in a temporary folder, while the fixture tests run a loader against a
 * local HTTPS server whose replies each test registers first. Images come from helpers that encode
 * a real PNG or patch its header to claim other dimensions. A refused, failed or cancelled load
 * shows up as a null QImage, so each case is built to leave one intended reason for it, with the
 * server's request count telling whether the network or the cache was used.
 */
#include "ui/CoverImageLoader.h"

#include "core/HttpClient.h"
#include "support/Await.h"
#include "support/HttpsTestServer.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ui;

namespace {

QByteArray pngBytes(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(20, 90, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The checksum that PNG stores after each chunk: reflected CRC-32, started at all ones and
// inverted at the end. The ASCII digits 1 to 9, for example, give 0xCBF43926.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        // The cast comes first because char may be signed: a byte such as 0x89 would then spread
        // its sign over the upper 24 bits of the CRC.
        crc ^= quint8(byte);
        // Subtracting the low bit from zero gives all ones for a set bit and zero otherwise, so
        // the polynomial is mixed in only when the bit shifted out is 1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Overwrites four bytes in place, highest first, as PNG stores its integers; at + 3 must lie
// inside the array. 100000 is 0x000186A0 and is written as 00 01 86 A0.
void putBigEndian(QByteArray &bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
}

// A valid PNG whose header claims width x height (the pixels that follow do not match).
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray bytes = pngBytes(QSize(1, 1));
    // Signature (8), IHDR length (4), "IHDR" (4), then width and height; CRC over type and data.
    putBigEndian(bytes, 16, width);
    putBigEndian(bytes, 20, height);
    // Bytes 12 to 28 hold the type (4) and the IHDR data (13), and the checksum follows at 29. It
    // must be computed after both dimensions are written, or a decoder could refuse the file for
    // its checksum instead of its size.
    putBigEndian(bytes, 29, crc32(bytes.mid(12, 17)));
    return bytes;
}

class CoverImageLoaderTest : public ::testing::Test
{
protected:
    // The members are already built when this body runs, so the server can hand over its
    // authorities before the first fetch checks its certificate.
    CoverImageLoaderTest() { loader.client().addTrustedAuthorities(server.authorities()); }

    QImage fetch(const QString &path) { return test::await(loader.loadRemote(server.url(path))); }

    // Declared before the loader, so it is destroyed after it: the loader never outlives the
    // server it talks to.
    test::HttpsTestServer server;
    CoverImageLoader loader;
};

} // namespace

TEST(CoverImageLoaderRules, OnlyHttpsAddressesWithAHostAreFetched)
{
    EXPECT_TRUE(CoverImageLoader::isFetchable(QUrl(QStringLiteral("https://cdn.example/a.png"))));
    // QUrl lower-cases the scheme while parsing, so capitals in the address make no difference.
    EXPECT_TRUE(CoverImageLoader::isFetchable(QUrl(QStringLiteral("HTTPS://cdn.example/a.png"))));
    // Besides other schemes, the list holds https with an empty host and a host with no scheme, so
    // each half of the rule is tested alone.
    for (const char *refused : {"http://cdn.example/a.png", "ftp://cdn.example/a.png", "file:///etc/passwd",
             "https:///a.png", "data:image/png;base64,AAAA", "//cdn.example/a.png", "", "javascript:alert(1)"})
        EXPECT_FALSE(CoverImageLoader::isFetchable(QUrl(QLatin1String(refused)))) << refused;
}

TEST(CoverImageLoaderRules, DecodesImagesAndRefusesEverythingElse)
{
    EXPECT_EQ(CoverImageLoader::decode(pngBytes(QSize(40, 30))).size(), QSize(40, 30));
    EXPECT_TRUE(CoverImageLoader::decode(QByteArray()).isNull());
    EXPECT_TRUE(
        CoverImageLoader::decode(QByteArrayLiteral("<!doctype html><html><body>Not found</body></html>")).isNull());
    // The signature and IHDR take 33 bytes, so the first 60 still carry a good header with the
    // true size; what is missing is the data after it.
    EXPECT_TRUE(CoverImageLoader::decode(pngBytes(QSize(40, 30)).left(60)).isNull());
    // Declared dimensions beyond the bounds are refused before any pixel is decoded.
    EXPECT_TRUE(CoverImageLoader::decode(pngClaiming(100000, 100000)).isNull());
    // Only the width is over its limit. The height of 10 keeps the pixel count low, so this case
    // is aimed at the side bound and the next at the pixel bound.
    EXPECT_TRUE(CoverImageLoader::decode(pngClaiming(maxCoverSide + 1, 10)).isNull());
    EXPECT_TRUE(CoverImageLoader::decode(pngClaiming(6000, 6000)).isNull()); // 36 MP > the pixel bound
}

TEST(CoverImageLoaderRules, ReadsOnlyRegularFilesWithinTheBound)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    // The name has no image suffix, so the format has to be recognised from the content.
    const QString good = directory.filePath(QStringLiteral("7-cover"));
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngBytes(QSize(12, 9)));
    // Closing flushes QFile's buffer; the loader opens the path itself and could otherwise find a
    // short file.
    file.close();
    EXPECT_EQ(test::await(CoverImageLoader::loadFile(good)).size(), QSize(12, 9));

    const QString corrupt = directory.filePath(QStringLiteral("8-cover"));
    QFile bad(corrupt);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The bytes begin with the true PNG signature, so the refusal has to come from what follows
    // it.
    bad.write("\x89PNG\r\n\x1a\n garbage that is no image");
    bad.close();
    EXPECT_TRUE(test::await(CoverImageLoader::loadFile(corrupt)).isNull());
    EXPECT_TRUE(test::await(CoverImageLoader::loadFile(directory.filePath(QStringLiteral("missing")))).isNull());
    EXPECT_TRUE(test::await(CoverImageLoader::loadFile(directory.path())).isNull());

    // A FIFO would block a reader forever; it is not a regular file and is not opened.
    const QString fifo = directory.filePath(QStringLiteral("9-cover"));
    // Mode 0600 lets the owner open the FIFO, so permissions are not the reason for the refusal.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(test::await(CoverImageLoader::loadFile(fifo)).isNull());

    const QString big = directory.filePath(QStringLiteral("10-cover"));
    QFile large(big);
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // Sets a length one byte past the bound without writing that much content.
    ASSERT_TRUE(large.resize(maxCoverBytes + 1));
    large.close();
    EXPECT_TRUE(test::await(CoverImageLoader::loadFile(big)).isNull());
}

TEST_F(CoverImageLoaderTest, FetchesAndDecodesARemoteCover)
{
    const std::string png = pngBytes(QSize(64, 48)).toStdString();
    server.get("/cover.png", server.status(200, png, {}, "image/png"));
    EXPECT_EQ(fetch(QStringLiteral("/cover.png")).size(), QSize(64, 48));
}

TEST_F(CoverImageLoaderTest, HtmlErrorsAndOversizedBodiesGiveNoImage)
{
    // A login page sent with status 200: the status alone gives no reason to refuse it.
    server.get(
        "/html", server.status(200, "<!doctype html><title>Login</title><p>Please sign in</p>", {}, "text/html"));
    // The body is a valid PNG, so only the 404 status can make this load fail.
    server.get("/missing.png", server.status(404, pngBytes(QSize(4, 4)).toStdString(), {}, "image/png"));
    // 50 MB declared: refused as soon as the headers arrive.
    server.get("/declared-huge.png", [](const httplib::Request &, httplib::Response &response) {
        response.set_content_provider(
            50 * 1024 * 1024, "image/png", [](size_t offset, size_t length, httplib::DataSink &sink) {
                // Sends at most 64 KiB per call. The server library calls again with a higher
                // offset until the declared length is reached, and a failed write ends the
                // transfer.
                const std::string chunk(std::min<size_t>(length, 64 * 1024), char(offset & 0xFF));
                return sink.write(chunk.data(), chunk.size());
            });
    });
    // No declared length: the running count stops it.
    server.get("/chunked-huge.png", [](const httplib::Request &, httplib::Response &response) {
        response.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink &sink) {
            // 200 chunks of 256 KiB make 50 MiB; the next call ends the stream, so the handler
            // finishes even for a client that reads everything.
            if (offset >= size_t(50) * 1024 * 1024) {
                sink.done();
                return true;
            }
            const std::string chunk(256 * 1024, 'x');
            return sink.write(chunk.data(), chunk.size());
        });
    });
    server.get("/huge-dimensions.png", server.status(200, pngClaiming(90000, 90000).toStdString(), {}, "image/png"));

    EXPECT_TRUE(fetch(QStringLiteral("/html")).isNull());
    EXPECT_TRUE(fetch(QStringLiteral("/missing.png")).isNull());
    EXPECT_TRUE(fetch(QStringLiteral("/declared-huge.png")).isNull());
    EXPECT_TRUE(fetch(QStringLiteral("/chunked-huge.png")).isNull());
    EXPECT_TRUE(fetch(QStringLiteral("/huge-dimensions.png")).isNull());
}

TEST_F(CoverImageLoaderTest, RefusedAddressesOpenNoConnection)
{
    server.get("/cover.png", server.status(200, pngBytes(QSize(4, 4)).toStdString(), {}, "image/png"));
    // Same host, port and path as a cover that exists, so the scheme is the only difference.
    QUrl plain = server.url(QStringLiteral("/cover.png"));
    plain.setScheme(QStringLiteral("http"));
    EXPECT_TRUE(test::await(loader.loadRemote(plain)).isNull());
    EXPECT_TRUE(test::await(loader.loadRemote(QUrl(QStringLiteral("file:///etc/hostname")))).isNull());
    EXPECT_EQ(server.requestCount(), 0);

    // A redirect to plain http is not followed.
    QUrl downgraded = server.url(QStringLiteral("/cover.png"));
    downgraded.setScheme(QStringLiteral("http"));
    server.get("/down", server.redirect(downgraded.toString().toStdString()));
    EXPECT_TRUE(fetch(QStringLiteral("/down")).isNull());
    // A redirect from https to https is followed, which shows that the null image above is due to
    // the downgrade and not to redirects as such.
    server.get("/hop", server.redirect(server.url(QStringLiteral("/cover.png")).toString().toStdString()));
    EXPECT_EQ(fetch(QStringLiteral("/hop")).size(), QSize(4, 4));
}

TEST_F(CoverImageLoaderTest, CancellingEndsWithNoImage)
{
    server.get("/stall.png", server.stalled());
    core::CancelToken cancel;
    auto task = loader.loadRemote(server.url(QStringLiteral("/stall.png")), cancel);
    // Fires from the event loop while the await below is waiting. The lambda holds its own copy of
    // the token, so the test relies on copies sharing one cancelled state.
    QTimer::singleShot(50, [cancel] { cancel.cancel(); });
    EXPECT_TRUE(test::await(std::move(task)).isNull());
}

TEST_F(CoverImageLoaderTest, CoversAskedForAtASizeAreDecodedAtItAndCached)
{
    const QByteArray png = pngBytes(QSize(480, 270));
    server.get("/wide.png", [png](const httplib::Request &, httplib::Response &response) {
        response.set_content(png.toStdString(), "image/png");
    });
    const QUrl url = server.url(QStringLiteral("/wide.png"));
    // Fitted inside 76 x 58: never larger than the box, aspect kept.
    const QImage fitted = test::await(loader.loadRemote(url, QSize(76, 58), Qt::KeepAspectRatio));
    // The width sets the scale, since a height of 58 would need a width of 103. 76 x 270 / 480 is
    // 42.75, cut down to 42.
    EXPECT_EQ(fitted.size(), QSize(76, 42));
    // Covering 300 x 150: the whole box is covered.
    const QImage covering = test::await(loader.loadRemote(url, QSize(300, 150), Qt::KeepAspectRatioByExpanding));
    // A height of 150 would give a width of only 266, so the width sets the scale again: 300 x 270
    // / 480 is 168.75, cut down to 168.
    EXPECT_EQ(covering.size(), QSize(300, 168));
    // Never enlarged.
    EXPECT_EQ(test::await(loader.loadRemote(url, QSize(960, 540), Qt::KeepAspectRatio)).size(), QSize(480, 270));
    // One address at three sizes took three requests: a cached size does not serve another one.
    EXPECT_EQ(server.requestCount(), 3);

    // The same cover at the same size again comes from the cache: no request.
    EXPECT_EQ(test::await(loader.loadRemote(url, QSize(76, 58), Qt::KeepAspectRatio)).size(), QSize(76, 42));
    EXPECT_EQ(server.requestCount(), 3);
    EXPECT_EQ(loader.cachedCount(), 3);
    EXPECT_LE(loader.cachedBytes(), maxCachedCoverBytes);
}
