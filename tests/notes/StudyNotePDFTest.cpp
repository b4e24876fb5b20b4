// The note PDF, read back with poppler-utils: page count and size, every character of the note,
// headers and consecutive footers, the handwriting page, file names and the private folder.

#include "notes/StudyNotePDF.h"

#include "NotesTestSupport.h"
#include "core/Graphemes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace notes;
using namespace notestest;

namespace {

// Writes notes to real PDF files and inspects them from outside: pdfinfo gives the page count,
// pdftotext the characters and pdftoppm the pixels. exportOrFail yields a path, or an empty string
// on failure, and pageCount and pageText then start a tool on that path. Files land in the
// fixture's temporary folder, except in the test that leaves out the folder argument to check the
// default one. The fixed date keeps the input of each run the same. File naming and drawing
// geometry are tested as plain calls, without the fixture or the tools.
const QDateTime exportDate(QDate(2026, 3, 14), QTime(9, 26));

class NotePDF : public ::testing::Test
{
protected:
    // Runs before each fixture test, so tests that only look at error texts or file modes depend
    // on this check too.
    void SetUp() override
    {
        if (!hasTool(QStringLiteral("pdfinfo")) || !hasTool(QStringLiteral("pdftotext"))
            || !hasTool(QStringLiteral("pdftoppm")))
            VARNEL_MISSING_PEER("poppler-utils (pdfinfo, pdftotext, pdftoppm) is not installed");
    }

    // Uses EXPECT because gtest's ASSERT macros need a function returning void. The test therefore
    // goes on after a failed export, and a caller that must stop has to check the returned path
    // for emptiness.
    QString exportOrFail(const QString &title, const QString &text, const NoteDrawing &drawing = {})
    {
        const auto exported = StudyNotePDF::exportNote(title, text, drawing, exportDate, m_folder.path());
        EXPECT_TRUE(exported.ok()) << (exported.ok() ? "" : exported.error().message().toStdString());
        return exported.ok() ? exported.value() : QString();
    }

    // Reads the number after "Pages:" in pdfinfo's output. Without such a line the result is -1,
    // which no expected count equals.
    static int pageCount(const QString &pdf)
    {
        const ToolOutput info = runTool(QStringLiteral("pdfinfo"), {pdf});
        const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral(R"(Pages:\s+(\d+))")).match(QString::fromUtf8(info.out));
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }

    // Pages count from 1. With first left at 0 the whole document is read and last is ignored;
    // otherwise both ends of the range are passed. The final "-" sends the text to standard
    // output, and the UTF-8 option matches the decoding below.
    static QString pageText(const QString &pdf, int first = 0, int last = 0)
    {
        QStringList arguments = {QStringLiteral("-enc"), QStringLiteral("UTF-8")};
        if (first > 0)
            arguments << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l")
                      << QString::number(last);
        arguments << pdf << QStringLiteral("-");
        return QString::fromUtf8(runTool(QStringLiteral("pdftotext"), arguments).out);
    }

    // pdftotext breaks lines where the layout wrapped them. Dropping all white space lets a test
    // compare characters without knowing where those breaks fell.
    static QString withoutSpace(QString text)
    {
        text.remove(QRegularExpression(QStringLiteral(R"(\s)")));
        return text;
    }

    // gtest builds a new fixture for each test, so each starts with an empty folder, which is
    // deleted along with the fixture.
    QTemporaryDir m_folder;
};

// Zero padding keeps one word from being found inside another: "w00001" is not part of "w00012",
// while an unpadded "w1" would match in "w12". This holds up to 100000 words.
QString numberedWords(int count)
{
    QStringList words;
    for (int i = 0; i < count; ++i)
        words.append(QStringLiteral("w%1").arg(i, 5, 10, QLatin1Char('0')));
    return words.join(u' ');
}

} // namespace

