// Page pictures: the size from the media box, the JPEG qualities within the byte cap, and the pages
// that give none.

#include "ExtractionTestSupport.h"
#include "support/Await.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using ai::grounding::SourceExtractor;

// Renders pages of a four-page deck to JPEG and checks the size in pixels, the byte cap and the
// refusals. The pages differ in shape, and one has no width, so a page number picks the situation
// to test. Requests go through one helper that waits for the static, asynchronous call; no
// extractor object or cache takes part.
class SourceExtractorImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::TestPdf::Deck deck;
        deck.pages << test::TestPdf::DeckPage {{u"Landscape slide"_qs}, {960, 540}, true}
                   << test::TestPdf::DeckPage {{u"Small card"_qs}, {200, 100}}
                   << test::TestPdf::DeckPage {{u"No width"_qs}, {0, 842}}
                   << test::TestPdf::DeckPage {{u"The largest page"_qs}, {14400, 14400}};
        m_deck = extraction_test::writeDeck(m_folder, u"pictures.pdf"_qs, deck);
    }

    std::optional<SourceExtractor::PageImage> picture(int page, qint64 maxBytes, double longSide)
    {
        return test::await(SourceExtractor::pageJPEG(m_deck.document, m_deck.structure, page, maxBytes, longSide));
    }

    QTemporaryDir m_folder;
    extraction_test::OpenDeck m_deck;
};

TEST_F(SourceExtractorImageTest, TheLongerSideIsScaledToTheAskedLength)
{
    // The other side follows the page's shape: 960 by 540 at 1568 gives 1568 * 540 / 960 = 882.
    // The 200 by 100 card is enlarged to 1000 by 500, and a fractional 100.4 ends as whole pixels,
    // 100 by 56.
    const struct
    {
        int page;
        double longSide;
        QSize size;
    } cases[] {{1, 1568, {1568, 882}}, {2, 1000, {1000, 500}}, {1, 100.4, {100, 56}}, {4, 1568, {1568, 1568}}};
    for (const auto &c : cases) {
        const std::optional<SourceExtractor::PageImage> image = picture(c.page, 1'500'000, c.longSide);
        ASSERT_TRUE(image) << c.page;
        EXPECT_EQ(QSize(image->width, image->height), c.size);
        // Decoded again so that the reported size is checked against the real picture.
        const QImage decoded = QImage::fromData(image->jpeg, "JPEG");
        EXPECT_EQ(decoded.size(), c.size);
        // Drawn on white, not on a transparent background.
        EXPECT_GT(qGray(decoded.pixel(decoded.width() - 2, 2)), 240);
    }
}

TEST_F(SourceExtractorImageTest, LowerQualitiesAreTriedBeforeGivingUp)
{
    const std::optional<SourceExtractor::PageImage> best = picture(1, 1'500'000, 800);
    ASSERT_TRUE(best);
    // A cap just under the first encoding takes a later, smaller one.
    const std::optional<SourceExtractor::PageImage> smaller = picture(1, best->jpeg.size() - 1, 800);
    ASSERT_TRUE(smaller);
    EXPECT_LT(smaller->jpeg.size(), best->jpeg.size());
    // No quality fits 200 bytes, so the result is empty rather than a picture over the cap.
    EXPECT_EQ(picture(1, 200, 800), std::nullopt);
}

TEST_F(SourceExtractorImageTest, PagesWithoutAPictureGiveNone)
{
    // Pages count from 1, so 0 and 5 lie just outside this deck.
    EXPECT_EQ(picture(0, 1'500'000, 1568), std::nullopt);
    EXPECT_EQ(picture(5, 1'500'000, 1568), std::nullopt);
    EXPECT_EQ(picture(3, 1'500'000, 1568), std::nullopt); // zero-width media box
    EXPECT_EQ(picture(1, 1'500'000, 0), std::nullopt);
    // Comparisons with NaN are false, so a plain "not above zero" test would let it through.
    EXPECT_EQ(picture(1, 1'500'000, std::nan("")), std::nullopt);
    EXPECT_EQ(picture(1, 1'500'000, 1e9), std::nullopt); // no unbounded picture
    EXPECT_EQ(picture(1, 0, 1568), std::nullopt);
}

} // namespace
