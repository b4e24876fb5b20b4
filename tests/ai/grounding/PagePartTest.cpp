// Page parts over a real deck shown in a real study context: the chunk, its title and cost, the
// page image and the unreadable pages.

#include "ContextTestSupport.h"
#include "ai/grounding/ContextBuilder.h"
#include "ai/grounding/TokenEstimate.h"
#include "support/Await.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using ai::AIModelCapabilities;
using ai::Tri;
using ai::grounding::ExtractionMethod;
using ai::grounding::ExtractionQuality;
using ai::grounding::PageExtract;
using ai::grounding::SourceLocator;
namespace ContextBuilder = ai::grounding::ContextBuilder;
using ContextBuilder::PageImage;

// Leaves the image limit per request unset, so tests that need one set it themselves. Tri::unknown
// is expected to behave like Tri::no: no image is sent.
AIModelCapabilities seeingModel(Tri imageInput = Tri::yes)
{
    AIModelCapabilities capabilities;
    capabilities.imageInput = imageInput;
    return capabilities;
}

// Pages 1-3 good, 4-13 sparse; page 3 labelled "2" by the deck.
test::TestPdf::Deck mixedDeck()
{
    test::TestPdf::Deck deck;
    for (int page = 1; page <= 13; ++page)
        deck.pages << test::TestPdf::DeckPage {
            page <= 3 ? context_test::goodLines(QStringLiteral("merge")) : context_test::sparseLines()};
    // The keys count pages from 0: pages 1 and 2 are labelled 1 and 2, page 3 starts again at 2,
    // and from page 4 on the label equals the page number once more. Page 3 is thus the one whose
    // label differs from its number.
    deck.pageLabels = "0 << /S /D >> 2 << /S /D /St 2 >> 3 << /S /D /St 4 >>";
    return deck;
}

// Each test adds pages through add, which runs makePagePart to its end, and then checks what it
// left in m_state: chunks, image parts, unreadable pages and the remaining budget.
class PagePart : public testing::Test
{
protected:
    void SetUp() override { m_deck = context_test::openStudyDeck(mixedDeck()); }

    // Holds a plain pointer to the context that m_deck owns, so the result must not outlive the
    // fixture. Without a page count the titles leave out the total.
    ContextBuilder::Deck deck(std::optional<int> pageCount = 13) const
    {
        return {m_deck->context.get(), m_deck->extractor(), QStringLiteral("Sorting"), pageCount};
    }
    // Dereferences the result directly, so the page must be one the deck has, 1 to 13. It asks the
    // extractor anew each time and therefore sees recognised text stored in between.
    PageExtract extract(int page) const { return *m_deck->extractor()->extract(page); }
    void add(int page, PageImage image, const AIModelCapabilities &capabilities, std::optional<int> pageCount = 13)
    {
        test::await(ContextBuilder::makePagePart(extract(page), image, deck(pageCount), capabilities, m_state));
    }
    // What a chunk takes from the budget without an image: the estimate for its text plus a fixed
    // 30.
    qint64 textCost(int page) const { return ai::grounding::estimateTokens(extract(page).text) + 30; }

