// The page dictionaries through libqpdf, page-subset PDFs, and decks that are locked, empty or cut
// short, for the structure and for the extractor alike.

#include "ExtractionTestSupport.h"
#include "support/Await.h"
#include "support/MissingPeer.h"

#include <QBuffer>
#include <QFile>
#include <QPdfSelection>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ai::grounding::PdfStructure;
using extraction_test::linesDeck;

// The text carries the page's own number, counted from 1, so a test that reads a page back can
// tell which one it got and notice a page that was swapped, dropped or repeated.
QStringList structurePageLines(int page)
{
    return {u"Structure page %1"_qs.arg(page)};
}

// The fixture gives each test its own pair of temporary folders, which are removed with everything
// in them when the test ends. Tests can therefore reuse file names, but every structure and
// extractor has to do its reading before the test returns.
class PdfStructureTest : public ::testing::Test
{
protected:
    // Returns the path even when writing failed. An ASSERT macro can't be used in a function that
    // returns a value, so a failed write is recorded here and the test goes on.
    QString write(const QString &name, const test::TestPdf::Deck &deck)
    {
        const QString path = m_folder.filePath(name);
        EXPECT_TRUE(test::TestPdf::writeDeck(path, deck));
        return path;
    }
    // The file is closed, and its buffer flushed, when the QFile goes out of scope at the return.
    // The caller therefore finds all the bytes on disk.
    QString writeBytes(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir m_folder;
    // Handed to the extractors, and kept apart from the folder that holds the decks.
    QTemporaryDir m_caches;
};

TEST_F(PdfStructureTest, OnlyImagesInThePagesOwnResourcesCount)
{
    // Page 1 has text only, page 2 a picture only, and page 3 both text and a picture on a
    // landscape sheet. The picture flag is thus tested with and without text beside it.
    test::TestPdf::Deck own;
    own.pages << test::TestPdf::DeckPage {{u"text only"_qs}} << test::TestPdf::DeckPage {{}, {595, 842}, true}
              << test::TestPdf::DeckPage {{u"landscape"_qs}, {960, 540}, true};
    test::TestPdf::Deck inherited = linesDeck(2, structurePageLines);
    inherited.imageInPageTree = true;

    const QString ownPath = write(u"own.pdf"_qs, own);
    const QString inheritedPath = write(u"inherited.pdf"_qs, inherited);
    auto ownStructure = PdfStructure::fromFile(ownPath);
    auto inheritedStructure = PdfStructure::fromBytes(test::TestPdf::deckBytes(inherited));
    EXPECT_EQ(ownStructure->pageCount(), 3);
    EXPECT_FALSE(ownStructure->pageHasImages(1));
    EXPECT_TRUE(ownStructure->pageHasImages(2));
    EXPECT_TRUE(ownStructure->pageHasImages(3));
    // Pages count from 1, so 0 and 4 lie just outside this deck of three. Both get a plain "no
    // images", and page 4 has no media box, instead of an error.
    EXPECT_FALSE(ownStructure->pageHasImages(0));
    EXPECT_FALSE(ownStructure->pageHasImages(4));
    EXPECT_EQ(ownStructure->mediaBox(3), QRectF(0, 0, 960, 540));
    EXPECT_EQ(ownStructure->mediaBox(4), std::nullopt);
    // The picture is drawn on every page, but the pages hold no resources of their own.
    EXPECT_FALSE(inheritedStructure->pageHasImages(1));
    EXPECT_FALSE(inheritedStructure->pageHasImages(2));
    EXPECT_EQ(inheritedStructure->mediaBox(1), QRectF(0, 0, 595, 842));

    // Poppler sees the same pictures, inherited ones included.
    const QString pdfimages = QStandardPaths::findExecutable(u"pdfimages"_qs);
    // The comparison with the outside tool comes last, so all the checks above have already run on
    // a machine that lacks it.
    if (pdfimages.isEmpty())
        VARNEL_MISSING_PEER("pdfimages is not installed (poppler-utils)");
    // The tool prints two heading lines and then one row for each image, starting with the page
    // number. mid(2) drops the headings, and simplified() squeezes the column padding so that the
    // first field of the split is the number. A page with two images would be listed twice.
    auto pagesWithImages = [&](const QString &path) {
        QProcess process;
        process.start(pdfimages, {u"-list"_qs, path});
        EXPECT_TRUE(process.waitForFinished(30000));
        QList<int> pages;
        const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
        for (const QByteArray &line : lines.mid(2)) {
            if (!line.trimmed().isEmpty())
                pages << line.simplified().split(' ').value(0).toInt();
        }
        return pages;
    };
    EXPECT_EQ(pagesWithImages(ownPath), (QList<int> {2, 3}));
    EXPECT_EQ(pagesWithImages(inheritedPath), (QList<int> {1, 2}));
}

TEST_F(PdfStructureTest, ASubsetHoldsTheAskedPagesInOrderWithRepeats)
{
    auto structure = PdfStructure::fromFile(write(u"ten.pdf"_qs, linesDeck(10, structurePageLines)));
    // Numbers the deck doesn't have are dropped, while order and repeats are kept. Asking for 2,
    // 99, 3 gives pages 2 and 3, and 5, 5, 1, 5 gives four pages.
    const struct
    {
        QList<int> asked;
        QList<int> held;
    } cases[] {{{2, 99, 3}, {2, 3}}, {{5, 5, 1, 5}, {5, 5, 1, 5}}, {{10}, {10}}};
    for (const auto &c : cases) {
        const std::optional<PdfStructure::PageSubset> subset = structure->pagesPDF(c.asked);
        ASSERT_TRUE(subset);
        EXPECT_EQ(subset->pageNumbers, c.held);
        // The buffer is declared before the document, so it is destroyed after the document that
        // was loaded from it.
        QBuffer buffer;
        buffer.setData(subset->data);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument document;
        document.load(&buffer);
        // The loop below needs the right page count. It reads the copy by index from 0, while the
        // held numbers are deck pages from 1: for 2, 99, 3, index 0 must read "Structure page 2".
        ASSERT_EQ(document.pageCount(), c.held.size());
        for (int i = 0; i < c.held.size(); ++i)
            EXPECT_EQ(document.getAllText(i).text(), u"Structure page %1"_qs.arg(c.held[i]));
    }
    // An empty request, or one where no number lies between 1 and 10, gives no value rather than a
    // PDF without pages.
    EXPECT_EQ(structure->pagesPDF({}), std::nullopt);
    EXPECT_EQ(structure->pagesPDF({0, 11, -3}), std::nullopt);
    // Copying pages out leaves the structure's own reading of the deck as it was.
    EXPECT_EQ(structure->pageCount(), 10);

    const QString qpdf = QStandardPaths::findExecutable(u"qpdf"_qs);
    if (qpdf.isEmpty())
        VARNEL_MISSING_PEER("qpdf is not installed");
    // A second reader, independent of Qt's, judges the result. The repeated page 4 must count
    // twice, so 4, 4, 7 makes three pages.
    const QString path = writeBytes(u"subset.pdf"_qs, structure->pagesPDF({4, 4, 7})->data);
    QProcess process;
    process.start(qpdf, {u"--show-npages"_qs, path});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.readAllStandardOutput().trimmed(), "3");
    // The same process object is started again, which works only because the wait above saw the
    // first run finish. Exit code 0 from the check means that qpdf had neither errors nor
    // warnings.
    process.start(qpdf, {u"--check"_qs, path});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().constData();
}

