/*
 * Reads one component of a Lernit from JSON, writes it back, and derives what the screens show and
 * allow for it. Reading tries several key names per field, and the first that holds a value wins.
 * Addresses, flags and texts are strict, so a wrong type fails the component, while sizes and
 * durations just read as absent. Writing uses the first name of each field, so fromJson can read
 * the result again. The kind is worked out on demand from the type word, MIME type and address
 * extensions.
 */
#include "LernitComponent.h"

#include "CatalogueTexts.h"
#include "ComponentIdentifier.h"
#include "HtmlText.h"
#include "PathExtension.h"
#include "RecordFields.h"
#include "core/UrlReference.h"

#include <initializer_list>

namespace catalogue {

namespace json = core::json;

namespace {

using Keys = std::initializer_list<QStringView>;

// The first key that holds a value; a key holding the wrong type fails the component.
json::Read<std::optional<QUrl>> firstUrl(const QJsonObject &o, Keys keys)
{
    for (const QStringView key : keys) {
        // Both a failure and a value end the search; only an absent value moves on to the next
        // key. A bad "stream_url" therefore fails the component even when "url" is usable.
        json::Read<std::optional<QUrl>> url = fields::optionalUrl(o, key);
        if (!url || url->has_value())
            return url;
    }
    return std::optional<QUrl> {};
}

json::Read<std::optional<QString>> firstString(const QJsonObject &o, Keys keys)
{
    for (const QStringView key : keys) {
        json::Read<std::optional<QString>> text = json::optionalString(o, key);
        if (!text || text->has_value())
            return text;
    }
    return std::optional<QString> {};
}

json::Read<std::optional<bool>> firstBool(const QJsonObject &o, Keys keys)
{
    for (const QStringView key : keys) {
        json::Read<std::optional<bool>> flag = json::optionalBool(o, key);
        if (!flag || flag->has_value())
            return flag;
    }
    return std::optional<bool> {};
}

std::optional<qint64> tolerantNumber(const QJsonObject &o, Keys keys)
{
    // Unlike the helpers above, an unusable value here does not fail anything: the next key gets
    // its turn.
    for (const QStringView key : keys) {
        if (std::optional<qint64> number = json::tolerantInteger(o, key, json::DigitStrings::Accepted))
            return number;
    }
    return std::nullopt;
}

std::optional<qint64> durationInSeconds(const QJsonObject &o)
{
    // "duration" is taken as seconds too. Minutes count only when neither key gives a number:
    // duration_minutes 5 becomes 300.
    if (std::optional<qint64> seconds = tolerantNumber(o, {u"duration_seconds", u"duration"}))
        return seconds;
    const std::optional<qint64> minutes = tolerantNumber(o, {u"duration_minutes"});
    qint64 seconds = 0;
    // A duration beyond the 64-bit range is nonsense: treat it as not sent.
    if (!minutes || __builtin_mul_overflow(*minutes, qint64(60), &seconds))
        return std::nullopt;
    return seconds;
}

json::Read<qint64> identifier(const QJsonObject &o, const std::optional<QString> &fileName)
{
    const QJsonValue id = o.value(u"id");
    // A number or a string of digits is the id itself, so 42 and "42" give the same one.
    if (const std::optional<qint64> number = json::wholeNumber(id))
        return *number;
    if (id.isString()) {
        if (const std::optional<qint64> number = json::parseDecimalInteger(id.toString()))
            return *number;
    } else if (!id.isUndefined() && !id.isNull()) {
        // A present id of another type, such as an object, is an error and does not fall back to
        // the file name.
        return core::fail(
            core::DecodeError::typeMismatch(QStringLiteral("id"), QStringLiteral("a whole number or a string")));
    }
    // Reached when the id is absent, null or a string that is not a number. The id is then derived
    // from the Lernit's id, 0 when not sent, and the file name; without a file name the component
    // fails.
    CORE_TRY_ASSIGN(std::optional<qint64> lernitID, json::optionalInteger(o, u"lernit_id"));
    if (!fileName || fileName->isEmpty())
        return core::fail(core::DecodeError::keyNotFound(
            QStringLiteral("id"), QStringLiteral("Component has neither an id nor a filename to derive one from")));
    return derivedComponentIdentifier(lernitID.value_or(0), *fileName);
}

QString titleFromFileName(const QString &fileName)
{
    // A name whose stem is blank is kept whole, so a file that has a name does not end up with an
    // empty title.
    const QString stem = deletingPathExtension(fileName).trimmed();
    return stem.isEmpty() ? fileName : stem;
}

QString kindWord(const QString &type)
{
    return type.toLower().trimmed();
}

// Case-sensitive: callers pass text already lowered by kindWord, and needles in lower case.
bool containsAny(const QString &text, Keys needles)
{
    for (const QStringView needle : needles) {
        if (text.contains(needle))
            return true;
    }
    return false;
}

// Each blank-separated word with its first letter in upper case and the rest in lower case.
QString capitalized(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool wordStart = true;
    // "audio FILE" becomes "Audio File": a blank sets wordStart, and the next unit is raised and
    // clears it. Other characters do not start a word, so "code-lab" gives "Code-lab".
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is taken as one unit, since half a pair has no upper or lower case of
        // its own.
        const qsizetype length
            = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QStringView unit = QStringView(text).mid(i, length);
        const bool blank = length == 1 && text[i].isSpace();
        out += blank ? unit.toString() : wordStart ? unit.toString().toUpper() : unit.toString().toLower();
        wordStart = blank;
        // The loop adds one itself, so a pair moves on by two in all.
        i += length - 1;
    }
    return out;
}

} // namespace