TEST_F(NotePDF, TextOnlyPagesCarryHeaderFootersAndEveryWord)
{
    // 1500 words of six characters with their spaces come to 10499 characters, enough to go past
    // one page. The tail adds accents, Greek, curly quotes and a blank line.
    const QString text = numberedWords(1500) + QStringLiteral("\n\nÄ ß é Ωμέγα — “quoted”\nlast line");
    const QString pdf = exportOrFail(QStringLiteral("Linear Algebra"), text);
    ASSERT_FALSE(pdf.isEmpty());
    const int pages = pageCount(pdf);
    ASSERT_GE(pages, 2);
    const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {pdf}).out);
    // Qt writes the media box in whole points.
    EXPECT_TRUE(info.contains(QStringLiteral("595 x 842 pts"))) << info.toStdString();

    const QString all = pageText(pdf);
    // ASSERT stops at the first lost word, so a broken export gives one failure instead of up to
    // 1500.
    for (int i = 0; i < 1500; ++i)
        ASSERT_TRUE(all.contains(QStringLiteral("w%1").arg(i, 5, 10, QLatin1Char('0')))) << i;
    EXPECT_TRUE(all.contains(QStringLiteral("Ä ß é Ωμέγα — “quoted”")));
    EXPECT_TRUE(all.contains(QStringLiteral("last line")));
    for (int page = 1; page <= pages; ++page) {
        const QString one = pageText(pdf, page, page);
        EXPECT_TRUE(one.contains(QStringLiteral("Page %1").arg(page))) << page;
        // One comparison covers both directions: the title must be on page 1 and must be absent
        // from every later page.
        EXPECT_EQ(one.contains(QStringLiteral("Linear Algebra")), page == 1) << page;
        // The footer alone, such as "Page1", is far shorter than 20 characters, so a page holding
        // nothing else fails here.
        EXPECT_GT(withoutSpace(one).size(), 20) << "page " << page << " carries text";
    }
    EXPECT_TRUE(pageText(pdf, 1, 1).contains(QStringLiteral("Study note · ")));
    const QString prefix = m_folder.filePath(QStringLiteral("text"));
    ASSERT_EQ(runTool(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-f"),
                      QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf, prefix})
                  .exitCode,
        0);
    // pdftoppm appends the page number, padded to the width of the document's page count. The "-1"
    // is right only while the document has fewer than ten pages.
    const QImage first(prefix + QStringLiteral("-1.png"));
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first.save(screenshotPath(QStringLiteral("note-pdf-text-page-1.png"))));
    EXPECT_FALSE(all.contains(QStringLiteral("Handwriting")));
}

TEST_F(NotePDF, FormulasAreTypesetAsThePreviewShowsThem)
{
    // Many formula lines, so that typeset lines also cross a page break.
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("Line %1: energy $E = mc^2$ and $\\frac{a}{b} + \\sqrt{x_%1}$ end%1.").arg(i);
    lines << QStringLiteral("Plain closing words.");
    const QString pdf = exportOrFail(QStringLiteral("Physics"), lines.join(u'\n'));
    ASSERT_FALSE(pdf.isEmpty());
    ASSERT_GE(pageCount(pdf), 2);
    const QString all = pageText(pdf);
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        // The words around the formulas stay text, in order; the source and its dollar signs are gone.
        ASSERT_TRUE(all.contains(QStringLiteral("Line %1: energy").arg(i))) << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("end%1.").arg(i)));
    }
    // The note has dollar signs only around its formulas, so a single one anywhere in the output
    // means that source text was printed.
    EXPECT_FALSE(all.contains(u'$')) << "no formula source";
    EXPECT_FALSE(all.contains(QStringLiteral("\\frac")));
    EXPECT_TRUE(all.contains(QStringLiteral("Plain closing words.")));
    const QString prefix = m_folder.filePath(QStringLiteral("formulas"));
    ASSERT_EQ(runTool(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"), QStringLiteral("-f"),
                      QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf, prefix})
                  .exitCode,
        0);
    const QImage first(prefix + QStringLiteral("-1.png"));
    ASSERT_FALSE(first.isNull());
    // The picture has to load and save, but its pixels are not compared with anything.
    EXPECT_TRUE(first.save(screenshotPath(QStringLiteral("note-pdf-formulas-page-1.png"))));
}