TEST_F(PdfStructureTest, ALockedDeckOpensOnlyWithItsPassword)
{
    if (!test::TestPdf::qpdfAvailable())
        VARNEL_MISSING_PEER("qpdf is not installed");
    test::TestPdf::Deck deck = linesDeck(6, structurePageLines);
    // The list counts from 0, so this puts the picture on page 2, the page asked about below.
    deck.pages[1].image = true;
    const QString plain = write(u"plain.pdf"_qs, deck);
    const QString locked = m_folder.filePath(u"locked.pdf"_qs);
    QString error;
    ASSERT_TRUE(test::TestPdf::lock(plain, locked, u"secret"_qs, &error)) << error.toStdString();

    // Without the password the deck opens as one with no pages. The picture on page 2 goes
    // unreported, no subset can be made, and the extractor gives no value for one page and an
    // empty list for a range.
    const extraction_test::OpenDeck closed = extraction_test::openDeck(locked);
    EXPECT_EQ(closed.structure->pageCount(), 0);
    EXPECT_FALSE(closed.structure->pageHasImages(2));
    EXPECT_EQ(closed.structure->pagesPDF({1}), std::nullopt);
    auto closedExtractor = extraction_test::extractorFor(closed, u"closed"_qs, m_caches);
    EXPECT_EQ(closedExtractor->extract(1), std::nullopt);
    EXPECT_TRUE(test::await(closedExtractor->extractPages(1, 6)).isEmpty());

    const extraction_test::OpenDeck open = extraction_test::openDeck(locked, u"secret"_qs);
    EXPECT_TRUE(open.structure->pageHasImages(2));
    auto extractor = extraction_test::extractorFor(open, u"open"_qs, m_caches);
    EXPECT_EQ(extractor->extract(1)->text, u"Structure page 1"_qs);
    EXPECT_TRUE(extractor->extract(2)->hasImages);
    // A subset of a locked deck goes out unlocked.
    const std::optional<PdfStructure::PageSubset> subset = open.structure->pagesPDF({2});
    ASSERT_TRUE(subset);
    QBuffer buffer;
    buffer.setData(subset->data);
    buffer.open(QIODevice::ReadOnly);
    // No password is set on this document, so it can read the text only if the subset isn't
    // encrypted. Page 2 of the deck is index 0 here.
    QPdfDocument document;
    document.load(&buffer);
    EXPECT_EQ(document.getAllText(0).text(), u"Structure page 2"_qs);
}

