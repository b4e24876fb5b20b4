/*
 * Checks the short texts shown for attachments, citations and grounding badges by comparing each
 * with one exact expected string. Two of the tests run over a table of cases, so a new kind of
 * attachment or locator is covered by adding a row. Locators get their label by way of a Citation,
 * because locationLabel belongs to the citation. A separate test sets ids against equality: two
 * attachments can have the same id and still differ.
 */
#include "ai/grounding/SourceLabels.h"

#include "ai/grounding/Citation.h"
#include "ai/grounding/SourceAttachment.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace ai::grounding;

namespace {

// Expected texts are written with explicit code points so that an en dash, a hyphen, a middle dot
// and a full stop can never be mistaken for one another.
QString codePoints(const char16_t *text)
{
    // No length is passed, so reading stops at the first zero unit. The argument has to be
    // zero-terminated, as u"" literals are.
    return QString::fromUtf16(text);
}

QString locationOf(const SourceLocator &locator)
{
    // Nothing but the locator is set. The other members keep their defaults, so the label seen by
    // the test comes from the locator alone.
    Citation citation;
    citation.ref.locator = locator;
    return citation.locationLabel();
}

} // namespace

TEST(SourceLabelsTest, AttachmentIdsAndLabels)
{
    const QString snippet = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    struct Case
    {
        SourceAttachment attachment;
        QString id;
        QString label;
    };
    // Ids join their parts with a hyphen and keep the minus sign, so page -3 gives "page--3" and
    // the range -2 to -1 gives "range--2--1". Labels use an en dash for ranges and do not group
    // digits: 1000 stays "1000". The language goes into a snippet label as plain text, so "%lld"
    // comes out unchanged and an empty language leaves a leading space.
    const std::vector<Case> cases {
        {SourceAttachment::currentPage(12), "page-12", "Page 12"},
        {SourceAttachment::currentPage(-3), "page--3", "Page -3"},
        {SourceAttachment::pageRange(4, 9), "range-4-9", codePoints(u"Pages 4\u20139")},
        {SourceAttachment::pageRange(-2, -1), "range--2--1", codePoints(u"Pages -2\u2013-1")},
        {SourceAttachment::pageRange(1000, 1234), "range-1000-1234", codePoints(u"Pages 1000\u20131234")},
        {SourceAttachment::selection("any text", 7), "selection-7", codePoints(u"Selection \u00b7 p. 7")},
        {SourceAttachment::code(snippet, "Python", "print()"), "code-" + snippet, "Python snippet"},
        {SourceAttachment::code(snippet, QString(), "x"), "code-" + snippet, " snippet"},
        {SourceAttachment::code("s", "%lld", "x"), "code-s", "%lld snippet"},
        {SourceAttachment::pageImage(5), "image-5", codePoints(u"Page 5 \u00b7 image")},
        {SourceAttachment::wholeDeck(), "deck", "Whole deck"},
        {SourceAttachment::lernitDescription(), "lernit", "Lernit description"},
        {SourceAttachment::note(), "note", "Your note"},
        {SourceAttachment::autoSelectPages(), "auto", "Auto-selected pages"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(c.attachment.id(), c.id);
        EXPECT_EQ(c.attachment.label(), c.label);
    }
}

TEST(SourceLabelsTest, AttachmentsMayShareAnIdWithoutBeingEqual)
{
    // Both ids are "selection-7", since the passage is not part of the id. Anything keyed by id
    // would treat these two attachments as one.
    const SourceAttachment a = SourceAttachment::selection(QStringLiteral("first passage"), 7);
    const SourceAttachment b = SourceAttachment::selection(QStringLiteral("second passage"), 7);
    EXPECT_EQ(a.id(), b.id());
    EXPECT_FALSE(a == b);
    // The two spellings of the accented letter are canonically equivalent and count as the same
    // passage, although their code units differ.
    EXPECT_TRUE(SourceAttachment::selection(QStringLiteral("caf\u00e9"), 7)
        == SourceAttachment::selection(QStringLiteral("cafe\u0301"), 7));
    // The page number is the same, so the kind of attachment has to take part in the comparison.
    EXPECT_FALSE(SourceAttachment::currentPage(3) == SourceAttachment::pageImage(3));
    EXPECT_FALSE(SourceAttachment::code("a", "C", "x") == SourceAttachment::code("a", "C++", "x"));
}

TEST(SourceLabelsTest, CitationLocationLabels)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        SourceLocator locator;
        QString label;
    };
    // A time label shows the start alone, rounded to the nearest second: 75.4 becomes 75 and reads
    // "1:15", 3725 is 1 h 2 min 5 s and reads "1:02:05". Rounding has to come before the split
    // into minutes and seconds, so that 59.5 gives "1:00" and not "0:60". Negative starts show as
    // zero.
    const std::vector<Case> cases {
        {SourceLocator::page(4), "p. 4"},
        {SourceLocator::selection(7, "q"), "p. 7"},
        {SourceLocator::pageRange(4, 9), codePoints(u"pp. 4\u20139")},
        {SourceLocator::timeRange(75.4, 80), "1:15"},
        {SourceLocator::timeRange(3725, 3800), "1:02:05"},
        {SourceLocator::timeRange(59.5, 60), "1:00"},
        {SourceLocator::timeRange(3599.4, 3600), "59:59"},
        {SourceLocator::timeRange(0.4, 1), "0:00"},
        {SourceLocator::timeRange(-12, 1), "0:00"},
        // Left open by the rules; whatever is shown must be short and harmless.
        {SourceLocator::timeRange(nan, 1), "0:00"},
        {SourceLocator::timeRange(-inf, 1), "0:00"},
        {SourceLocator::timeRange(inf, 1), "--:--"},
        {SourceLocator::timeRange(1e300, 1), "--:--"},
        {SourceLocator::code("id"), "Code"},
        {SourceLocator::note(), "Note"},
        {SourceLocator::lernitText(), "Lernit"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        EXPECT_EQ(locationOf(c.locator), c.label);
    }
}

TEST(SourceLabelsTest, GroundingBadgeLabels)
{
    EXPECT_EQ(groundingBadgeLabel(GroundingBadge::CourseMaterial), QStringLiteral("From your course material"));
    EXPECT_EQ(groundingBadgeLabel(GroundingBadge::AttachedNoCitations),
        codePoints(u"Course material attached \u00b7 no citations"));
    EXPECT_EQ(groundingBadgeLabel(GroundingBadge::GeneralKnowledge), QStringLiteral("General model knowledge"));
}
