/*
 * Builds, writes, reads, compares and hashes a value whose kind decides which of a few shared
 * fields count. The factories fill the fields of their kind and leave the others at their
 * defaults. fromJson finds the case by its name, takes its index as the kind and rebuilds the
 * value through the factories, so a value read has the same shape as one built in code. A new kind
 * needs its name in the list and its case in the reader, the writer, the comparison and the hash.
 */
#include "SourceLocator.h"

#include "ai/grounding/CanonicalText.h"
#include "ai/grounding/CaseObject.h"
#include "core/JsonRead.h"

#include <QHashFunctions>

#include <cmath>

namespace ai::grounding {

namespace {

// In case order; readCaseObject reports the index.
const QStringList &locatorCaseNames()
{
    // The order must be that of SourceLocator::Kind: toJson indexes this list with the kind and
    // fromJson casts the index back. Index 2 is "timeRange" and Kind::TimeRange; swapping two
    // names would store one case under the other's name.
    static const QStringList names {QStringLiteral("page"), QStringLiteral("pageRange"), QStringLiteral("timeRange"),
        QStringLiteral("selection"), QStringLiteral("note"), QStringLiteral("code"), QStringLiteral("lernitText")};
    return names;
}

// Unnamed payload values are stored by position, while a selection names its two members. These
// keys are the stored form, so changing one makes earlier JSON unreadable.
const QString kLocatorFirst = QStringLiteral("_0");
const QString kLocatorSecond = QStringLiteral("_1");
const QString kLocatorPage = QStringLiteral("page");
const QString kLocatorQuoteHash = QStringLiteral("quoteHash");

// Reads only the members its kind needs and returns the first error met. The error names no case
// here; fromJson adds that.
core::Result<SourceLocator, core::DecodeError> readLocatorPayload(SourceLocator::Kind kind, const QJsonObject &payload)
{
    using Kind = SourceLocator::Kind;
    switch (kind) {
    case Kind::Page: {
        const qint64 page = CORE_TRY_VALUE(core::json::requiredInteger(payload, kLocatorFirst));
        return SourceLocator::page(page);
    }
    case Kind::PageRange: {
        const qint64 first = CORE_TRY_VALUE(core::json::requiredInteger(payload, kLocatorFirst));
        const qint64 last = CORE_TRY_VALUE(core::json::requiredInteger(payload, kLocatorSecond));
        return SourceLocator::pageRange(first, last);
    }
    case Kind::TimeRange: {
        const double start = CORE_TRY_VALUE(core::json::requiredNumber(payload, kLocatorFirst));
        const double end = CORE_TRY_VALUE(core::json::requiredNumber(payload, kLocatorSecond));
        return SourceLocator::timeRange(start, end);
    }
    case Kind::Selection: {
        const qint64 page = CORE_TRY_VALUE(core::json::requiredInteger(payload, kLocatorPage));
        QString quoteHash = CORE_TRY_VALUE(core::json::requiredString(payload, kLocatorQuoteHash));
        return SourceLocator::selection(page, std::move(quoteHash));
    }
    // The payload is not looked at: the case name alone makes the value.
    case Kind::Note:
        return SourceLocator::note();
    case Kind::Code: {
        QString snippetID = CORE_TRY_VALUE(core::json::requiredString(payload, kLocatorFirst));
        return SourceLocator::code(std::move(snippetID));
    }
    case Kind::LernitText:
        return SourceLocator::lernitText();
    }
    // Not reached while the index lies within the name list, since the switch covers every kind.
    return SourceLocator::note();
}

} // namespace

// The last page stays 0 here; qHash counts on that when it hashes pages and ranges in one branch.
SourceLocator SourceLocator::page(qint64 page)
{
    SourceLocator locator;
    locator.m_kind = Kind::Page;
    locator.m_first = page;
    return locator;
}

// Both bounds are kept as given, neither swapped nor checked, so their order is the caller's
// business.
SourceLocator SourceLocator::pageRange(qint64 firstPage, qint64 lastPage)
{
    SourceLocator locator;
    locator.m_kind = Kind::PageRange;
    locator.m_first = firstPage;
    locator.m_last = lastPage;
    return locator;
}

SourceLocator SourceLocator::timeRange(double start, double end)
{
    SourceLocator locator;
    locator.m_kind = Kind::TimeRange;
    locator.m_start = start;
    locator.m_end = end;
    return locator;
}

// The page shares its field with the other page kinds, and the quote hash shares its own with the
// snippet id of Code. Check kind() before trusting either accessor's meaning.
SourceLocator SourceLocator::selection(qint64 page, QString quoteHash)
{
    SourceLocator locator;
    locator.m_kind = Kind::Selection;
    locator.m_first = page;
    locator.m_text = std::move(quoteHash);
    return locator;
}

SourceLocator SourceLocator::note()
{
    // A default-constructed locator already has Kind::Note.
    return SourceLocator();
}

SourceLocator SourceLocator::code(QString snippetID)
{
    SourceLocator locator;
    locator.m_kind = Kind::Code;
    locator.m_text = std::move(snippetID);
    return locator;
}

SourceLocator SourceLocator::lernitText()
{
    SourceLocator locator;
    locator.m_kind = Kind::LernitText;
    return locator;
}

// Builds the payload first and then wraps it under the case name: pageRange(3, 7) becomes
// {"pageRange":{"_0":3,"_1":7}}. A time range is the only kind that can fail, and it does so
// before its bounds are inserted.
core::Result<QJsonObject, core::json::EncodeError> SourceLocator::toJson() const
{
    QJsonObject payload;
    switch (m_kind) {
    case Kind::Page:
        payload.insert(kLocatorFirst, m_first);
        break;
    case Kind::PageRange:
        payload.insert(kLocatorFirst, m_first);
        payload.insert(kLocatorSecond, m_last);
        break;
    case Kind::TimeRange:
        if (!std::isfinite(m_start) || !std::isfinite(m_end))
            return core::fail(core::json::EncodeError {QStringLiteral("A time range bound is not a finite number.")});
        payload.insert(kLocatorFirst, m_start);
        payload.insert(kLocatorSecond, m_end);
        break;
    case Kind::Selection:
        payload.insert(kLocatorPage, m_first);
        payload.insert(kLocatorQuoteHash, m_text);
        break;
    case Kind::Code:
        payload.insert(kLocatorFirst, m_text);
        break;
    case Kind::Note:
    case Kind::LernitText:
        break;
    }
    return QJsonObject {{locatorCaseNames().at(qsizetype(m_kind)), payload}};
}

core::Result<SourceLocator, core::DecodeError> SourceLocator::fromJson(const QJsonObject &object)
{
    CORE_TRY_ASSIGN(const CaseObject found, readCaseObject(object, locatorCaseNames()));
    auto locator = readLocatorPayload(Kind(found.caseIndex), found.payload);
    // The payload reader knows only the inner members, so the case name is added to its error
    // here.
    if (!locator)
        return core::fail(locator.error().within(locatorCaseNames().at(found.caseIndex)));
    return locator;
}

// Compares the kind first and then just the fields that kind uses. A page 3 and a selection on
// page 3 therefore differ, although both hold 3 in the same field.
bool operator==(const SourceLocator &a, const SourceLocator &b)
{
    using Kind = SourceLocator::Kind;
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case Kind::Page:
        return a.m_first == b.m_first;
    case Kind::PageRange:
        return a.m_first == b.m_first && a.m_last == b.m_last;
    case Kind::TimeRange:
        return a.m_start == b.m_start && a.m_end == b.m_end;
    case Kind::Selection:
        return a.m_first == b.m_first && canonicallyEqual(a.m_text, b.m_text);
    case Kind::Code:
        return canonicallyEqual(a.m_text, b.m_text);
    case Kind::Note:
    case Kind::LernitText:
        return true;
    }
    return false;
}

// Must give equal values equal hashes, so each branch mixes in no more than operator== compares
// for that kind. The kind goes in first, to keep a note and a Lernit text, which have no fields of
// their own, apart.
size_t qHash(const SourceLocator &locator, size_t seed) noexcept
{
    using Kind = SourceLocator::Kind;
    seed = qHashMulti(seed, int(locator.kind()));
    switch (locator.kind()) {
    case Kind::Page:
    case Kind::PageRange:
        return qHashMulti(seed, locator.firstPage(), locator.lastPage());
    case Kind::TimeRange: {
        // Minus zero equals zero, so both must hash alike; adding zero turns -0.0 into +0.0.
        return qHashMulti(seed, locator.start() + 0.0, locator.end() + 0.0);
    }
    case Kind::Selection:
        // Texts that are canonically equal may differ in their code units. A plain string hash
        // could then separate two equal locators, and a hash table would miss the entry.
        return canonicalHash(locator.quoteHash(), qHashMulti(seed, locator.page()));
    case Kind::Code:
        return canonicalHash(locator.snippetID(), seed);
    case Kind::Note:
    case Kind::LernitText:
        return seed;
    }
    return seed;
}

} // namespace ai::grounding