TEST_F(NotePDF, LongWordsWrapAnywhereAndNothingIsDropped)
{
    // 400 pieces of ten characters make one word of 4000 without a space, so it can only fit by
    // being broken inside.
    QString word;
    for (int i = 0; i < 400; ++i)
        word += QStringLiteral("abcdefghi%1").arg(i % 10);
    // The second word stops inside a piece: 1234 characters are 123 whole pieces and "abcd".
    const QString text = word + u' ' + word.left(1234) + QStringLiteral("\n\n\n\nend");
    const QString pdf = exportOrFail(QStringLiteral("Words"), text);
    ASSERT_FALSE(pdf.isEmpty());
    QString flat = withoutSpace(pageText(pdf));
    // A word that crosses a page break has the footer in its middle, as in "abcPage1def" once
    // spaces are gone. The footers must go before the search for one unbroken run of 5234
    // characters.
    flat.remove(QRegularExpression(QStringLiteral(R"(Page\d+)")));
    EXPECT_TRUE(flat.contains(word + word.left(1234))) << "every character of both words is present, in order";
    EXPECT_TRUE(flat.contains(QStringLiteral("end")));
}

TEST_F(NotePDF, HandwritingOnlyIsOnePageWithTheDrawingAtTheBoxCorner)
{
    const NoteDrawing drawing = notestest::zigZag(QRectF(10, 10, 200, 100), 3, 12);
    // Text of white space alone counts as no text, so no text page comes before the drawing and
    // the handwriting page is number 1.
    const QString pdf = exportOrFail(QString(), QStringLiteral("  \n "), drawing);
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(pageCount(pdf), 1);
    const QString text = pageText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Study note"))) << "an empty title falls back";
    EXPECT_TRUE(text.contains(QStringLiteral("Handwriting")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1")));

    // The rendered page: ink starts near the box's top-left corner (48, 166), none far below.
    const QString prefix = m_folder.filePath(QStringLiteral("page"));
    ASSERT_EQ(runTool(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), pdf, prefix})
                  .exitCode,
        0);
    const QImage page(prefix + QStringLiteral("-1.png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(page.save(screenshotPath(QStringLiteral("note-pdf-handwriting.png"))));
    // At 72 dpi one pixel is one point, so page coordinates serve as pixel coordinates. The
    // drawing's bounds are 200 by 100 from (48, 166), ending at (248, 266); the limits 258 and 276
    // leave ten points for the stroke. darkBelow also counts ink to the right of that area.
    int darkNearCorner = 0, darkBelow = 0;
    for (int y = 160; y < 800; ++y) {
        for (int x = 40; x < 560; ++x) {
            if (qGray(page.pixel(x, y)) < 100)
                (y < 166 + 110 && x < 48 + 210 ? darkNearCorner : darkBelow)++;
        }
    }
    EXPECT_GT(darkNearCorner, 100);
    EXPECT_EQ(darkBelow, 0);
}

TEST_F(NotePDF, HandwritingFollowsTheTextPagesWithTheNextNumber)
{
    const QString text = numberedWords(300);
    const QString textOnly = exportOrFail(QStringLiteral("Three"), text);
    ASSERT_FALSE(textOnly.isEmpty());
    const int textPages = pageCount(textOnly);
    // The page numbers below build on this count: two text pages put the handwriting on page 3.
    // Unlike later text pages, that page repeats the title.
    ASSERT_EQ(textPages, 2) << "300 words fill two pages";
    const QString pdf = exportOrFail(QStringLiteral("Three"), text, notestest::zigZag(QRectF(0, 0, 50, 50), 2, 4));
    ASSERT_EQ(pageCount(pdf), 3);
    const QString last = pageText(pdf, 3, 3);
    EXPECT_TRUE(last.contains(QStringLiteral("Page 3")));
    EXPECT_TRUE(last.contains(QStringLiteral("Three")));
    EXPECT_TRUE(last.contains(QStringLiteral("Handwriting")));
}

TEST_F(NotePDF, EmptyNotesAndFailedWritesAreErrorsWithTheirTexts)
{
    const auto empty
        = StudyNotePDF::exportNote(QStringLiteral("T"), QStringLiteral(" \n\t"), {}, exportDate, m_folder.path());
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().message(), QStringLiteral("This note is empty, so there is nothing to export."));
    // The refused export must not leave a file behind, not even an empty one.
    EXPECT_TRUE(QDir(m_folder.path()).entryList(QDir::Files).isEmpty());

    // A regular file stands where a parent folder is needed, so "file/sub" cannot be created
    // whatever rights the test runs with.
    const QString blocker = m_folder.filePath(QStringLiteral("file"));
    QFile(blocker).open(QIODevice::WriteOnly);
    const auto failed
        = StudyNotePDF::exportNote(QStringLiteral("T"), QStringLiteral("x"), {}, exportDate, blocker + u"/sub");
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().message().startsWith(QStringLiteral("The note could not be written to a file. ")))
        << failed.error().message().toStdString();
}

