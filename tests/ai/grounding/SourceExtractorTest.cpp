// The extractor over real decks: header and footer lines, hyphens as QtPdf gives them, printed
// labels, pictures, ranges with their yields and cancellation, recognised text.

#include "ExtractionTestSupport.h"
#include "support/Await.h"
#include "support/MissingPeer.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using ai::grounding::ExtractionMethod;
using ai::grounding::ExtractionQuality;
using ai::grounding::PageExtract;
using ai::grounding::SourceExtractor;
using extraction_test::extractorFor;
using extraction_test::linesDeck;
using extraction_test::OpenDeck;

// Runs the extractor over generated PDFs and checks the page texts, their grades and labels, and
// the cache file it leaves. Single pages are read as they stand, while a range first looks for
// lines repeated across the deck and removes them, so the order of single reads, stored text and
// ranges matters in many cases. Ranges are coroutines that start at once and pause between
// batches; the cases use those pauses to cancel, to add text or to drop the owner. Each extractor
// gets a fingerprint, and two with the same one share a cache file.
const QString kKeptHeader = u"Course 101 Biology"_qs; // 36 of the first 60 pages, 41 in all
// A line is dropped when it is on more than six tenths of the sampled pages: 0.6 * 60 = 36, so 37
// pages are enough and 36 are not. Over all 65 pages the limit would be 39, and the other header
// with its 41 would go too, which is how a wrong sample shows.
const QString kDroppedHeader = u"Department of Botany"_qs; // 37 of the first 60 pages

QStringList longDeckLines(int page)
{
    QStringList lines;
    // Pages 24 to 60 make 37 within the sample. Moving this bound, or the next one, by a single
    // page changes which header is dropped.
    if (page >= 24)
        lines << kDroppedHeader;
    if (page >= 25)
        lines << kKeptHeader;
    lines << u"Lecture notes on page %1 about leaves"_qs.arg(page);
    // "exam-" and "ple" must join, while "A-" and "B" must stay on two lines.
    if (page == 3)
        lines << u"The exam-"_qs << u"ple shows it"_qs << u"Grade A-"_qs << u"B follows"_qs;
    return lines;
}

class SourceExtractorTest : public ::testing::Test
{
protected:
    // The 65-page deck is written once for the suite; every case opens it afresh.
    static void SetUpTestSuite()
    {
        s_folder = new QTemporaryDir;
        ASSERT_TRUE(test::TestPdf::writeDeck(s_folder->filePath(u"long.pdf"_qs), linesDeck(65, longDeckLines)));
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the folder and the deck in it.
        delete s_folder;
        s_folder = nullptr;
    }

