/*
 * Pins down how the source-pack values behave in memory: text hashes, page lists, lookup by
 * marker, equality, hashing and enumeration names. One rule runs through the tests: texts are
 * compared under NFC, so two spellings of an accented word are equal, whereas textHash works on
 * the text as given and tells them apart. Where values are equal their qHash must agree as well,
 * since QSet relies on both. Small chunks come from modelChunk, which wraps a given locator.
 */
#include "ai/grounding/Citation.h"
#include "ai/grounding/GroundingBadge.h"
#include "ai/grounding/SourceChunk.h"
#include "ai/grounding/SourcePack.h"
#include "ai/grounding/SourceRef.h"
#include "ai/grounding/TextHash.h"

#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace ai::grounding;

namespace {

// "é" as one code point and as "e" followed by the combining acute accent.
const QString kComposed = QStringLiteral("caf\u00e9");
// The two look alike on screen but have four and five UTF-16 units. A plain QString comparison
// would call them different, so a test that expects them to be equal fails if normalisation is
// lost.
const QString kDecomposed = QStringLiteral("cafe\u0301");

// The marker serves as the title as well and ends the text, so chunks with different markers also
// differ in their text.
SourceChunk modelChunk(const QString &marker, SourceLocator locator)
{
    SourceRef ref;
    ref.lernitID = 1;
    ref.locator = std::move(locator);
    return SourceChunk::make(
        marker, ref, marker, QStringLiteral("text of ") + marker, ExtractionMethod::TextLayer, ExtractionQuality::Good);
}

} // namespace

TEST(SourcePackModelTest, TextHashIsTheFirstHalfOfSha256OfUtf8)
{
    // The 32 hex digits stand for 16 of the 32 bytes of a SHA-256 digest, in lower case. In UTF-8
    // the composed letter is c3 a9 and the decomposed one 65 cc 81, hence the two different
    // results.
    const std::vector<std::pair<QString, const char *>> cases {
        {QString(), "e3b0c44298fc1c149afbf4c8996fb924"},
        {QStringLiteral("abc"), "ba7816bf8f01cfea414140de5dae2223"},
        // The text is hashed as sent, not normalised: the two spellings of "café" differ.
        {kComposed, "850f7dc43910ff890f8879c0ed26fe69"},
        {kDecomposed, "81ef060bcd98adc7824eb5c1ada83c32"},
    };
    for (const auto &[text, hex] : cases) {
        SCOPED_TRACE(hex);
        EXPECT_EQ(textHash(text), QString::fromLatin1(hex));
        EXPECT_EQ(modelChunk(QStringLiteral("p1"), SourceLocator::page(1)).textHash.size(), 32);
    }
    // make takes no hash from the caller. It derives textHash from the text, so "abc" gives the
    // same digits as in the table above.
    SourceChunk chunk = SourceChunk::make(QStringLiteral("p1"), SourceRef(), QStringLiteral("t"), QStringLiteral("abc"),
        ExtractionMethod::Ocr, ExtractionQuality::Sparse);
    EXPECT_EQ(chunk.textHash, QStringLiteral("ba7816bf8f01cfea414140de5dae2223"));
}

