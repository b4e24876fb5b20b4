/*
 * Builds attachments as tagged values and derives their tray key and equality from the tag. Each
 * factory starts from a default object and sets the kind plus the fields that kind uses, so the
 * rest stay zero or empty. Both id() and operator== then switch on the kind and read just the
 * fields that matter to it. A new kind therefore needs a factory and a branch in both switches.
 */
#include "SourceAttachment.h"

#include "ai/grounding/CanonicalText.h"
#include "ai/grounding/SourceLabels.h"

namespace ai::grounding {

SourceAttachment SourceAttachment::currentPage(qint64 page)
{
    SourceAttachment attachment;
    attachment.m_kind = Kind::CurrentPage;
    attachment.m_first = page;
    return attachment;
}

// The bounds are stored as given, neither ordered nor checked. pageRange(9, 4) has the id
// "range-9-4" and differs from pageRange(4, 9).
SourceAttachment SourceAttachment::pageRange(qint64 firstPage, qint64 lastPage)
{
    SourceAttachment attachment;
    attachment.m_kind = Kind::PageRange;
    attachment.m_first = firstPage;
    attachment.m_last = lastPage;
    return attachment;
}

SourceAttachment SourceAttachment::selection(QString text, qint64 page)
{
    SourceAttachment attachment;
    attachment.m_kind = Kind::Selection;
    attachment.m_text = std::move(text);
    attachment.m_first = page;
    return attachment;
}

SourceAttachment SourceAttachment::code(QString snippetID, QString language, QString text)
{
    SourceAttachment attachment;
    attachment.m_kind = Kind::Code;
    attachment.m_snippetID = std::move(snippetID);
    attachment.m_language = std::move(language);
    attachment.m_text = std::move(text);
    return attachment;
}

SourceAttachment SourceAttachment::pageImage(qint64 page)
{
    SourceAttachment attachment;
    attachment.m_kind = Kind::PageImage;
    attachment.m_first = page;
    return attachment;
}

SourceAttachment SourceAttachment::wholeDeck()
{
    SourceAttachment attachment;
    attachment.m_kind = Kind::WholeDeck;
    return attachment;
}

SourceAttachment SourceAttachment::lernitDescription()
{
    SourceAttachment attachment;
    attachment.m_kind = Kind::LernitDescription;
    return attachment;
}

SourceAttachment SourceAttachment::note()
{
    SourceAttachment attachment;
    attachment.m_kind = Kind::Note;
    return attachment;
}

// The default member values already describe this case, so nothing is set.
SourceAttachment SourceAttachment::autoSelectPages()
{
    return SourceAttachment();
}

// The prefix keeps kinds apart when they share a number: page 3 gives "page-3" as the current page
// and "image-3" as a page image. The last four kinds carry no payload, so each has one fixed id.
QString SourceAttachment::id() const
{
    // Decimal digits with a plain minus sign, whatever the locale: ids are keys, not display text.
    const QString first = QString::number(m_first);
    switch (m_kind) {
    case Kind::CurrentPage:
        return QStringLiteral("page-") + first;
    case Kind::PageRange:
        return QStringLiteral("range-") + first + QLatin1Char('-') + QString::number(m_last);
    case Kind::Selection:
        return QStringLiteral("selection-") + first;
    case Kind::Code:
        return QStringLiteral("code-") + m_snippetID;
    case Kind::PageImage:
        return QStringLiteral("image-") + first;
    case Kind::WholeDeck:
        return QStringLiteral("deck");
    case Kind::LernitDescription:
        return QStringLiteral("lernit");
    case Kind::Note:
        return QStringLiteral("note");
    case Kind::AutoSelectPages:
        return QStringLiteral("auto");
    }
    // Reached only if the kind holds a value outside the enum.
    return {};
}

QString SourceAttachment::label() const
{
    return attachmentLabel(*this);
}

bool operator==(const SourceAttachment &a, const SourceAttachment &b)
{
    using Kind = SourceAttachment::Kind;
    // This test must come first: the switch below looks at a's kind alone, and CurrentPage and
    // PageImage share a branch there, so page 3 of one would otherwise equal page 3 of the other.
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case Kind::CurrentPage:
    case Kind::PageImage:
        return a.m_first == b.m_first;
    case Kind::PageRange:
        return a.m_first == b.m_first && a.m_last == b.m_last;
    case Kind::Selection:
        // The page is compared before the text, so the cheap integer test can spare the text
        // comparison.
        return a.m_first == b.m_first && canonicallyEqual(a.m_text, b.m_text);
    case Kind::Code:
        return canonicallyEqual(a.m_snippetID, b.m_snippetID) && canonicallyEqual(a.m_language, b.m_language)
            && canonicallyEqual(a.m_text, b.m_text);
    case Kind::WholeDeck:
    case Kind::LernitDescription:
    case Kind::Note:
    case Kind::AutoSelectPages:
        return true;
    }
    return false;
}

} // namespace ai::grounding