    // Each call opens its own document, so a case may release it without touching the others.
    OpenDeck longDeck() const { return extraction_test::openDeck(s_folder->filePath(u"long.pdf"_qs)); }
    QList<PageExtract> extractAll(SourceExtractor &extractor, int first, int last)
    {
        return test::await(extractor.extractPages(first, last));
    }
    // A file that is missing or does not parse gives an empty object, so a check for a number of
    // pages fails cleanly.
    QJsonObject cacheFile(const SourceExtractor &extractor) const
    {
        QFile file(extractor.cacheURL());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    static QTemporaryDir *s_folder;
    QTemporaryDir m_caches;
    QTemporaryDir m_decks;
};

QTemporaryDir *SourceExtractorTest::s_folder = nullptr;

QList<int> pageNumbersOf(const QList<PageExtract> &extracts)
{
    QList<int> numbers;
    for (const PageExtract &extract : extracts)
        numbers << extract.pageIndex;
    return numbers;
}

// Both ends are included; a first page after the last gives an empty list.
QList<int> pageRange(int first, int last)
{
    QList<int> numbers;
    for (int page = first; page <= last; ++page)
        numbers << page;
    return numbers;
}

TEST_F(SourceExtractorTest, OnlyTheFirstSixtyPagesAreSampledForRepeatedLines)
{
    const OpenDeck deck = longDeck();
    auto extractor = extractorFor(deck, u"long"_qs, m_caches);
    const QList<PageExtract> extracts = extractAll(*extractor, 1, 65);
    // Checked first because the loop below finds page n at index n - 1.
    ASSERT_EQ(pageNumbersOf(extracts), pageRange(1, 65));
    EXPECT_EQ(extractor->repeatedLines(), QSet<QString> {kDroppedHeader});
    // Page 65 lies outside the sample but loses the header as well: the sample decides which lines
    // repeat, and the removal covers the whole range.
    for (int page : {30, 65}) {
        const QString &text = extracts[page - 1].text;
        EXPECT_EQ(text, kKeptHeader + u"\nLecture notes on page %1 about leaves"_qs.arg(page)) << page;
    }
}

TEST_F(SourceExtractorTest, HyphensAtLineEndsJoinOnlyBetweenLowercaseLetters)
{
    const OpenDeck deck = longDeck();
    auto extractor = extractorFor(deck, u"hyphens"_qs, m_caches);
    const std::optional<PageExtract> page = extractor->extract(3);
    ASSERT_TRUE(page);
    // Only "exam-" and "ple" have lowercase letters on both sides of the hyphen. The break between
    // "A-" and "B" stays, since the hyphen there follows and precedes a capital.
    EXPECT_EQ(page->text, u"Lecture notes on page 3 about leaves\nThe example shows it\nGrade A-\nB follows"_qs);
    EXPECT_FALSE(page->text.contains(QChar(0xFFFE)));
    EXPECT_EQ(page->quality, ExtractionQuality::Good);
    EXPECT_EQ(page->method, ExtractionMethod::TextLayer);
}

TEST_F(SourceExtractorTest, PagesReadAsPopplerReadsThem)
{
    const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_qs);
    if (pdftotext.isEmpty())
        VARNEL_MISSING_PEER("pdftotext is not installed (poppler-utils)");
    const OpenDeck deck = longDeck();
    auto extractor = extractorFor(deck, u"poppler"_qs, m_caches);
    // Pages 30 and 61 carry both headers. Poppler prints them, and so does a single-page read,
    // because no range has run on this extractor; after a range the texts would differ.
    for (int page : {1, 30, 61}) {
        QProcess process;
        process.start(
            pdftotext, {u"-f"_qs, QString::number(page), u"-l"_qs, QString::number(page), deck.path, u"-"_qs});
        ASSERT_TRUE(process.waitForFinished(30000));
        // pdftotext ends a page with a form feed, which is not part of the page's text. Its output
        // then goes through the same normalisation, so differences in blanks and line ends do not
        // count.
        const QString poppler = QString::fromUtf8(process.readAllStandardOutput()).remove(QChar(u'\f'));
        EXPECT_EQ(extractor->extract(page)->text, SourceExtractor::normalize(poppler)) << page;
    }
}

TEST_F(SourceExtractorTest, ShortDecksKeepTheirLinesAndFivePagesNeedFourOfThem)
{
    // On five pages the limit is 0.6 * 5 = 3, and a line has to be on more than that: four pages
    // are enough, three are not.
    auto lines = [](int page) {
        QStringList lines {u"Slide %1 of the deck"_qs.arg(page)};
        if (page <= 4)
            lines << u"On four pages"_qs;
        if (page <= 3)
            lines << u"On three pages"_qs;
        return lines;
    };
    const OpenDeck four = extraction_test::writeDeck(m_decks, u"four.pdf"_qs, linesDeck(4, lines));
    auto fourExtractor = extractorFor(four, u"four"_qs, m_caches);
    const QList<PageExtract> fourPages = extractAll(*fourExtractor, 1, 4);
    ASSERT_EQ(fourPages.size(), 4);
    // No value means that the lines were not computed at all, which is different from an empty
    // set. A four-page deck keeps its lines even when one is on all of its pages.
    EXPECT_EQ(fourExtractor->repeatedLines(), std::nullopt);
    EXPECT_EQ(fourPages[0].text, u"Slide 1 of the deck\nOn four pages\nOn three pages"_qs);

    const OpenDeck five = extraction_test::writeDeck(m_decks, u"five.pdf"_qs, linesDeck(5, lines));
    auto fiveExtractor = extractorFor(five, u"five"_qs, m_caches);
    const QList<PageExtract> fivePages = extractAll(*fiveExtractor, 1, 5);
    ASSERT_EQ(fivePages.size(), 5);
    EXPECT_EQ(fivePages[0].text, u"Slide 1 of the deck\nOn three pages"_qs);
    EXPECT_EQ(fivePages[4].text, u"Slide 5 of the deck"_qs);
}

