/*
 * Derives the local name of a downloaded component from its id plus a filtered extension. A
 * Content-Disposition value is split into parameters, the file name is picked from them, and the
 * address with the content type stands in when there is none. makeLocalFilename drives this chain
 * and keeps just the extension of the outcome, trying further sources while that is empty. The
 * functions share no state and report unreadable input as none or an empty string.
 */
#include "ComponentFileName.h"

#include "catalogue/PathExtension.h"

#include <QMimeDatabase>
#include <QStringDecoder>

namespace learning {

namespace file_name_detail {

bool isHeaderSpace(char c)
{
    return c == ' ' || c == '\t';
}

// Narrows the view without copying, so the result still points into the caller's buffer.
QByteArrayView trimmedSpaces(QByteArrayView text)
{
    while (!text.isEmpty() && isHeaderSpace(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isHeaderSpace(text.back()))
        text.chop(1);
    return text;
}

struct Parameter
{
    QByteArray name; // lower-cased
    QByteArray value; // unquoted
};

// Splits "attachment; a=b; c=\"d;e\"" into its parameters (the disposition type is skipped).
QList<Parameter> dispositionParameters(QByteArrayView text)
{
    QList<Parameter> result;
    qsizetype i = text.indexOf(';');
    while (i >= 0 && i < text.size()) {
        ++i; // past ';'
        const qsizetype equals = text.indexOf('=', i);
        // Text after the last ';' without '=' ends the parse; parameters already collected are
        // kept.
        if (equals < 0)
            break;
        Parameter parameter {trimmedSpaces(text.sliced(i, equals - i)).toByteArray().toLower(), {}};
        i = equals + 1;
        while (i < text.size() && isHeaderSpace(text.at(i)))
            ++i;
        if (i < text.size() && text.at(i) == '"') {
            ++i;
            while (i < text.size() && text.at(i) != '"') {
                // A backslash makes the next character literal, so \" adds a quote to the value
                // instead of closing it.
                if (text.at(i) == '\\' && i + 1 < text.size())
                    ++i;
                parameter.value.append(text.at(i));
                ++i;
            }
            // The search starts at the closing quote, so a ';' inside the quotes does not split.
            // An unclosed quote leaves i at the end, and the -1 found here stops the loop.
            i = text.indexOf(';', i);
        } else {
            const qsizetype end = text.indexOf(';', i);
            parameter.value = trimmedSpaces(text.sliced(i, (end < 0 ? text.size() : end) - i)).toByteArray();
            i = end;
        }
        result.append(parameter);
    }
    return result;
}

// RFC 8187: charset "'" [language] "'" percent-encoded bytes.
std::optional<QString> extendedValue(const QByteArray &value)
{
    const qsizetype first = value.indexOf('\'');
    const qsizetype second = first < 0 ? -1 : value.indexOf('\'', first + 1);
    if (second < 0)
        return std::nullopt;
    const QByteArray charset = value.left(first).toLower();
    // For utf-8''a%20b.pdf the quotes are at 5 and 6, so decoding starts at 7 and gives "a b.pdf".
    const QByteArray bytes = QByteArray::fromPercentEncoding(value.mid(second + 1));
    if (charset == "utf-8") {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(bytes);
        // Malformed UTF-8 counts as unreadable, which lets the caller fall back to the plain
        // "filename".
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
    if (charset == "iso-8859-1")
        return QString::fromLatin1(bytes);
    return std::nullopt;
}

} // namespace file_name_detail

using namespace file_name_detail;

std::optional<QString> contentDispositionFilename(QByteArrayView value)
{
    std::optional<QString> plain;
    for (const Parameter &parameter : dispositionParameters(value)) {
        if (parameter.name == "filename*") {
            // Returns at once wherever it stands in the header; an unreadable or empty value
            // leaves the search running.
            if (std::optional<QString> extended = extendedValue(parameter.value); extended && !extended->isEmpty())
                return extended;
        } else if (parameter.name == "filename" && !plain && !parameter.value.isEmpty()) {
            // The first non-empty "filename" is held, not returned, because a "filename*" may
            // still follow.
            plain = QString::fromUtf8(parameter.value);
        }
    }
    return plain;
}

QString preferredExtension(const QString &mimeType)
{
    // Parameters are cut off first: "Text/HTML; charset=utf-8" is looked up as "text/html".
    const QString name = mimeType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (name.isEmpty() || name == QLatin1String("application/octet-stream"))
        return {};
    const QMimeType type = QMimeDatabase().mimeTypeForName(name);
    return type.isValid() ? type.preferredSuffix() : QString();
}

QString suggestedFilename(const core::HttpResponse &response, const QUrl &url)
{
    if (std::optional<QString> named = contentDispositionFilename(response.header("Content-Disposition")))
        return *named;
    QString name = url.fileName();
    if (catalogue::pathExtension(name).isEmpty()) {
        const QString extension = preferredExtension(QString::fromLatin1(response.header("Content-Type")));
        if (!extension.isEmpty())
            name += QLatin1Char('.') + extension;
    }
    return name;
}

QString makeLocalFilename(
    const catalogue::LernitComponent &component, const core::HttpResponse &response, const QUrl &downloadURL)
{
    // Only the last component of the suggested name counts, whatever separator the server used.
    QString suggested = suggestedFilename(response, downloadURL);
    // With one separator left, "C:\docs\a.pdf" yields "a.pdf" in the next step.
    suggested.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString extension = catalogue::pathExtension(suggested.section(QLatin1Char('/'), -1));
    // Reached, for example, when the Content-Disposition name has no extension, since
    // suggestedFilename returns that name unchanged.
    if (extension.isEmpty())
        extension = catalogue::pathExtension(downloadURL.path());
    if (extension.isEmpty() && component.mimeType)
        extension = preferredExtension(*component.mimeType);
    const QString bare = QString::number(component.id);
    QString kept;
    // For id 42, "Report.PDF" gives "42.pdf". Dropping everything but letters and digits keeps
    // separators and dots out of the name.
    for (const QChar c : extension.toLower()) {
        if (c.isLetterOrNumber())
            kept.append(c);
    }
    if (kept.isEmpty())
        return bare;
    // Letters outside ASCII pass the filter, so the limit is measured in UTF-8 bytes rather than
    // characters.
    const QString name = bare + QLatin1Char('.') + kept;
    // A name the file system would refuse keeps the bare id.
    return name.toUtf8().size() > 255 ? bare : name;
}

} // namespace learning
