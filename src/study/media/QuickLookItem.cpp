/*
 * Answers how a single file can be previewed and reads it on request. The methods that touch the
 * disk share one lookup from URL to file and one test for a plain file, and they store no result,
 * so each call looks again. presentation() gives the expected form; readText() and readImage()
 * repeat the checks because the file may have changed since.
 */
#include "QuickLookItem.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QStringDecoder>

namespace study {

namespace {

// Only a regular file reached without a link is read: a link or a device in the downloads
// folder is nothing the app put there.
bool isPlainFile(const QFileInfo &info)
{
    // exists() and isFile() follow a link to its target, so the link needs a test of its own.
    return info.exists() && !info.isSymLink() && info.isFile();
}

QFileInfo quickLookFileInfo(const QUrl &url)
{
    // A URL that is not local gives an empty QFileInfo, which fails isPlainFile().
    return url.isLocalFile() ? QFileInfo(url.toLocalFile()) : QFileInfo();
}

} // namespace

QuickLookItem::QuickLookItem(QUrl url, QString title) : m_url(std::move(url)), m_title(std::move(title)) { }

bool QuickLookItem::fileIsReadable() const
{
    const QFileInfo info = quickLookFileInfo(m_url);
    return isPlainFile(info) && info.isReadable();
}

QuickLookFacts QuickLookItem::facts() const
{
    const QFileInfo info = quickLookFileInfo(m_url);
    QuickLookFacts facts;
    // The name is filled in even for a missing file; the facts below need a plain one.
    facts.fileName = info.fileName().isEmpty() ? m_url.fileName() : info.fileName();
    if (!isPlainFile(info))
        return facts;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    facts.mimeType = type.name();
    facts.kindDescription = type.comment();
    facts.byteCount = info.size();
    facts.modified = info.lastModified();
    return facts;
}

QuickLookItem::Presentation QuickLookItem::presentation() const
{
    if (!fileIsReadable())
        return Presentation::Facts;
    const QFileInfo info = quickLookFileInfo(m_url);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    if (type.name().startsWith(QLatin1String("image/")) && info.size() <= maxImageBytes) {
        const QByteArray format = QImageReader::imageFormat(info.filePath());
        if (!format.isEmpty())
            return Presentation::Image;
    }
    // An image type that failed the test above can still match: SVG derives from plain text by way
    // of XML.
    if (type.inherits(QStringLiteral("text/plain")))
        return Presentation::Text;
    return Presentation::Facts;
}

std::optional<QuickLookItem::Text> QuickLookItem::readText() const
{
    if (!fileIsReadable())
        return std::nullopt;
    QFile file(quickLookFileInfo(m_url).filePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte past the limit tells whether more follows: 524288 bytes are whole, 524289 are
    // shortened.
    const QByteArray bytes = file.read(maxTextBytes + 1);
    // An empty file also yields no bytes, so only a reported error counts as failure.
    if (bytes.isNull() && file.error() != QFileDevice::NoError)
        return std::nullopt;
    Text text;
    text.shortened = bytes.size() > maxTextBytes;
    QStringDecoder decoder(QStringDecoder::Utf8);
    text.text = decoder(text.shortened ? bytes.left(maxTextBytes) : bytes);
    if (text.shortened && !text.text.isEmpty() && text.text.back() == QChar::ReplacementCharacter)
        text.text.chop(1); // a character cut at the limit
    return text;
}

QImage QuickLookItem::readImage() const
{
    if (!fileIsReadable())
        return {};
    const QFileInfo info = quickLookFileInfo(m_url);
    if (info.size() > maxImageBytes)
        return {};
    QImageReader reader(info.filePath());
    // Applies the orientation stored in the image, so a photo taken sideways appears upright.
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace study