TEST_F(SourceExtractorTest, FirstRangeRereadsSinglePagesButKeepsRecognisedText)
{
    const OpenDeck deck = longDeck();
    auto extractor = extractorFor(deck, u"rerun"_qs, m_caches);
    // Puts page 30 in memory with its header, so that the range below has an older reading to
    // replace.
    const std::optional<PageExtract> before = extractor->extract(30);
    ASSERT_TRUE(before);
    EXPECT_TRUE(before->text.contains(kDroppedHeader)); // single pages never compute the lines
    const QString recognised = u"Chlorophyll absorbs red and blue light in the leaf"_qs;
    extractor->storeRecognizedText(recognised, 31);

    // Two pages are asked for, yet the header still goes: the count is made over the deck's sample
    // and not over the requested pages. Page 30 is read again without it, while page 31 keeps its
    // recognised text.
    const QList<PageExtract> pages = extractAll(*extractor, 30, 31);
    ASSERT_EQ(pageNumbersOf(pages), (QList<int> {30, 31}));
    EXPECT_FALSE(pages[0].text.contains(kDroppedHeader));
    EXPECT_EQ(pages[1].text, recognised);
    EXPECT_EQ(pages[1].method, ExtractionMethod::Ocr);
}

TEST_F(SourceExtractorTest, AReopenedDeckStartsFromItsCacheFileAndGivesTheSamePages)
{
    const OpenDeck deck = longDeck();
    auto first = extractorFor(deck, u"reopened"_qs, m_caches);
    ASSERT_TRUE(first->extract(30)); // before any range: with its header lines
    // Needed because a single-page read does not write the file by itself.
    first->saveCache();

    // Under the same fingerprint a deck whose page 30 reads differently (with the same header lines)
    // shows which pages came from the file.
    const OpenDeck other = extraction_test::writeDeck(m_decks, u"other.pdf"_qs, linesDeck(65, [](int page) {
        // Page 30 keeps both headers so that the counts stay at 37 and 36. Without its header line
        // the count would fall to 36, and the header would no longer be dropped.
        return page == 30 ? QStringList {kDroppedHeader, kKeptHeader, u"not from the file"_qs} : longDeckLines(page);
    }));
    auto reopened = extractorFor(other, u"reopened"_qs, m_caches);
    const QList<PageExtract> fromFile = extractAll(*reopened, 1, 65);
    // A separate fingerprint gives this extractor no cache file to start from, so its pages are a
    // true reading of the original deck to compare with.
    auto fresh = extractorFor(deck, u"fresh"_qs, m_caches);
    EXPECT_EQ(fromFile, extractAll(*fresh, 1, 65));
    // The file held this page with both headers. The range removed the repeated one from the
    // cached text, and did not go back to the PDF, where the page now reads "not from the file".
    EXPECT_EQ(fromFile[29].text, kKeptHeader + u"\nLecture notes on page 30 about leaves"_qs);
}

TEST_F(SourceExtractorTest, PrintedLabelsComeFromTheDocumentWhenTheyDifferFromTheNumber)
{
    test::TestPdf::Deck deck = linesDeck(8, [](int page) { return QStringList {u"Page %1"_qs.arg(page)}; });
    // Label ranges start at page indexes counted from 0. Pages 1 to 4 get small Roman numerals,
    // pages 5 to 7 get decimals starting at 5, and page 8 gets a bare prefix.
    deck.pageLabels = "0 << /S /r >> 4 << /S /D /St 5 >> 7 << /P (Appendix ) >>";
    const OpenDeck open = extraction_test::writeDeck(m_decks, u"labels.pdf"_qs, deck);
    auto extractor = extractorFor(open, u"labels"_qs, m_caches);
    // Pages 5 and 7 are labelled "5" and "7", the same as their numbers, so no label is reported.
    // The blank at the end of "Appendix " is kept.
    const QList<std::pair<int, std::optional<QString>>> expected {
        {1, u"i"_qs}, {4, u"iv"_qs}, {5, std::nullopt}, {7, std::nullopt}, {8, u"Appendix "_qs}};
    for (const auto &[page, label] : expected)
        EXPECT_EQ(extractor->extract(page)->printedLabel, label) << page;
}

