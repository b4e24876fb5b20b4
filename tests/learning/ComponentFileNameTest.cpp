// How downloaded component files are named, and the texts of the download errors.

#include "learning/ComponentFileName.h"

#include "learning/ComponentDownloadError.h"
#include "learning/DownloadedComponentRecord.h"

#include <gtest/gtest.h>

using namespace learning;

namespace {

// Checks, without network or disk, how a server's answer becomes a local file name, and what the
// download errors say. The path starts at the Content-Disposition header, from which a suggested
// name is read; makeLocalFilename then takes at most an extension from it, or from the URL or a
// media type, and puts the component's id in front. A separate check guards names that come back
// from the saved list. Most tests are tables, so a new case is usually one more row.
core::HttpResponse responseWith(QByteArray disposition, QByteArray contentType = {})
{
    core::HttpResponse response;
    response.status = 200;
    // An empty argument leaves the header out altogether, which is how the tables express a
    // response without it.
    if (!disposition.isEmpty())
        response.headers.append({"Content-Disposition", disposition});
    if (!contentType.isEmpty())
        response.headers.append({"Content-Type", contentType});
    return response;
}

} // namespace

TEST(ComponentFileName, ContentDispositionNamesAfterRfc6266)
{
    // Inside quotes a semicolon belongs to the name and a backslash escapes the next character.
    // The extended "filename*" wins in either order, and its charset decides the decoding: "é" is
    // %C3%A9 in UTF-8 but %E9 in ISO-8859-1. Bytes that are not valid UTF-8 fall back to the plain
    // name; an unsupported charset with no plain name beside it gives none.
    const struct
    {
        QByteArray header;
        std::optional<QString> name;
    } cases[] = {
        {"attachment; filename=\"Lecture 1.PDF\"", QStringLiteral("Lecture 1.PDF")},
        {"attachment; filename=notes.txt", QStringLiteral("notes.txt")},
        {"attachment; filename=\"a\\\"b.pdf\"", QStringLiteral("a\"b.pdf")},
        {"attachment; filename=\"a;b.pdf\"; size=3", QStringLiteral("a;b.pdf")},
        {"attachment; filename=\"plain.pdf\"; filename*=UTF-8''%C3%A9t%C3%A9.docx", QStringLiteral("été.docx")},
        {"attachment; filename*=UTF-8''%C3%A9t%C3%A9.docx; filename=\"plain.pdf\"", QStringLiteral("été.docx")},
        {"attachment; FILENAME*=iso-8859-1'en'%E9t%E9.odt", QStringLiteral("été.odt")},
        {"attachment; filename*=UTF-8''%FF%FE.pdf; filename=\"fallback.pdf\"", QStringLiteral("fallback.pdf")},
        {"attachment; filename*=koi8-r''x.pdf", std::nullopt},
        {"inline", std::nullopt},
        {"", std::nullopt},
        {"attachment; filename=", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(contentDispositionFilename(c.header), c.name) << c.header.constData();
}

TEST(ComponentFileName, LocalNamesAreTheIdAndALetterOrDigitExtension)
{
    catalogue::LernitComponent component;
    component.id = 5;
    // The last path segment has no extension, so the rows using this URL show what the other
    // sources yield. The dot in the host must not count.
    const QUrl plain(QStringLiteral("https://varnel.example/files/download"));
    // The query is no part of the name: "slides.KEY?x=1" has to give "key".
    const QUrl withExtension(QStringLiteral("https://varnel.example/files/slides.KEY?x=1"));
    // Each row offers a single source of an extension. Folders are cut off first, so "../../x" has
    // none; "file.tar.gz" keeps only "gz"; the NUL in "p%00df" is removed, leaving "pdf". Symbols
    // or 300 letters give no extension at all, and neither does the generic
    // "application/octet-stream".
    const struct
    {
        core::HttpResponse response;
        QUrl url;
        std::optional<QString> mimeType;
        QString name;
    } cases[] = {
        {responseWith("attachment; filename=\"LECTURE.PDF\""), plain, {}, QStringLiteral("5.pdf")},
        {responseWith("attachment; filename=\"../../x\""), plain, {}, QStringLiteral("5")},
        {responseWith("attachment; filename=\"/etc/passwd.pdf\""), plain, {}, QStringLiteral("5.pdf")},
        {responseWith("attachment; filename=\"..\\\\..\\\\evil.ZIP\""), plain, {}, QStringLiteral("5.zip")},
        {responseWith("attachment; filename*=UTF-8''a%00b.p%00df"), plain, {}, QStringLiteral("5.pdf")},
        {responseWith("attachment; filename=\"file.!!!\""), plain, {}, QStringLiteral("5")},
        {responseWith("attachment; filename=\"file.tar.gz\""), plain, {}, QStringLiteral("5.gz")},
        {responseWith("attachment; filename=\"x." + QByteArray(300, 'a') + "\""), plain, {}, QStringLiteral("5")},
        {responseWith({}), withExtension, {}, QStringLiteral("5.key")},
        {responseWith({}), plain, QStringLiteral("application/pdf"), QStringLiteral("5.pdf")},
        {responseWith({}), plain, {}, QStringLiteral("5")},
        {responseWith({}, "application/octet-stream"), plain, {}, QStringLiteral("5")},
        {responseWith({}, "application/pdf; charset=binary"), plain, {}, QStringLiteral("5.pdf")},
    };
    for (const auto &c : cases) {
        // One component serves all rows, so its type is set anew each time, also to nothing;
        // otherwise "application/pdf" would carry over to later rows.
        component.mimeType = c.mimeType;
        // The failure text is cut to 60 bytes because one header holds 300 letters.
        EXPECT_EQ(makeLocalFilename(component, c.response, c.url), c.name)
            << c.response.header("Content-Disposition").left(60).constData();
    }
}

TEST(ComponentFileName, ListNamesMustBePlainNames)
{
    EXPECT_TRUE(isPlainFileName(QStringLiteral("5.pdf")));
    // Besides path separators this covers the two dot names, which are folders, a NUL, which would
    // end the name early in system calls, and 256 letters, one more than common file systems
    // allow.
    for (const QString &bad : QStringList {QString(), QStringLiteral("."), QStringLiteral(".."),
             QStringLiteral("../5.pdf"), QStringLiteral("/etc/passwd"),
             QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")), QString(256, QLatin1Char('a'))})
        EXPECT_FALSE(isPlainFileName(bad)) << bad.toStdString();
}

TEST(ComponentDownloadError, TextsAreExact)
{
    using Kind = ComponentDownloadError::Kind;
    EXPECT_EQ(ComponentDownloadError::server(404).message(), QStringLiteral("The download returned HTTP 404."));
    // A five-digit status shows that the number is printed without a thousands separator.
    EXPECT_EQ(ComponentDownloadError::server(12345).message(), QStringLiteral("The download returned HTTP 12345."));
    EXPECT_EQ(ComponentDownloadError::of(Kind::NoDownloadURL).message(),
        QStringLiteral("Varnel did not provide a download URL for this item."));
    EXPECT_EQ(ComponentDownloadError::of(Kind::UnsupportedURL).message(),
        QStringLiteral("This item does not have a secure HTTPS download URL."));
    EXPECT_EQ(ComponentDownloadError::of(Kind::HlsRequiresAssetDownload).message(),
        QStringLiteral("This streamed video is not currently available as an offline file."));
    EXPECT_EQ(ComponentDownloadError::of(Kind::InvalidResponse).message(),
        QStringLiteral("The download returned an invalid response."));
    EXPECT_EQ(
        ComponentDownloadError::of(Kind::EmptyFile).message(), QStringLiteral("Varnel returned an empty file."));
    EXPECT_EQ(ComponentDownloadError::server(404), ComponentDownloadError::server(404));
    // Equality includes the status and not just the kind, which the download tests rely on when
    // they compare whole errors.
    EXPECT_NE(ComponentDownloadError::server(404), ComponentDownloadError::server(500));
}
