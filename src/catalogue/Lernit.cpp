/*
 * Turns a platform JSON object into a Lernit and back, combines two copies of the same record, and
 * works out its web address, size and hash. Reading, merging and default construction all end in
 * the constructor that takes Fields, which derives the display texts from the stored ones. Merging
 * copies the fields, changes the copy and builds a new record only if something differs.
 */
#include "Lernit.h"

#include "HtmlText.h"
#include "RecordFields.h"
#include "WebUrl.h"
#include "core/Alphanumeric.h"
#include "core/SearchFold.h"
#include "core/UrlReference.h"

#include <QChar>
#include <QStringList>

#include <utility>

namespace catalogue {

namespace json = core::json;

Lernit::Lernit() : Lernit(Fields {}) { }

// The initialiser order matters: the argument is moved into m_fields first, and derive() then
// reads m_fields, not the emptied argument. This relies on m_fields being declared before m_texts
// in the class.
Lernit::Lernit(Fields fields)
    : m_fields(std::move(fields)),
      m_texts(DisplayTexts::derive(m_fields.title, m_fields.summary, m_fields.description, m_fields.instructorName))
{ }

json::Read<Lernit> Lernit::fromJson(const QJsonValue &value)
{
    CORE_TRY_ASSIGN(QJsonObject object, json::asObject(value));
    const QJsonObject &o = object;

    Fields f;
    CORE_TRY(fields::readIdentity(o, f));

    f.image = CORE_TRY_VALUE(json::optionalString(o, u"image"));

    f.imageURL = CORE_TRY_VALUE(fields::optionalUrl(o, u"image_url"));

    CORE_TRY_ASSIGN(std::optional<bool> isLernit, json::optionalBool(o, u"is_lernit"));
    // A record without the key counts as a Lernit, while toJson() writes the flag in either case.
    f.isLernit = isLernit.value_or(true);

    CORE_TRY(fields::readInstructorAndAddress(o, f));
    // The address lists are assigned without a try macro, so a bad list cannot fail the whole
    // record as a bad "image" can.
    f.quizURLs = fields::lernitAddressList(o, u"quiz_urls", u"quiz_url");
    f.brevixURLs = fields::lernitAddressList(o, u"brevix_urls");
    return Lernit(std::move(f));
}

QJsonObject Lernit::toJson() const
{
    QJsonObject o;
    fields::writeShared(o, m_fields);
    if (m_fields.image)
        o.insert(u"image", *m_fields.image);
    o.insert(u"is_lernit", m_fields.isLernit);
    if (!m_fields.brevixURLs.isEmpty())
        o.insert(u"brevix_urls", fields::addressArray(m_fields.brevixURLs));
    return o;
}

// Values already present here win and lists are not united: with one quiz address here and three
// in `other`, the one stays. Title, summary, description and images are not taken from `other`.
Lernit Lernit::merged(const Lernit *other) const
{
    if (!other)
        return *this;
    const Fields &theirs = other->m_fields;
    Fields combined = m_fields;
    if (!combined.instructorName)
        combined.instructorName = theirs.instructorName;
    if (!combined.canonicalURL)
        combined.canonicalURL = theirs.canonicalURL;
    if (combined.quizURLs.isEmpty())
        combined.quizURLs = theirs.quizURLs;
    if (combined.brevixURLs.isEmpty())
        combined.brevixURLs = theirs.brevixURLs;
    if (combined == m_fields)
        return *this;
    return Lernit(std::move(combined));
}

// Works the other way round from merged(): the detail's values replace the stored ones. A detail
// without an instructor name is ignored whole, even if it brings new addresses.
Lernit Lernit::mergedDetail(const QHash<qint64, Lernit> &detailsByID) const
{
    const auto it = detailsByID.constFind(m_fields.id);
    if (it == detailsByID.constEnd())
        return *this;
    const Fields &detail = it->m_fields;
    if (!fields::hasName(detail.instructorName))
        return *this;
    // Names are compared as sent, so a difference in surrounding blanks alone counts as a change.
    if (m_fields.instructorName == detail.instructorName)
        return *this;
    Fields updated = m_fields;
    updated.instructorName = detail.instructorName;
    // Values the detail lacks do not erase stored ones, here and for both lists below.
    if (detail.canonicalURL)
        updated.canonicalURL = detail.canonicalURL;
    if (!detail.quizURLs.isEmpty())
        updated.quizURLs = detail.quizURLs;
    if (!detail.brevixURLs.isEmpty())
        updated.brevixURLs = detail.brevixURLs;
    return Lernit(std::move(updated));
}

bool Lernit::hasInstructorName() const
{
    return fields::hasName(m_fields.instructorName);
}

QString Lernit::instructorDisplayName() const
{
    return fields::nameOrFallback(m_fields.instructorName);
}

namespace {

// Folds accents and width, lowers the case and joins the alphanumeric runs with hyphens: "Café &
// Crème 2!" gives "cafe-creme-2". A title without letters or digits gives the empty text.
QString slugOf(const QString &displayTitle)
{
    const QString folded = core::fold(displayTitle, core::FoldOption::Diacritics | core::FoldOption::Width).toLower();
    QStringList pieces;
    QString piece;
    // Walks whole code points, so a letter stored as a surrogate pair is tested as one character.
    const QList<uint> scalars = folded.toUcs4();
    for (const uint scalar : scalars) {
        if (core::isAlphanumeric(char32_t(scalar))) {
            piece += QStringView(QChar::fromUcs4(char32_t(scalar)));
        } else if (!piece.isEmpty()) {
            // The exchange empties `piece`, so further separators in the same run add nothing and
            // no double hyphen arises.
            pieces.push_back(std::exchange(piece, QString()));
        }
    }
    if (!piece.isEmpty())
        pieces.push_back(piece);
    return pieces.join(QLatin1Char('-'));
}

} // namespace

std::optional<QUrl> Lernit::webURL() const
{
    // Tested again because a caller can build a Lernit from Fields directly, without the checks
    // made on reading.
    if (m_fields.canonicalURL && isWebURL(*m_fields.canonicalURL))
        return m_fields.canonicalURL;
    return fields::platformCourseAddress(m_fields.id, QString(QLatin1Char('/') + slugOf(m_texts.title)));
}

qint64 Lernit::heldBytes() const
{
    const Fields &f = m_fields;
    return qint64(sizeof(Lernit)) + fields::textBytes(f.title) + fields::textBytes(f.summary)
        + fields::textBytes(f.description) + fields::textBytes(f.image) + fields::textBytes(f.instructorName)
        + fields::addressBytes(f.imageURL) + fields::addressBytes(f.canonicalURL) + fields::addressBytes(f.quizURLs)
        + fields::addressBytes(f.brevixURLs) + m_texts.heldBytes(f.title, f.summary, f.description);
}

size_t qHash(const Lernit &lernit, size_t seed)
{
    // The derived fields follow from the stored ones, so hashing the stored fields covers them.
    const Lernit::Fields &f = lernit.fields();
    seed = qHashMulti(seed, f.id, f.title, f.summary, f.description, f.isLernit, f.quizURLs, f.brevixURLs);
    seed = fields::hashOptional(f.image, seed);
    seed = fields::hashOptional(f.imageURL, seed);
    seed = fields::hashOptional(f.instructorName, seed);
    return fields::hashOptional(f.canonicalURL, seed);
}

} // namespace catalogue