TEST_F(NotePDF, ExportsGoToAPrivateFolderAsPrivateFiles)
{
    const auto exported = StudyNotePDF::exportNote(QStringLiteral("Private"), QStringLiteral("x"), {}, exportDate);
    ASSERT_TRUE(exported.ok());
    const QString path = exported.value();
    // The first file is removed so that its name is free again. The second export, with equal
    // title, text and date, must still choose another name.
    QFile::remove(path);
    const auto second = StudyNotePDF::exportNote(QStringLiteral("Private"), QStringLiteral("x"), {}, exportDate);
    ASSERT_TRUE(second.ok());
    EXPECT_NE(second.value(), path) << "every export has its own name";
    struct stat folder
    {
    }, file {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder), 0);
    ASSERT_EQ(::stat(QFile::encodeName(second.value()).constData(), &file), 0);
    // The mask drops the file type bits and leaves the permissions: 0700 for the folder and 0600
    // for the file, so group and others get nothing.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    QFile::remove(second.value());
}

TEST(NotePDFNames, FileNamesKeepLettersAndFitTheFileSystem)
{
    const QUuid id = QUuid::fromString(QStringLiteral("{8a6e0804-2bd0-4672-b79d-d97027f9071a}"));
    const QString suffix = QStringLiteral(" — note-8A6E0804-2BD0-4672-B79D-D97027F9071A.pdf");
    const QString seventy = QString(70, u'x');
    // Symbols, slashes and control characters are dropped, while spaces, letters and digits of any
    // script stay. "Sets & Logic" thus keeps two spaces, and a title with nothing left but spaces
    // becomes "Study note". The limit is 60 characters: 59 y and " z" make 61, so the z goes and
    // the space remains.
    const struct
    {
        QString title;
        QString base;
    } cases[] = {
        {QStringLiteral("Sets & Logic"), QStringLiteral("Sets  Logic")},
        {QString(), QStringLiteral("Study note")},
        {QStringLiteral(" &*/ "), QStringLiteral("Study note")},
        {QStringLiteral("../"), QStringLiteral("Study note")},
        {QStringLiteral("a\x01\tb\nc"), QStringLiteral("abc")},
        {seventy, QString(60, u'x')},
        {QString(59, u'y') + QStringLiteral(" z"), QString(59, u'y') + u' '},
        {QStringLiteral("Ωμέγα 数学 ٣"), QStringLiteral("Ωμέγα 数学 ٣")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StudyNotePDF::fileName(c.title, id), c.base + suffix) << c.title.toStdString();

    // Sixty Devanagari clusters of four letters and marks are far more than 255 bytes: the name is
    // cut between two of them.
    const QString family = QStringLiteral("क्षि");
    QString families;
    for (int i = 0; i < 60; ++i)
        families += family;
    const QString name = StudyNotePDF::fileName(families, id);
    // The suffix takes 50 bytes in UTF-8, which leaves 205. A cluster is four characters of three
    // bytes, so at most 17 clusters, 204 bytes, can stay.
    EXPECT_LE(name.toUtf8().size(), 255);
    const QString base = name.left(name.size() - suffix.size());
    EXPECT_TRUE(families.startsWith(base));
    EXPECT_EQ(base.size() % family.size(), 0) << "cut at a character boundary";
    EXPECT_GT(base.size(), 0);

    // One character of a thousand combining marks cannot fit at all.
    const QString marks = u'e' + QString(1000, QChar(0x0301));
    EXPECT_EQ(StudyNotePDF::fileName(marks, id), QStringLiteral("Study note") + suffix);
}

TEST(NotePDFGeometry, HandwritingIsNeverEnlargedAndShrinksToFit)
{
    // The origin (30, 40) of the drawing is discarded: the result starts at (48, 166), and a
    // drawing that fits keeps its size.
    EXPECT_EQ(StudyNotePDF::handwritingTarget(QRectF(30, 40, 100, 50)), QRectF(48, 166, 100, 50));
    // A width of 998.4 is halved to 499.2, and the height follows from 300 to 150. The tall case
    // below is halved by its height instead, which shows that the tighter side sets one common
    // scale.
    EXPECT_EQ(StudyNotePDF::handwritingTarget(QRectF(0, 0, 998.4, 300)), QRectF(48, 166, 499.2, 150));
    const QRectF tall = StudyNotePDF::handwritingTarget(QRectF(0, 0, 100, 1207.6));
    EXPECT_DOUBLE_EQ(tall.height(), 603.8);
    EXPECT_DOUBLE_EQ(tall.width(), 50);
}

TEST_F(NotePDF, AWholeTwoHundredThousandCharacterNoteIsOnThePages)
{
    QStringList words;
    // Each word adds seven characters with its space, so the loop ends after 28572 words. The cut
    // at 200000 leaves "v28" of the last one, and chopping back to the space keeps 28571 whole
    // words.
    for (qsizetype i = 0, length = 0; length < 200000; ++i) {
        words.append(QStringLiteral("v%1").arg(i, 5, 10, QLatin1Char('0')));
        length += words.back().size() + 1;
    }
    QString text = core::graphemePrefix(words.join(u' '), 200000);
    text.chop(text.size() - text.lastIndexOf(u' ')); // end on a whole word
    const QString pdf = exportOrFail(QStringLiteral("Long"), text);
    ASSERT_FALSE(pdf.isEmpty());
    const int pages = pageCount(pdf);
    const QString all = pageText(pdf);
    const QStringList kept = text.split(u' ');
    const QStringList found = all.split(QRegularExpression(QStringLiteral(R"(\s+)")), Qt::SkipEmptyParts);
    // A set makes each of the many lookups cheap, where searching the full text for every word
    // would be slow. Counting the misses gives one failure with a total.
    const QSet<QString> present(found.begin(), found.end());
    int missing = 0;
    for (const QString &word : kept)
        missing += present.contains(word) ? 0 : 1;
    EXPECT_EQ(missing, 0) << "of " << kept.size() << " words";
    for (int page = 1; page <= pages; ++page)
        EXPECT_TRUE(all.contains(QStringLiteral("Page %1").arg(page))) << page;
    EXPECT_FALSE(all.contains(QStringLiteral("Page %1").arg(pages + 1)));
}

TEST_F(NotePDF, HostileTitlesStayInTheExportFolder)
{
    const QString marks = u'e' + QString(1000, QChar(0x0301));
    // The titles try parent folders, control characters with a terminal escape, an oversized
    // single character and a bare separator.
    for (const QString &title :
        {QStringLiteral("../../etc/passwd"), QStringLiteral("\x01\x02\x1b[31m"), marks, QStringLiteral("/")}) {
        const QString pdf = exportOrFail(title, QStringLiteral("x"));
        ASSERT_FALSE(pdf.isEmpty());
        // A separator that survived in the name would change the parent folder, so comparing the
        // folder catches it.
        EXPECT_EQ(QFileInfo(pdf).absolutePath(), QFileInfo(m_folder.path()).absoluteFilePath());
        EXPECT_LE(QFileInfo(pdf).fileName().toUtf8().size(), 255);
        EXPECT_EQ(pageCount(pdf), 1);
    }
}