TEST_F(SourceExtractorTest, PicturesInThePagesOwnResourcesGradeTheText)
{
    const QString sentence = u"Stomata open in daylight."_qs; // 22 non-blank characters
    test::TestPdf::Deck deck;
    deck.pages << test::TestPdf::DeckPage {{sentence}} << test::TestPdf::DeckPage {{sentence}, {595, 842}, true}
               << test::TestPdf::DeckPage {{}, {595, 842}, true}
               << test::TestPdf::DeckPage {
                      {sentence, sentence, sentence, sentence, sentence, sentence}, {595, 842}, true};
    const OpenDeck open = extraction_test::writeDeck(m_decks, u"pictures.pdf"_qs, deck);
    auto extractor = extractorFor(open, u"pictures"_qs, m_caches);
    // The same 22 characters are good without a picture and sparse with one, where 120 are needed.
    // Six copies give 6 * 22 = 132, which is good again.
    const QList<std::tuple<int, bool, ExtractionQuality>> expected {{1, false, ExtractionQuality::Good},
        {2, true, ExtractionQuality::Sparse}, {3, true, ExtractionQuality::Empty}, {4, true, ExtractionQuality::Good}};
    for (const auto &[page, hasImages, quality] : expected) {
        const std::optional<PageExtract> extract = extractor->extract(page);
        ASSERT_TRUE(extract) << page;
        EXPECT_EQ(extract->hasImages, hasImages) << page;
        EXPECT_EQ(extract->quality, quality) << page;
    }
}

TEST_F(SourceExtractorTest, RecognisedTextIsNeverSparseAndKeepsThePagesFacts)
{
    test::TestPdf::Deck deck;
    deck.pages << test::TestPdf::DeckPage {{}, {595, 842}, true} << test::TestPdf::DeckPage {{}, {595, 842}, true};
    deck.pageLabels = "0 << /S /A >>";
    const OpenDeck open = extraction_test::writeDeck(m_decks, u"scanned.pdf"_qs, deck);
    auto extractor = extractorFor(open, u"scanned"_qs, m_caches);

    // Sixteen whole words and "Xyle" hold 16 * 5 + 4 = 84 non-blank characters. Text from the PDF
    // itself would be sparse at that length on a page with a picture; recognised text is graded
    // good.
    const QString hundred = QString(u"Xylem "_qs).repeated(20).left(100);
    extractor->storeRecognizedText(u"  "_qs + hundred + u"\r\n"_qs, 1);
    extractor->storeRecognizedText(u"too short"_qs, 2);
    // The deck has two pages. Text for page 3 or page 0 is ignored, and must not add an entry to
    // the file either.
    extractor->storeRecognizedText(u"no such page"_qs, 3);
    extractor->storeRecognizedText(u"no such page"_qs, 0);

    const PageExtract first {1, u"A"_qs, hundred.trimmed(), ExtractionQuality::Good, ExtractionMethod::Ocr, true};
    EXPECT_EQ(extractor->extract(1), first);
    // "too short" has 8 non-blank characters, below the 16 that any text needs, so it is graded
    // empty although its text is kept. The label and the picture flag still come from the page.
    const PageExtract second {2, u"B"_qs, u"too short"_qs, ExtractionQuality::Empty, ExtractionMethod::Ocr, true};
    EXPECT_EQ(extractor->extract(2), second);
    EXPECT_EQ(extractor->extract(3), std::nullopt);
    // Each store writes the file.
    const QJsonObject pages = cacheFile(*extractor).value(u"pages"_qs).toObject();
    EXPECT_EQ(pages.keys(), (QStringList {u"1"_qs, u"2"_qs}));
    EXPECT_EQ(pages.value(u"1"_qs).toObject().value(u"method"_qs), u"ocr"_qs);
}

