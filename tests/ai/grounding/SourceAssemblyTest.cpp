// The closing steps of a build: chunk order, request parts in text, source-document and PDF form,
// the token count and the scope description; and the page PDF the extractor makes.

#include "ContextTestSupport.h"
#include "ai/grounding/ContextBuilder.h"
#include "ai/grounding/TokenEstimate.h"
#include "support/Await.h"

#include <QBuffer>
#include <QPdfDocument>

#include <gtest/gtest.h>

namespace {

using ai::AIContentPart;
using ai::grounding::PageExtract;
using ai::grounding::SelectionMode;
using ai::grounding::SourceChunk;
using ai::grounding::SourceLocator;
using ai::grounding::SourceRef;
namespace ContextBuilder = ai::grounding::ContextBuilder;
using context_test::markersOf;

// Only a locator of the page kind gets a component ID. The kind has to be read before the locator
// is moved into the reference, as it may no longer be there afterwards.
SourceChunk assemblyChunk(const QString &marker, SourceLocator locator, const QString &text)
{
    SourceRef ref;
    ref.lernitID = 120;
    if (locator.kind() == SourceLocator::Kind::Page)
        ref.componentID = 7;
    ref.locator = std::move(locator);
    return SourceChunk::make(marker, ref, QStringLiteral("Title ") + marker, text,
        ai::grounding::ExtractionMethod::TextLayer, ai::grounding::ExtractionQuality::Good);
}

// Text estimating to `tokens` tokens.
QString textOf(int tokens)
{
    // The estimate takes four characters as one token, so 100 tokens need 400 letters.
    return QString(tokens * 4, QLatin1Char('a'));
}

// std::get throws when the part holds something other than text, so calling this also checks the
// kind of part.
QString partText(const AIContentPart &part)
{
    return std::get<AIContentPart::Text>(part.value).text;
}

// Stands for the result of the gathering steps, with the chunks in the order they were made.
// Fields not set here keep their defaults, and a test changes those it needs before assembling.
ContextBuilder::Gathered madeInOrder(const QList<SourceChunk> &chunks)
{
    ContextBuilder::Gathered gathered;
    gathered.state.chunks = chunks;
    gathered.labels = {QStringLiteral("page 7")};
    gathered.deckTitle = QStringLiteral("Sorting");
    return gathered;
}

// Page 7 is made before page 2, and the note stands between them, so a missing or wrong sort shows
// up in the markers.
const QList<SourceChunk> p7NoteP2Code1 = {
    assemblyChunk(QStringLiteral("p7"), SourceLocator::page(7), QStringLiteral("seven")),
    assemblyChunk(QStringLiteral("note"), SourceLocator::note(), QStringLiteral("my note")),
    assemblyChunk(QStringLiteral("p2"), SourceLocator::page(2), QStringLiteral("two")),
    assemblyChunk(QStringLiteral("code1"), SourceLocator::code(QStringLiteral("s1")), QStringLiteral("x = 1")),
};

// Chunks with a page are sorted by it, a range by its first page: 2, 2, 5, 7. The page 2 chunk was
// made before the selection on page 2, and that order is kept between equals. The note and the
// code have no page and follow in the order they were made.
TEST(SourceAssembly, SortsPagesFirstThenTheRestInTheOrderMade)
{
    QList<SourceChunk> chunks = p7NoteP2Code1;
    chunks.insert(1, assemblyChunk(QStringLiteral("r"), SourceLocator::pageRange(5, 9), QStringLiteral("range")));
    chunks << assemblyChunk(
        QStringLiteral("s"), SourceLocator::selection(2, QStringLiteral("h")), QStringLiteral("sel"));
    const auto built = ContextBuilder::assemble(madeInOrder(chunks), ContextBuilder::SourceParts::TextBlocks, {});
    EXPECT_EQ(markersOf(built.pack.chunks), QStringList({"p2", "s", "r", "p7", "note", "code1"}));
    ASSERT_EQ(built.parts.size(), 6);
    EXPECT_TRUE(partText(built.parts[0]).startsWith(u"SOURCE [p2]"_qs));
    EXPECT_TRUE(partText(built.parts[5]).startsWith(u"SOURCE [code1]"_qs));
    // Gives one number for each chunk that has a page, in chunk order. Page 2 appears twice
    // because two chunks lie on it, the range counts as 5, and the note and the code add nothing.
    EXPECT_EQ(ContextBuilder::chunkPages(built.pack.chunks), QList<int>({2, 2, 5, 7}));
}

TEST(SourceAssembly, SourceBlockIsExact)
{
    // The text goes between the marker lines unchanged, with its own line break. Comparing the
    // whole string catches any shift in spacing or line ends.
    EXPECT_EQ(ContextBuilder::sourceBlock(u"p3"_qs, u"Sorting, page 3"_qs, u"a\nb"_qs),
        QString::fromUtf8("SOURCE [p3] \xE2\x80\x94 Sorting, page 3\n<<<\na\nb\n>>>"));
}

TEST(SourceAssembly, EmptyPageTextIsSentAsANoteButStoredEmpty)
{
    ContextBuilder::Gathered gathered
        = madeInOrder({assemblyChunk(QStringLiteral("p4"), SourceLocator::page(4), QString())});
    const auto built = ContextBuilder::assemble(gathered, ContextBuilder::SourceParts::TextBlocks, {});
    ASSERT_EQ(built.parts.size(), 1);
    EXPECT_EQ(partText(built.parts[0]),
        QString::fromUtf8("SOURCE [p4] \xE2\x80\x94 Title p4\n<<<\n(no readable text on this page)\n>>>"));
    // The sentence in brackets exists only in the part that is sent. The stored chunk stays empty,
    // and the estimate follows the stored text: 0 tokens plus an overhead of 30.
    EXPECT_EQ(built.pack.chunks.first().text, QString());
    EXPECT_EQ(built.pack.estimatedTokens, 30);
}

TEST(SourceAssembly, CountsTextsOverheadAndImages)
{
    ContextBuilder::Gathered gathered
        = madeInOrder({assemblyChunk(QStringLiteral("p1"), SourceLocator::page(1), textOf(100)),
            assemblyChunk(QStringLiteral("p2"), SourceLocator::page(2), textOf(50))});
    // The number of images and the image parts are separate fields, so a test that adds a part has
    // to set the count as well.
    gathered.state.imagesSent = 1;
    gathered.state.imageParts << AIContentPart::image("jpeg", QStringLiteral("image/jpeg"));
    gathered.state.needsImageConsent = true;
    gathered.state.unreadablePages = {5, 5};
    gathered.needsNoteConsent = true;
    gathered.deckPageCount = 20;
    gathered.notices = {QStringLiteral("n1"), QStringLiteral("n2")};
    gathered.selection = SelectionMode::retrieved(20);
    const auto built = ContextBuilder::assemble(gathered, ContextBuilder::SourceParts::TextBlocks, {});
    // The two texts give 100 + 50, the overhead is 30 for each chunk, and the image counts 1000:
    // 150 + 60 + 1000 = 1210.
    EXPECT_EQ(built.pack.estimatedTokens, 1210);
    EXPECT_TRUE(built.pack.includesImages);
    EXPECT_EQ(built.pack.deckPageCount, 20);
    EXPECT_EQ(built.pack.notices, QList<QString>({"n1", "n2"}));
    EXPECT_EQ(built.pack.selection, SelectionMode::retrieved(20));
    // The ID and the time are made anew during assembly, so only their presence can be checked.
    EXPECT_FALSE(built.pack.id.isNull());
    EXPECT_TRUE(built.pack.createdAt.isValid());
    EXPECT_TRUE(built.needsImageConsent);
    EXPECT_TRUE(built.needsNoteConsent);
    // The list passes through as gathered, repeats included.
    EXPECT_EQ(built.unreadablePages, QList<int>({5, 5}));
    ASSERT_EQ(built.parts.size(), 3);
    EXPECT_EQ(built.parts[2], AIContentPart::image("jpeg", QStringLiteral("image/jpeg")));
}

struct ScopeCase
{
    // Becomes part of the test's name through the generator at the end of the table, so it has to
    // be unique there and hold only letters, digits or underscores.
    const char *name;
    QStringList labels;
    QString deckTitle;
    // Separates the two rows without labels: one chunk means that earlier sources are carried
    // along, while none means that nothing is attached.
    int chunks;
    QString expected;
};

class ScopeDescription : public testing::TestWithParam<ScopeCase>
{
};

TEST_P(ScopeDescription, JoinsLabelsAndNamesTheDeck)
{
    const ScopeCase &c = GetParam();
    ContextBuilder::Gathered gathered;
    gathered.labels = c.labels;
    gathered.deckTitle = c.deckTitle;
    for (int i = 0; i < c.chunks; ++i)
        gathered.state.chunks << assemblyChunk(QStringLiteral("note"), SourceLocator::note(), QStringLiteral("n"));
    const auto built = ContextBuilder::assemble(gathered, ContextBuilder::SourceParts::TextBlocks, {});
    EXPECT_EQ(built.pack.scopeDescription, c.expected);
    // Without chunks the pack must be blank in every respect, even though the deck has a title: no
    // selection mode, no tokens and no parts.
    if (c.chunks == 0) {
        EXPECT_EQ(built.pack.selection, SelectionMode::none());
        EXPECT_EQ(built.pack.estimatedTokens, 0);
        EXPECT_TRUE(built.parts.isEmpty());
    }
}

// Labels are joined by " + ". When there are none, the deck title is left out too, and a fixed
// sentence is used, chosen by whether any chunk exists.
INSTANTIATE_TEST_SUITE_P(Table, ScopeDescription,
    testing::Values(ScopeCase {"WithDeck", {"page 3", "your note"}, "Sorting", 1,
                        QString::fromUtf8("page 3 + your note of \xE2\x80\x9cSorting\xE2\x80\x9d")},
        ScopeCase {"WithoutDeck", {"page 3", "your L snippet"}, "", 1, "page 3 + your L snippet"},
        ScopeCase {"CarriedOnly", {}, "Sorting", 1, "Earlier sources of this conversation"},
        ScopeCase {"Nothing", {}, "Sorting", 0, "No course material attached"}),
    [](const testing::TestParamInfo<ScopeCase> &info) { return info.param.name; });

// In this form the part has separate fields for marker and title, so the text carries no SOURCE
// heading and no bracket lines. The sentence for a page without text is put in here as well.
TEST(SourceAssembly, SourceDocumentsCarryMarkerTitleAndTextApart)
{
    const auto built = ContextBuilder::assemble(
        madeInOrder({assemblyChunk(QStringLiteral("p3"), SourceLocator::page(3), QString())}),
        ContextBuilder::SourceParts::SourceDocuments, {});
    ASSERT_EQ(built.parts.size(), 1);
    EXPECT_EQ(
        built.parts[0], AIContentPart::sourceDocument(u"p3"_qs, u"Title p3"_qs, u"(no readable text on this page)"_qs));
}

TEST(SourceAssembly, PdfFormSendsThePagesItHoldsAndTheRestAsParts)
{
    ContextBuilder::Gathered gathered = madeInOrder(p7NoteP2Code1);
    gathered.state.imageParts << AIContentPart::image("jpeg", QStringLiteral("image/jpeg"));
    gathered.state.imagesSent = 1;

    // Both pages in the PDF: only the note and the code follow it.
    const auto both = ContextBuilder::assemble(gathered, ContextBuilder::SourceParts::TextBlocks,
        ContextBuilder::PagesDocument {"%PDF", {QStringLiteral("p2"), QStringLiteral("p7")}});
    // The PDF comes first, then the note, the code and the image, which makes four parts. Pages 2
    // and 7 get no text part, since the PDF holds them, but the pack still lists both chunks.
    ASSERT_EQ(both.parts.size(), 4);
    EXPECT_EQ(both.parts[0], AIContentPart::pdf("%PDF", QStringLiteral("Sorting")));
    EXPECT_TRUE(partText(both.parts[1]).startsWith(u"SOURCE [note]"_qs));
    EXPECT_TRUE(partText(both.parts[2]).startsWith(u"SOURCE [code1]"_qs));
    EXPECT_EQ(both.parts[3], AIContentPart::image("jpeg", QStringLiteral("image/jpeg")));
    EXPECT_EQ(markersOf(both.pack.chunks), QStringList({"p2", "p7", "note", "code1"}));

    // A page the PDF left out still goes, as text.
    const auto partial = ContextBuilder::assemble(gathered, ContextBuilder::SourceParts::TextBlocks,
        ContextBuilder::PagesDocument {"%PDF", {QStringLiteral("p2")}});
    // The PDF now names only p2, so p7 is added as text right after it, ahead of the note, the
    // code and the image: five parts.
    ASSERT_EQ(partial.parts.size(), 5);
    EXPECT_TRUE(partText(partial.parts[1]).startsWith(u"SOURCE [p7]"_qs));
}

TEST(SourceAssembly, TotalTokensIsEstimatePlusOverheadEach)
{
    PageExtract a;
    a.text = textOf(100);
    PageExtract b;
    EXPECT_EQ(ContextBuilder::totalTokens({}), 0);
    // The first page costs 100 + 30 and the empty one 0 + 30, which makes 160. A page without text
    // still pays the overhead.
    EXPECT_EQ(ContextBuilder::totalTokens({a, b}), 160);
}

TEST(ExtractorPagesPdf, CopiesThePagesTheDeckHasInOrder)
{
    const auto deck = context_test::openStudyDeck(extraction_test::linesDeck(
        3, [](int page) { return context_test::goodLines(QStringLiteral("page%1word").arg(page)); }));
    // Page 9 isn't in this deck of three and is dropped, while the repeated page 3 stays, so four
    // numbers asked for give three pages.
    const auto subset = test::await(deck->extractor()->pagesPDF({3, 1, 9, 3}));
    ASSERT_TRUE(subset);
    EXPECT_EQ(subset->pageNumbers, QList<int>({3, 1, 3}));
    QBuffer buffer;
    buffer.setData(subset->data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument copy;
    copy.load(&buffer);
    ASSERT_EQ(copy.pageCount(), 3);
    EXPECT_TRUE(copy.getAllText(0).text().contains(u"page3word"_qs));
    EXPECT_TRUE(copy.getAllText(1).text().contains(u"page1word"_qs));

    // With no page left to copy, the awaited result holds no value.
    EXPECT_FALSE(test::await(deck->extractor()->pagesPDF({9})));
    // This extractor reads the same open document but is given no structure. Page 1 exists, yet no
    // PDF can be made of it, so callers have to handle a missing result even for valid pages.
    const auto withoutStructure = ai::grounding::SourceExtractor::create(
        deck->deck.document, context_test::deckFingerprint, nullptr, deck->folder.filePath(u"other"_qs));
    EXPECT_FALSE(test::await(withoutStructure->pagesPDF({1})));
}

} // namespace