    std::unique_ptr<context_test::StudyDeck> m_deck;
    // Builds up over the add calls of one test; GoogleTest creates a new fixture for each test, so
    // the budget starts at 10,000 again.
    ContextBuilder::BuildState m_state {.budget = 10'000};
};

TEST_F(PagePart, GoodPageIsAChunkWithoutImage)
{
    // The expectations below rest on this grade: a page graded poor would ask for an image.
    ASSERT_EQ(extract(1).quality, ExtractionQuality::Good);
    add(1, PageImage::WhenUnreadable, seeingModel());

    ASSERT_EQ(m_state.chunks.size(), 1);
    const auto &chunk = m_state.chunks.first();
    EXPECT_EQ(chunk.marker, u"p1"_qs);
    EXPECT_EQ(chunk.title, u"Sorting, page 1 of 13"_qs);
    EXPECT_EQ(chunk.text, extract(1).text);
    EXPECT_EQ(chunk.textHash.size(), 32);
    EXPECT_EQ(chunk.ref.locator, SourceLocator::page(1));
    // The ids come from the support deck: component 7 in lernit 120.
    EXPECT_EQ(chunk.ref.componentID, 7);
    EXPECT_EQ(chunk.ref.lernitID, 120);
    EXPECT_EQ(chunk.ref.contentFingerprint, context_test::deckFingerprint);
    EXPECT_FALSE(chunk.imageSent);
    EXPECT_TRUE(m_state.imageParts.isEmpty());
    EXPECT_TRUE(m_state.unreadablePages.isEmpty());
    EXPECT_FALSE(m_state.needsImageConsent);
    EXPECT_EQ(m_state.budget, 10'000 - textCost(1));
}

TEST_F(PagePart, TitleNamesPageCountAndPrintedLabelWhenKnown)
{
    ASSERT_EQ(extract(3).printedLabel, u"2"_qs);
    add(3, PageImage::WhenUnreadable, seeingModel());
    // Page 2's printed label equals its number, so the title has no label part, and the missing
    // count drops the total as well.
    add(2, PageImage::WhenUnreadable, seeingModel(), std::nullopt);
    ASSERT_EQ(m_state.chunks.size(), 2);
    EXPECT_EQ(m_state.chunks[0].title, u"Sorting, page 3 of 13 (printed slide label: 2)"_qs);
    EXPECT_EQ(m_state.chunks[0].printedLabel, u"2"_qs);
    EXPECT_EQ(m_state.chunks[1].title, u"Sorting, page 2"_qs);
}

TEST_F(PagePart, ExistingMarkerChangesNothingAndCostsNothing)
{
    add(5, PageImage::WhenUnreadable, seeingModel());
    const ContextBuilder::BuildState before = m_state;
    // Always would attach an image and take another 1000 from the budget, were the marker p5 not
    // there already.
    add(5, PageImage::Always, seeingModel());
    EXPECT_EQ(m_state.chunks, before.chunks);
    EXPECT_EQ(m_state.imageParts, before.imageParts);
    EXPECT_EQ(m_state.imagesSent, before.imagesSent);
    EXPECT_EQ(m_state.budget, before.budget);
    EXPECT_EQ(m_state.unreadablePages, before.unreadablePages);
}

TEST_F(PagePart, WithoutStudyContextNothingHappens)
{
    ContextBuilder::Deck none = deck();
    none.context = nullptr;
    // A sparse page with a forced image would otherwise change chunks, images and budget alike.
    test::await(ContextBuilder::makePagePart(extract(5), PageImage::Always, none, seeingModel(), m_state));
    EXPECT_TRUE(m_state.chunks.isEmpty());
    EXPECT_EQ(m_state.budget, 10'000);
}

struct ImageCase
{
    const char *name;
    int page;
    PageImage image;
    Tri imageInput;
    bool recognised; // the page's text was recognised on the device first
    bool expectImage;
    // Set where a page without usable text gets no image either. Good and recognised pages are not
    // listed even when a forced image cannot be sent.
    bool expectUnreadable;
};

class PagePartImage : public PagePart, public testing::WithParamInterface<ImageCase>
{
};

TEST_P(PagePartImage, AttachesImageOrListsThePage)
{
    const ImageCase &c = GetParam();
    // Has to come before add, which reads the extract again. The stored text is as short as the
    // page's own, so it is the recognition and not the amount of text that makes the image
    // unnecessary.
    if (c.recognised)
        m_deck->extractor()->storeRecognizedText(u"Fig. 2"_qs, c.page);
    add(c.page, c.image, seeingModel(c.imageInput));

    ASSERT_EQ(m_state.chunks.size(), 1);
    const auto &chunk = m_state.chunks.first();
    EXPECT_EQ(chunk.extraction, c.recognised ? ExtractionMethod::Ocr : ExtractionMethod::TextLayer);
    EXPECT_EQ(m_state.unreadablePages, c.expectUnreadable ? QList<int>({c.page}) : QList<int>());
    EXPECT_EQ(m_state.needsImageConsent, c.expectImage);
    EXPECT_EQ(m_state.imagesSent, c.expectImage ? 1 : 0);
    // An image costs a flat 1000 on top of the text. For a sparse page whose image is not sent,
    // only the text cost is taken.
    EXPECT_EQ(m_state.budget, 10'000 - textCost(c.page) - (c.expectImage ? 1000 : 0));
    if (!c.expectImage) {
        EXPECT_FALSE(chunk.imageSent);
        EXPECT_TRUE(m_state.imageParts.isEmpty());
        return;
    }
    ASSERT_EQ(m_state.imageParts.size(), 1);
    // std::get throws if the part holds something other than an image, which fails the test.
    const auto &image = std::get<ai::AIContentPart::Image>(m_state.imageParts.first().value);
    EXPECT_EQ(image.mimeType, u"image/jpeg"_qs);
    const QImage decoded = QImage::fromData(image.data, "JPEG");
    // A4 portrait: 1568 high, 595/842 of that wide.
    EXPECT_EQ(decoded.size(), QSize(1108, 1568));
    ASSERT_TRUE(chunk.imageSent);
    // The descriptor repeats the pixel size and the byte count of the encoded JPEG, not of the
    // decoded picture.
    EXPECT_EQ(*chunk.imageSent, (ai::grounding::ImageDescriptor {1108, 1568, image.data.size()}));
    EXPECT_LE(image.data.size(), 1'500'000);
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Table, PagePartImage,
    testing::Values(ImageCase {"SparseSeeingModel", 4, PageImage::WhenUnreadable, Tri::yes, false, true, false},
        ImageCase {"SparseBlindModel", 4, PageImage::WhenUnreadable, Tri::no, false, false, true},
        ImageCase {"SparseUnknownModel", 4, PageImage::WhenUnreadable, Tri::unknown, false, false, true},
        ImageCase {"RecognisedSparse", 4, PageImage::WhenUnreadable, Tri::yes, true, false, false},
        ImageCase {"RecognisedForcedBlind", 4, PageImage::Always, Tri::no, true, false, false},
        ImageCase {"RecognisedForcedSeeing", 4, PageImage::Always, Tri::yes, true, true, false},
        ImageCase {"GoodForcedSeeing", 1, PageImage::Always, Tri::yes, false, true, false},
        ImageCase {"GoodForcedBlind", 1, PageImage::Always, Tri::no, false, false, false}),
    [](const testing::TestParamInfo<ImageCase> &info) { return info.param.name; });

TEST_F(PagePart, NinthPoorPageGoesWithoutImageWhenTheLimitIsUnknown)
{
    // Nine sparse pages, 4 to 12. Nine images would cost 9000 of the 10,000, so it is the default
    // limit of 8 images that leaves page 12 without one.
    for (int page = 4; page <= 12; ++page)
        add(page, PageImage::WhenUnreadable, seeingModel());
    EXPECT_EQ(m_state.imagesSent, 8);
    EXPECT_EQ(m_state.imageParts.size(), 8);
    EXPECT_EQ(m_state.unreadablePages, QList<int>({12}));
    EXPECT_FALSE(m_state.chunks.last().imageSent);
}

TEST_F(PagePart, ModelLimitCapsImages)
{
    AIModelCapabilities capabilities = seeingModel();
    capabilities.maxImagesPerRequest = 1;
    add(4, PageImage::WhenUnreadable, capabilities);
    add(5, PageImage::WhenUnreadable, capabilities);
    EXPECT_EQ(m_state.imagesSent, 1);
    // Page 5 still gets its chunk; only its image is refused, and so it is listed.
    EXPECT_EQ(m_state.unreadablePages, QList<int>({5}));
}

TEST_F(PagePart, PageTheDocumentDoesNotHaveGetsNoImage)
{
    PageExtract beyond = extract(4);
    // Keeps page 4's sparse text and grade but points past the 13 pages, so the chunk can be built
    // while there is no page to render.
    beyond.pageIndex = 40;
    test::await(ContextBuilder::makePagePart(beyond, PageImage::Always, deck(), seeingModel(), m_state));
    ASSERT_EQ(m_state.chunks.size(), 1);
    EXPECT_EQ(m_state.chunks.first().marker, u"p40"_qs);
    EXPECT_EQ(m_state.imagesSent, 0);
    EXPECT_EQ(m_state.unreadablePages, QList<int>({40}));
}

TEST_F(PagePart, PageOfADocumentNoLongerShownIsLeftOut)
{
    // The viewer switches documents while the page renders.
    const ContextBuilder::Deck shown = deck();
    // A QCoro task starts running when it is called and returns at its first suspension, so the
    // document is switched while the part is still under way.
    QCoro::Task<> part = ContextBuilder::makePagePart(extract(4), PageImage::Always, shown, seeingModel(), m_state);
    m_deck->context->setDocument(nullptr, std::nullopt);
    test::await(std::move(part));
    EXPECT_TRUE(m_state.chunks.isEmpty());
    EXPECT_TRUE(m_state.imageParts.isEmpty());
    // Neither text nor image may be charged for a page that is dropped.
    EXPECT_EQ(m_state.budget, 10'000);
}

} // namespace
