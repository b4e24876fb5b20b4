// Reading a page on this device: real decks (a page of printed words only a picture holds, a blank
// page, an empty page box) open in a real study context with its extractor, read by the real
// Tesseract engine; what the learner is told, and the recognised text kept as the page's extract.

#include "ai/panel/PageReading.h"

#include "ai/grounding/ContextTestSupport.h"
#include "ai/grounding/TextRecognizer.h"
#include "ai/panel/PanelTexts.h"
#include "support/Await.h"
#include "support/MissingPeer.h"

#include <gtest/gtest.h>

using ai::panel::PageReading;
using Outcome = ai::panel::PageReading::Outcome;

namespace {

// The tests search for parts of this line, "Chlorophyll" and "Chlorophyll absorbs red light", as
// their own literals, so a change here must be made there too.
const QString printedWords = QStringLiteral("Chlorophyll absorbs red light and releases oxygen");

class PageReadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Page numbers in the tests count from 1 in the order added here: 1 holds real text, 2
        // only a picture of words, 3 nothing, and 4 has a page box 0 wide and 842 high.
        test::TestPdf::Deck pdf;
        pdf.pages << test::TestPdf::DeckPage {context_test::goodLines(QStringLiteral("merge"))};
        test::TestPdf::DeckPage scanned;
        scanned.printedLines = {printedWords, QStringLiteral("in the thylakoid membranes of the leaf")};
        pdf.pages << scanned << test::TestPdf::DeckPage {} << test::TestPdf::DeckPage {{}, {0, 842}};
        m_deck = context_test::openStudyDeck(pdf);
    }

    // Waits for the reading to finish, so a test that must act in the middle of one calls
    // readPageOnDevice itself.
    PageReading read(int page) { return test::await(ai::panel::readPageOnDevice(m_deck->context.get(), page)); }

    std::unique_ptr<context_test::StudyDeck> m_deck;
};

bool recognitionMissing()
{
    // An empty list means there is no language data to recognise with. Tests that expect a
    // recognition result check this first; the one expecting only Skipped does not.
    return ai::grounding::TextRecognizer::languagesPresent({}).isEmpty();
}

} // namespace

TEST_F(PageReadingTest, APageOfPrintedWordsIsReadAndKeptAsItsExtract)
{
    if (recognitionMissing())
        VARNEL_MISSING_PEER("no Tesseract language data (tesseract-ocr-eng)");
    ASSERT_TRUE(m_deck->extractor()->extract(2));
    // The word must be absent beforehand, or finding it later would not prove that recognition
    // supplied it.
    EXPECT_FALSE(m_deck->extractor()->extract(2)->text.contains(QStringLiteral("Chlorophyll")));

    const PageReading reading = read(2);
    ASSERT_EQ(reading.outcome, Outcome::Read);
    // Only part of the line is compared, and without regard to case, which leaves room for small
    // recognition slips.
    EXPECT_TRUE(reading.text.contains(QStringLiteral("Chlorophyll absorbs red light"), Qt::CaseInsensitive))
        << reading.text.toStdString();
    // Fetched again after the reading, since the check is that the extractor now holds the
    // recognised text for page 2.
    const std::optional<ai::grounding::PageExtract> kept = m_deck->extractor()->extract(2);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->method, ai::grounding::ExtractionMethod::Ocr);
    EXPECT_TRUE(kept->text.contains(QStringLiteral("Chlorophyll"), Qt::CaseInsensitive));
    EXPECT_EQ(ai::panel::panelTexts::pageReadOnDevice(2),
        QStringLiteral("Page 2 was read on this device. Formulas and charts may be missing from OCR text."));
}

TEST_F(PageReadingTest, ABlankPageIsReportedAsNothingRecognised)
{
    if (recognitionMissing())
        VARNEL_MISSING_PEER("no Tesseract language data (tesseract-ocr-eng)");
    // The whole extract is compared afterwards, so a reading that finds nothing must not replace
    // it, even with an empty OCR one.
    const std::optional<ai::grounding::PageExtract> before = m_deck->extractor()->extract(3);
    EXPECT_EQ(read(3), (PageReading {Outcome::NothingRecognised, QString()}));
    EXPECT_EQ(m_deck->extractor()->extract(3), before);
    EXPECT_EQ(ai::panel::panelTexts::noTextOnPage(3), QStringLiteral("No text could be read from page 3."));
}

TEST_F(PageReadingTest, WhatCannotBeDrawnIsSkippedWithoutAWord)
{
    // The deck has four pages, so 5 is the first number past the end and 0 lies just before the
    // start.
    const struct
    {
        const char *name;
        int page;
    } pages[] = {{"page 0", 0}, {"past the last page", 5}, {"empty page box", 4}};
    for (const auto &c : pages)
        EXPECT_EQ(read(c.page).outcome, Outcome::Skipped) << c.name;

    // No document open, and no study at all.
    m_deck->context->setDocument(nullptr, std::nullopt);
    // Page 2 can be drawn while the deck is open, so here the outcome comes from the missing
    // document and not from the page.
    EXPECT_EQ(read(2).outcome, Outcome::Skipped);
    EXPECT_EQ(test::await(ai::panel::readPageOnDevice(nullptr, 2)).outcome, Outcome::Skipped);
}

TEST_F(PageReadingTest, TextReadFromADeckNoLongerOpenIsNotKeptForTheNewOne)
{
    if (recognitionMissing())
        VARNEL_MISSING_PEER("no Tesseract language data (tesseract-ocr-eng)");
    // This shared pointer keeps the first extractor alive after the switch, so the last check can
    // still query it.
    const std::shared_ptr<ai::grounding::SourceExtractor> first = m_deck->extractor();
    // The task is held and not awaited yet, which lets the deck change before its result is taken.
    QCoro::Task<PageReading> reading = ai::panel::readPageOnDevice(m_deck->context.get(), 2);
    // Another deck opens while the page is being read.
    test::TestPdf::Deck other;
    // Two pages, so that page 2 exists in the new deck as well and a wrongly kept extract would
    // show up there.
    other.pages << test::TestPdf::DeckPage {} << test::TestPdf::DeckPage {};
    const extraction_test::OpenDeck replacement
        = extraction_test::writeDeck(m_deck->folder, QStringLiteral("other.pdf"), other);
    m_deck->context->setDocument(replacement.document, QStringLiteral("ffeeddccbbaa99887766554433221100"));
    ASSERT_NE(m_deck->extractor(), first);

    // The reading still succeeds and returns its text, but neither the new extractor nor the first
    // one keeps it.
    EXPECT_EQ(test::await(std::move(reading)).outcome, Outcome::Read);
    EXPECT_FALSE(m_deck->extractor()->extract(2)->text.contains(QStringLiteral("Chlorophyll"), Qt::CaseInsensitive));
    EXPECT_NE(first->extract(2)->method, ai::grounding::ExtractionMethod::Ocr);
}