TEST_F(SourceExtractorTest, RangesAreClampedToTheDeck)
{
    const OpenDeck deck = extraction_test::writeDeck(
        m_decks, u"clamp.pdf"_qs, linesDeck(5, [](int page) { return QStringList {u"Clamp page %1"_qs.arg(page)}; }));
    // A last page below 1 counts as 1 and one beyond the deck as 5; a first page below 1 counts as
    // 1. So 0..0 gives page 1, and 5..-7 becomes 5..1, which is empty. The first page is not
    // pulled back into the deck, or 6..9 would give page 5.
    const QList<std::tuple<int, int, QList<int>>> cases {{0, 0, {1}}, {40, 3, {}}, {1, 1000000000, pageRange(1, 5)},
        {-5, 2, {1, 2}}, {3, 3, {3}}, {6, 9, {}}, {5, -7, {}}};
    for (const auto &[first, last, pages] : cases) {
        auto extractor = extractorFor(deck, u"clamp"_qs, m_caches);
        EXPECT_EQ(pageNumbersOf(extractAll(*extractor, first, last)), pages) << first << ".." << last;
    }
    // A new fingerprint, so that pages written by the ranges above cannot appear in the file
    // checked below.
    auto extractor = extractorFor(deck, u"single"_qs, m_caches);
    // Single pages are not clamped as ranges are: a number outside the deck gives no page.
    EXPECT_EQ(extractor->extract(0), std::nullopt);
    EXPECT_EQ(extractor->extract(6), std::nullopt);
    EXPECT_EQ(extractor->extract(-1), std::nullopt);
    extractor->saveCache();
    EXPECT_TRUE(cacheFile(*extractor).value(u"pages"_qs).toObject().isEmpty());
}

TEST_F(SourceExtractorTest, ACancelledRangeEndsAtItsYieldAndStillWritesTheCache)
{
    const OpenDeck deck = longDeck();
    auto extractor = extractorFor(deck, u"cancel"_qs, m_caches);
    core::CancelToken cancel;
    // The task runs up to its first yield (after page 20) before the call returns.
    QCoro::Task<QList<PageExtract>> run = extractor->extractPages(1, 45, cancel);
    // Set while the run is suspended, so it is noticed when the run resumes. The 20 finished pages
    // are returned and written; page 21 is not started.
    cancel.cancel();
    const QList<PageExtract> pages = test::await(std::move(run));
    EXPECT_EQ(pageNumbersOf(pages), pageRange(1, 20));
    QStringList written = cacheFile(*extractor).value(u"pages"_qs).toObject().keys();
    EXPECT_EQ(written.size(), 20);

    // Uncancelled, the same run passes both yields.
    auto whole = extractorFor(deck, u"whole"_qs, m_caches);
    // Pauses come after pages 20 and 40. All 45 pages must be there once each and in order, so
    // resuming neither skips nor repeats a page.
    EXPECT_EQ(pageNumbersOf(extractAll(*whole, 1, 45)), pageRange(1, 45));
    EXPECT_EQ(cacheFile(*whole).value(u"pages"_qs).toObject().size(), 45);
}

TEST_F(SourceExtractorTest, TextRecognisedDuringARunIsInTheFileItWrites)
{
    const OpenDeck deck = longDeck();
    auto extractor = extractorFor(deck, u"during"_qs, m_caches);
    const QString recognised = u"Guard cells swell and the stoma opens wide"_qs;
    QCoro::Task<QList<PageExtract>> run = extractor->extractPages(1, 65);
    // Runs at the run's first suspension, before page 50 is reached.
    QTimer::singleShot(0, [&] { extractor->storeRecognizedText(recognised, 50); });
    const QList<PageExtract> pages = test::await(std::move(run));
    ASSERT_EQ(pages.size(), 65);
    EXPECT_EQ(pages[49].text, recognised);
    EXPECT_EQ(pages[49].method, ExtractionMethod::Ocr);
    // The file must show the state at the end of the run. A copy of the pages taken at its start
    // would lack the recognised page 50.
    const QJsonObject written = cacheFile(*extractor).value(u"pages"_qs).toObject();
    EXPECT_EQ(written.size(), 65);
    EXPECT_EQ(written.value(u"50"_qs).toObject().value(u"text"_qs), recognised);
}

TEST_F(SourceExtractorTest, ARangeKeepsItsExtractorAndDocumentAcrossYields)
{
    OpenDeck deck = longDeck();
    auto extractor = extractorFor(deck, u"dropped"_qs, m_caches);
    QCoro::Task<QList<PageExtract>> run = extractor->extractPages(1, 65);
    // What the study context does when the learner switches components mid-run.
    extractor.reset();
    deck.document.reset();
    deck.structure.reset();
    const QList<PageExtract> pages = test::await(std::move(run));
    EXPECT_EQ(pageNumbersOf(pages), pageRange(1, 65));
}

} // namespace