json::Read<LernitComponent> LernitComponent::fromJson(const QJsonValue &value)
{
    CORE_TRY_ASSIGN(QJsonObject object, json::asObject(value));
    const QJsonObject &o = object;
    LernitComponent c;

    CORE_TRY_ASSIGN(std::optional<QUrl> stream, firstUrl(o, {u"stream_url", u"streaming_url", u"url"}));
    c.streamURL = stream;
    CORE_TRY_ASSIGN(std::optional<QUrl> download, fields::optionalUrl(o, u"download_url"));
    c.downloadURL = download;

    c.sizeBytes = tolerantNumber(o, {u"size_bytes", u"size", u"file_size"});
    c.durationSeconds = durationInSeconds(o);

    CORE_TRY_ASSIGN(std::optional<bool> downloadable, firstBool(o, {u"downloadable", u"offline_download_allowed"}));
    // Without a flag, having a download address decides. An explicit false wins over an address.
    c.downloadable = downloadable.value_or(c.downloadURL.has_value());

    CORE_TRY_ASSIGN(std::optional<QString> fileName, json::optionalString(o, u"filename"));
    // The file name must be read before this, as the id may be derived from it.
    c.id = CORE_TRY_VALUE(identifier(o, fileName));

    CORE_TRY_ASSIGN(std::optional<QString> title, firstString(o, {u"title", u"name"}));
    // With neither a title nor a file name the title stays empty, and displayTitle supplies the
    // wording.
    c.title = title ? *title : fileName ? titleFromFileName(*fileName) : QString();

    CORE_TRY_ASSIGN(std::optional<QString> type, firstString(o, {u"type", u"component_type"}));
    c.type = type.value_or(QStringLiteral("file"));

    // Each pair joins a key to the member it fills; a wrong type returns from fromJson in the
    // middle of the loop.
    for (auto [key, target] : {std::pair {u"mime_type", &c.mimeType}, std::pair {u"version", &c.version},
             std::pair {u"checksum", &c.checksum}}) {
        CORE_TRY_ASSIGN(std::optional<QString> text, json::optionalString(o, key));
        *target = text;
    }
    return c;
}