TEST_F(PdfStructureTest, OnlyARegularFileIsOpened)
{
    test::TestPdf::Deck deck = linesDeck(2, structurePageLines);
    deck.pages[0].image = true;
    const QString path = write(u"real.pdf"_qs, deck);
    // The link leads to a deck that reads well, as the check on the real path shows, so it is
    // refused for being a link and not for its contents.
    const QString link = m_folder.filePath(u"link.pdf"_qs);
    ASSERT_TRUE(QFile::link(path, link));
    // Nothing ever writes to this FIFO, so an ordinary blocking open for reading would wait here
    // without end.
    const QString fifo = m_folder.filePath(u"fifo.pdf"_qs);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(PdfStructure::fromFile(path)->pageHasImages(1));
    for (const QString &other : {link, fifo, m_folder.path(), m_folder.filePath(u"missing.pdf"_qs)}) {
        auto structure = PdfStructure::fromFile(other);
        EXPECT_EQ(structure->pageCount(), 0) << other.toStdString();
        EXPECT_FALSE(structure->pageHasImages(1));
        EXPECT_EQ(structure->pagesPDF({1}), std::nullopt);
    }
}

// An open deck is read through a handle of the structure's own: it outlives the caller's
// descriptor and the file's name, and never moves the caller's file offset.
TEST_F(PdfStructureTest, AnOpenFileIsReadAfterItsNameAndDescriptorAreGone)
{
    test::TestPdf::Deck deck = linesDeck(3, structurePageLines);
    deck.pages[1].image = true;
    const QString path = write(u"open.pdf"_qs, deck);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The offset is moved off the start so that any later change shows. Seeking by 0 from the
    // current position, further down, reads the offset without moving it.
    ASSERT_EQ(::lseek(fd, 7, SEEK_SET), 7);
    const std::shared_ptr<PdfStructure> structure = PdfStructure::fromDescriptor(fd);
    // The name goes while the structure is alive, and the descriptor is closed after it. The
    // system keeps the contents of an unlinked file as long as some handle is open, so the checks
    // that follow depend on the structure's own.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 7);
    ::close(fd);

    EXPECT_EQ(structure->pageCount(), 3);
    EXPECT_FALSE(structure->pageHasImages(1));
    EXPECT_TRUE(structure->pageHasImages(2));
    // A subset opens the file once more, through the structure's own handle.
    const std::optional<PdfStructure::PageSubset> subset = structure->pagesPDF({2, 3});
    ASSERT_TRUE(subset.has_value());
    EXPECT_EQ(subset->pageNumbers, (QList<int> {2, 3}));
}

TEST_F(PdfStructureTest, ADescriptorOfAnythingButARegularFileReadsNothing)
{
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    const int folder = ::open(QFile::encodeName(m_folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    // These are an invalid number, the read end of a pipe, a folder, and a number this test never
    // opened. Each must give a structure without pages, not a null pointer or a wait for data.
    for (int descriptor : {-1, pipeEnds[0], folder, 9999}) {
        auto structure = PdfStructure::fromDescriptor(descriptor);
        EXPECT_EQ(structure->pageCount(), 0) << descriptor;
        EXPECT_FALSE(structure->pageHasImages(1));
        EXPECT_EQ(structure->pagesPDF({1}), std::nullopt);
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ::close(folder);
}

TEST_F(PdfStructureTest, EmptyAndTruncatedDecksGiveNothingOrWhatTheyHold)
{
    const QByteArray whole = test::TestPdf::deckBytes(linesDeck(10, structurePageLines));
    const struct
    {
        const char *name;
        QByteArray bytes;
    } decks[] {
        {"no pages", test::TestPdf::zeroPageBytes()},
        {"cut in half", whole.left(whole.size() / 2)},
        {"cut after the header", whole.left(20)},
        {"empty file", QByteArray()},
        {"not a PDF", QByteArray("hello, this is no PDF at all")},
    };
    // A cut deck may yield some of its pages or none, so no exact count is expected. There must be
    // at most the ten that were written, and each page returned must carry its own number in its
    // text, even though a thousand are asked for.
    for (const auto &deck : decks) {
        const QString path = writeBytes(QString::fromLatin1(deck.name).replace(u' ', u'-') + u".pdf"_qs, deck.bytes);
        const extraction_test::OpenDeck open = extraction_test::openDeck(path);
        auto extractor = extraction_test::extractorFor(open, u"bad"_qs, m_caches);
        const QList<ai::grounding::PageExtract> pages = test::await(extractor->extractPages(1, 1000));
        EXPECT_LE(pages.size(), 10) << deck.name;
        for (const ai::grounding::PageExtract &page : pages)
            EXPECT_EQ(page.text, u"Structure page %1"_qs.arg(page.pageIndex)) << deck.name;
        EXPECT_EQ(extractor->extract(0), std::nullopt) << deck.name;
        for (int page : {1, 5, 10})
            EXPECT_FALSE(open.structure->pageHasImages(page)) << deck.name;
        // The subset is checked only where no page was found, since a cut deck that still yields
        // pages may also yield a subset.
        if (open.structure->pageCount() == 0)
            EXPECT_EQ(open.structure->pagesPDF({1}), std::nullopt) << deck.name;
    }
}

} // namespace