TEST(SourcePackModelTest, PageNumbersHoldPageAndSelectionPagesInOrderWithRepeats)
{
    struct Case
    {
        const char *name;
        QList<SourceLocator> locators;
        QList<qint64> pages;
    };
    // A page range adds nothing, although it covers pages: page 3, range 4 to 6 and a selection on
    // page 3 give {3, 3}. The result is neither sorted nor freed of repeats, so 9 before 2 stays
    // in that order.
    const std::vector<Case> cases {
        {"page, range, selection, note",
            {SourceLocator::page(3), SourceLocator::pageRange(4, 6), SourceLocator::selection(3, QStringLiteral("q")),
                SourceLocator::note()},
            {3, 3}},
        {"range, note, code",
            {SourceLocator::pageRange(1, 9), SourceLocator::note(), SourceLocator::code(QStringLiteral("c"))}, {}},
        {"order kept", {SourceLocator::page(9), SourceLocator::lernitText(), SourceLocator::page(2)}, {9, 2}},
        {"time ranges add nothing", {SourceLocator::timeRange(1, 2), SourceLocator::selection(5, QString())}, {5}},
        {"empty pack", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SourcePack pack;
        for (qsizetype i = 0; i < c.locators.size(); ++i)
            pack.chunks.append(modelChunk(QStringLiteral("m%1").arg(i), c.locators.at(i)));
        EXPECT_EQ(pack.pageNumbers(), c.pages);
    }
}

TEST(SourcePackModelTest, ChunkLookupFindsTheFirstChunkOfAMarker)
{
    SourcePack pack;
    // Both chunks carry the marker "p3", but their locators differ, so the comparison below can
    // tell which of them was returned.
    SourceChunk first = modelChunk(QStringLiteral("p3"), SourceLocator::page(3));
    SourceChunk second = modelChunk(QStringLiteral("p3"), SourceLocator::selection(3, QStringLiteral("q")));
    SourceChunk accented = modelChunk(kComposed, SourceLocator::note());
    pack.chunks = {modelChunk(QStringLiteral("p1"), SourceLocator::page(1)), first, second, accented};

    struct Case
    {
        QString marker;
        std::optional<SourceChunk> expected;
    };
    // The whole marker has to match, letter case included, so "P3" and the prefix "p" find
    // nothing. An empty marker finds nothing here either. Markers are compared under NFC, which is
    // why the decomposed spelling finds the accented chunk.
    const std::vector<Case> cases {
        {QStringLiteral("p3"), first},
        {QStringLiteral("P3"), std::nullopt},
        {QStringLiteral("p"), std::nullopt},
        {QString(), std::nullopt},
        {kDecomposed, accented},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.marker.toStdString());
        const std::optional<SourceChunk> found = pack.chunk(c.marker);
        // The test has to stop on a mismatch, because the next check dereferences both optionals.
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (found) {
            EXPECT_TRUE(*found == *c.expected);
        }
    }
}

