/*
 * Builds courses from JSON and writes them back. Reading gathers the fields step by step, and the
 * first strict key that fails ends it; the constructor then normalizes the fields and derives the
 * display texts from the result. The accessors, the hash and the memory estimate work on that
 * settled state and change nothing.
 */
#include "VarnelCourse.h"

#include "ChapterOrder.h"
#include "HtmlText.h"
#include "RecordFields.h"
#include "core/UrlReference.h"

namespace catalogue {

namespace json = core::json;

namespace {

// Both constructors pass through here, so a course built in code keeps the same rules as one read
// from JSON. A stated count of -1 becomes no count, while 0 stays.
VarnelCourse::Fields normalized(VarnelCourse::Fields fields)
{
    sortChapters(fields.linkedLernits);
    if (fields.chapterCount && *fields.chapterCount < 0)
        fields.chapterCount.reset();
    return fields;
}

// The first key that states a count. A negative number ends the search with no count; a negative
// digit string only passes on to the next key.
std::optional<qint64> chapterCountOf(const QJsonObject &o)
{
    // With "chapter_count" as the string "-3" and "chapters_total" as 12 the result is 12; with
    // "chapter_count" as the number -3 there is no count at all. A string that is not an integer
    // also passes on to the next key.
    for (const QStringView key :
        {QStringView(u"chapter_count"), QStringView(u"chapters_total"), QStringView(u"chapters_count")}) {
        const QJsonValue value = o.value(key);
        if (const std::optional<qint64> number = json::wholeNumber(value)) {
            if (*number < 0)
                return std::nullopt;
            return number;
        }
        if (value.isString()) {
            const std::optional<qint64> number = json::parseDecimalInteger(value.toString());
            if (number && *number >= 0)
                return number;
        }
    }
    return std::nullopt;
}

json::Read<QList<LinkedLernit>> chaptersOf(const QJsonObject &o)
{
    // An absent or null list means a course without chapters, but a value of another type, or one
    // bad chapter, fails the whole course.
    const QJsonValue value = o.value(u"linked_lernits");
    if (value.isUndefined() || value.isNull())
        return QList<LinkedLernit> {};
    if (!value.isArray())
        return core::fail(
            core::DecodeError::typeMismatch(QStringLiteral("linked_lernits"), QStringLiteral("an array")));
    json::Read<QList<LinkedLernit>> chapters = json::readArray<LinkedLernit>(value.toArray(), &LinkedLernit::fromJson);
    if (!chapters)
        return core::fail(chapters.error().within(QStringLiteral("linked_lernits")));
    return chapters;
}

} // namespace

VarnelCourse::VarnelCourse() : VarnelCourse(Fields {}) { }

// The texts are derived from m_fields, not from the parameter, which has been moved from by then.
// This relies on m_fields being declared before m_texts in the class.
VarnelCourse::VarnelCourse(Fields fields)
    : m_fields(normalized(std::move(fields))),
      m_texts(DisplayTexts::derive(m_fields.title, m_fields.summary, m_fields.description, m_fields.instructorName))
{ }

json::Read<VarnelCourse> VarnelCourse::fromJson(const QJsonValue &value)
{
    CORE_TRY_ASSIGN(QJsonObject object, json::asObject(value));
    const QJsonObject &o = object;
    Fields f;
    CORE_TRY(fields::readIdentity(o, f));

    f.imageURL = CORE_TRY_VALUE(fields::optionalUrl(o, u"image_url"));

    CORE_TRY_ASSIGN(QList<LinkedLernit> chapters, chaptersOf(o));
    f.linkedLernits = std::move(chapters);

    CORE_TRY(fields::readInstructorAndAddress(o, f));
    // The quiz addresses and the count are read tolerantly: a malformed value costs the course
    // that value, not the whole read.
    f.quizURLs = fields::courseQuizAddresses(o);
    f.chapterCount = chapterCountOf(o);
    return VarnelCourse(std::move(f));
}

QJsonObject VarnelCourse::toJson() const
{
    QJsonObject o;
    fields::writeShared(o, m_fields);
    QJsonArray chapters;
    for (const LinkedLernit &chapter : m_fields.linkedLernits)
        chapters.append(chapter.toJson());
    // Written even when empty; it reads back as the same empty list.
    o.insert(u"linked_lernits", chapters);
    if (m_fields.chapterCount)
        o.insert(u"chapter_count", *m_fields.chapterCount);
    return o;
}

bool VarnelCourse::hasInstructorName() const
{
    return fields::hasName(m_fields.instructorName);
}

QString VarnelCourse::instructorDisplayName() const
{
    return fields::nameOrFallback(m_fields.instructorName);
}

std::optional<QUrl> VarnelCourse::webURL() const
{
    if (m_fields.canonicalURL)
        return m_fields.canonicalURL;
    return fields::platformCourseAddress(m_fields.id, {});
}

qint64 VarnelCourse::heldBytes() const
{
    const Fields &f = m_fields;
    // sizeof covers the members held inline; the calls add what the texts and addresses hold
    // besides. The chapters lie in the list's own storage, so the loop below counts their sizeof
    // too.
    qint64 bytes = qint64(sizeof(VarnelCourse)) + fields::textBytes(f.title) + fields::textBytes(f.summary)
        + fields::textBytes(f.description) + fields::textBytes(f.instructorName) + fields::addressBytes(f.imageURL)
        + fields::addressBytes(f.canonicalURL) + fields::addressBytes(f.quizURLs)
        + m_texts.heldBytes(f.title, f.summary, f.description);
    for (const LinkedLernit &chapter : f.linkedLernits)
        bytes += qint64(sizeof(LinkedLernit)) + fields::textBytes(chapter.title) + fields::addressBytes(chapter.webURL);
    return bytes;
}

size_t qHash(const VarnelCourse &course, size_t seed)
{
    // The derived fields follow from the stored ones, so hashing the stored fields covers them.
    const VarnelCourse::Fields &f = course.fields();
    seed = qHashMulti(seed, f.id, f.title, f.summary, f.description, f.quizURLs);
    // Each chapter's hash seeds the next, so the order of the chapters counts, as it does for
    // equality.
    for (const LinkedLernit &chapter : f.linkedLernits)
        seed = qHash(chapter, seed);
    seed = fields::hashOptional(f.imageURL, seed);
    seed = fields::hashOptional(f.instructorName, seed);
    seed = fields::hashOptional(f.canonicalURL, seed);
    return fields::hashOptional(f.chapterCount, seed);
}

} // namespace catalogue