// The file name is not written. The id and title taken from it are, so a component read back keeps
// both. A length sent as 5 minutes is stored as duration_seconds 300.
QJsonObject LernitComponent::toJson() const
{
    QJsonObject o;
    o.insert(u"id", id);
    o.insert(u"title", title);
    o.insert(u"type", type);
    if (streamURL)
        o.insert(u"stream_url", core::urlText(*streamURL));
    if (downloadURL)
        o.insert(u"download_url", core::urlText(*downloadURL));
    if (mimeType)
        o.insert(u"mime_type", *mimeType);
    if (sizeBytes)
        o.insert(u"size_bytes", *sizeBytes);
    if (durationSeconds)
        o.insert(u"duration_seconds", *durationSeconds);
    // Stores the settled value, so the default is not worked out again on reading.
    o.insert(u"downloadable", downloadable);
    if (version)
        o.insert(u"version", *version);
    if (checksum)
        o.insert(u"checksum", *checksum);
    return o;
}

bool LernitComponent::isPDF() const
{
    // The stream address leads and the download address stands in for it. The last test below
    // covers a PDF download beside a stream with another extension.
    const std::optional<QUrl> &primary = streamURL ? streamURL : downloadURL;
    return kindWord(type).contains(u"pdf") || (mimeType && mimeType->toLower() == u"application/pdf")
        || (primary && lowerCasePathExtension(*primary) == u"pdf")
        || (downloadURL && lowerCasePathExtension(*downloadURL) == u"pdf");
}

bool LernitComponent::isVideo() const
{
    const std::optional<QUrl> &primary = streamURL ? streamURL : downloadURL;
    // Only the leading address counts: an mp4 download beside a stream of another kind does not
    // make a video by itself.
    const QString extension = primary ? lowerCasePathExtension(*primary) : QString();
    return kindWord(type).contains(u"video") || (mimeType && mimeType->toLower().startsWith(u"video/"))
        || extension == u"mp4" || extension == u"m3u8";
}

bool LernitComponent::isDocument() const
{
    return isPDF() || containsAny(kindWord(type), {u"slide", u"presentation", u"document"});
}

bool LernitComponent::canDownload() const
{
    // A streaming playlist is never offered for download, whatever the platform says.
    return downloadable && downloadURL && lowerCasePathExtension(*downloadURL) != u"m3u8";
}

QString LernitComponent::displayTitle() const
{
    // Titles may hold markup; one that has no visible text left gets the general component name.
    const QString plain = plainTextFromHTML(title).trimmed();
    return plain.isEmpty() ? texts::lernitComponent() : plain;
}

QString LernitComponent::kindLabel() const
{
    // The order decides when several words match: a type naming both video and slides is labelled
    // as video.
    if (isVideo())
        return texts::video();
    const QString kind = kindWord(type);
    if (kind.contains(u"pdf") || mimeType == QStringLiteral("application/pdf"))
        return texts::pdf();
    if (containsAny(kind, {u"slide", u"presentation"}))
        return texts::slides();
    if (containsAny(kind, {u"notebook", u"code"}))
        return texts::notebook();
    // A component sent without a type has "file" here and becomes "File"; texts::file() serves
    // only an empty type.
    if (!type.isEmpty())
        return capitalized(type);
    return texts::file();
}

QString LernitComponent::symbolName() const
{
    // Symbols are chosen by comparing label texts, so a new kind needs a branch both in kindLabel
    // and here; otherwise it gets the plain document.
    const QString label = kindLabel();
    if (label == texts::video())
        return QStringLiteral("play.rectangle.fill");
    if (label == texts::pdf())
        return QStringLiteral("doc.richtext.fill");
    if (label == texts::slides())
        return QStringLiteral("rectangle.on.rectangle.angled");
    if (label == texts::notebook())
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    return QStringLiteral("doc.fill");
}

size_t qHash(const LernitComponent &c, size_t seed)
{
    // Equal components must hash equally, so hash only fields that equality compares. Each step
    // takes the previous result as its seed.
    seed = qHashMulti(seed, c.id, c.title, c.type, c.downloadable);
    seed = fields::hashOptional(c.streamURL, seed);
    seed = fields::hashOptional(c.downloadURL, seed);
    seed = fields::hashOptional(c.mimeType, seed);
    seed = fields::hashOptional(c.sizeBytes, seed);
    seed = fields::hashOptional(c.durationSeconds, seed);
    seed = fields::hashOptional(c.version, seed);
    return fields::hashOptional(c.checksum, seed);
}

} // namespace catalogue