TEST(SourcePackModelTest, LocatorsCompareAndHashByCaseAndPayload)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *name;
        SourceLocator a;
        SourceLocator b;
        bool equal;
    };
    // The case takes part in the comparison, so page 3 and a selection on page 3 differ. -0.0 and
    // 0.0 are equal but have different bit patterns, so a hash made from the raw bits would break
    // the check below. NaN makes a time range unequal to any other, and a default-constructed
    // locator is a note.
    const std::vector<Case> cases {
        {"same page", SourceLocator::page(3), SourceLocator::page(3), true},
        {"other page", SourceLocator::page(3), SourceLocator::page(4), false},
        {"page and selection on it", SourceLocator::page(3), SourceLocator::selection(3, QString()), false},
        {"range bounds", SourceLocator::pageRange(4, 9), SourceLocator::pageRange(4, 8), false},
        {"minus zero is zero", SourceLocator::timeRange(-0.0, 5), SourceLocator::timeRange(0.0, 5), true},
        {"NaN start never equal", SourceLocator::timeRange(nan, 5), SourceLocator::timeRange(nan, 5), false},
        {"NaN end never equal", SourceLocator::timeRange(1, nan), SourceLocator::timeRange(1, nan), false},
        {"quote hash under NFC", SourceLocator::selection(2, kComposed), SourceLocator::selection(2, kDecomposed),
            true},
        {"snippet id under NFC", SourceLocator::code(kComposed), SourceLocator::code(kDecomposed), true},
        {"snippet id letter case", SourceLocator::code(QStringLiteral("ab")), SourceLocator::code(QStringLiteral("AB")),
            false},
        {"note and lernit text", SourceLocator::note(), SourceLocator::lernitText(), false},
        {"note and note", SourceLocator::note(), SourceLocator(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        // The comparison is also made the other way round, so that equality cannot depend on which
        // operand comes first.
        EXPECT_EQ(c.b == c.a, c.equal);
        // Hashes are compared for equal pairs alone, since unequal values are allowed to collide.
        // Both calls need the same seed.
        if (c.equal) {
            EXPECT_EQ(qHash(c.a, 17), qHash(c.b, 17));
        }
    }
    // The object is compared with itself, so a shortcut that returns true for the same address
    // would fail here.
    const SourceLocator notANumber = SourceLocator::timeRange(nan, nan);
    EXPECT_FALSE(notANumber == notANumber);
}

TEST(SourcePackModelTest, RecordsCompareTextsUnderNfcAndEveryOtherFieldExactly)
{
    SourceRef ref;
    ref.lernitID = 4;
    ref.contentFingerprint = kComposed;
    ref.locator = SourceLocator::selection(2, kComposed);
    SourceRef decomposedRef = ref;
    decomposedRef.contentFingerprint = kDecomposed;
    decomposedRef.locator = SourceLocator::selection(2, kDecomposed);
    EXPECT_TRUE(ref == decomposedRef);
    EXPECT_EQ(qHash(ref), qHash(decomposedRef));
    // The set shrinks to one entry only if both the hash and the equality ignore the spelling.
    QSet<SourceRef> refs {ref, decomposedRef};
    EXPECT_EQ(refs.size(), 1);

    SourceRef withCourse = ref;
    // The optional now holds 0, whereas the one in ref is empty.
    withCourse.courseID = 0;
    EXPECT_FALSE(ref == withCourse); // absent is not zero

    const SourceChunk chunk = SourceChunk::make(
        kComposed, ref, kComposed, kComposed, ExtractionMethod::UserProvided, ExtractionQuality::Good);
    // Copying and then assigning the texts leaves textHash at the value for the composed spelling.
    // Building this chunk with make would give it another hash, because the hash is taken from the
    // text as given.
    SourceChunk same = chunk;
    same.marker = kDecomposed;
    same.title = kDecomposed;
    same.text = kDecomposed;
    EXPECT_TRUE(chunk == same);
    SourceChunk withImage = chunk;
    withImage.imageSent = ImageDescriptor {10, 10, 100};
    EXPECT_FALSE(chunk == withImage);
    SourceChunk otherQuality = chunk;
    otherQuality.quality = ExtractionQuality::Sparse;
    EXPECT_FALSE(chunk == otherQuality);

    Citation citation {QStringLiteral("p2"), ref, CitationStrength::Supported, kComposed, false};
    Citation sameCitation {QStringLiteral("p2"), decomposedRef, CitationStrength::Supported, kDecomposed, false};
    EXPECT_TRUE(citation == sameCitation);
    sameCitation.native = true;
    EXPECT_FALSE(citation == sameCitation);

    SourcePack pack;
    pack.createdAt = QDateTime::fromMSecsSinceEpoch(1000, QTimeZone::utc());
    pack.notices = {kComposed};
    SourcePack samePack = pack;
    // Both dates are 1000 ms after the epoch, this one shown at an offset of 3600 s. Comparing the
    // local clock times would make the packs differ.
    samePack.createdAt = QDateTime::fromMSecsSinceEpoch(1000, QTimeZone(3600));
    samePack.notices = {kDecomposed};
    EXPECT_TRUE(pack == samePack); // the same instant in another zone
    // A single millisecond has to count, so dates must not be rounded to seconds for the
    // comparison.
    samePack.createdAt = samePack.createdAt.addMSecs(1);
    EXPECT_FALSE(pack == samePack);

    // The repeated badge collapses into one entry, so the sizes are 1 + 1 + 1 + 2 = 5. The sets
    // also show that the four enumerations can be hashed.
    QSet<GroundingBadge> badges {GroundingBadge::CourseMaterial, GroundingBadge::CourseMaterial};
    QSet<CitationStrength> strengths {CitationStrength::Weak};
    QSet<ExtractionMethod> methods {ExtractionMethod::Ocr};
    QSet<ExtractionQuality> qualities {ExtractionQuality::Empty, ExtractionQuality::Good};
    EXPECT_EQ(badges.size() + strengths.size() + methods.size() + qualities.size(), 5);
}

TEST(SourcePackModelTest, EnumerationNamesAreExactAndCaseSensitive)
{
    EXPECT_EQ(citationStrengthName(CitationStrength::Unchecked), QStringLiteral("unchecked"));
    EXPECT_EQ(groundingBadgeName(GroundingBadge::AttachedNoCitations), QStringLiteral("attachedNoCitations"));
    // Going to the name and back must return the same value, which also rules out two values
    // sharing a name.
    for (auto strength : {CitationStrength::Supported, CitationStrength::Weak, CitationStrength::Unchecked})
        EXPECT_EQ(citationStrengthFromName(citationStrengthName(strength)), strength);
    for (auto badge :
        {GroundingBadge::CourseMaterial, GroundingBadge::AttachedNoCitations, GroundingBadge::GeneralKnowledge})
        EXPECT_EQ(groundingBadgeFromName(groundingBadgeName(badge)), badge);
    // Names are matched exactly, so other letter case and the empty string give an empty optional
    // instead of some default strength.
    for (const char *refused : {"Supported", "WEAK", "", "courseMaterial "})
        EXPECT_EQ(citationStrengthFromName(QString::fromLatin1(refused)), std::nullopt);
    EXPECT_EQ(groundingBadgeFromName(QStringLiteral("CourseMaterial")), std::nullopt);
}
