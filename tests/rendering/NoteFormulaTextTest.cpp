// Note text with formulas: the scanning rule, the caret rule, attachments, offset maps both ways,
// the exact source round trip through a QTextDocument, and the preview.

#include "AnswerTextSupport.h"
#include "core/Graphemes.h"
#include "rendering/FormulaImage.h"
#include "rendering/FormulaObject.h"
#include "rendering/MathRichText.h"
#include "rendering/NoteFormulaScan.h"
#include "rendering/NotePreview.h"

#include <QFontMetricsF>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <random>

using namespace answertest;
using namespace rendering;
using RichSegment = MathRichText::Segment;
using MathRichText::Selection;

namespace {

// The two colours differ so that a formula shown as source can be recognised by its foreground:
// the caret cases look for tint on the text "$x$".
const QColor label(10, 10, 10);
const QColor tint(0, 90, 200);

MathRichText::Style noteStyle()
{
    return {bodyFont(), label, tint, 1};
}

// Without a selection there is no caret, so formulas within the caps are drawn. With one, the
// formula it touches stays as source.
MathRichText::Rendered render(const QString &source, std::optional<Selection> selection = std::nullopt)
{
    return MathRichText::attributedText(source, selection, noteStyle());
}

// A case gives UTF-8 source and the formula contents expected in text order. An empty list means
// that no dollar finds a partner.
struct ScanCase
{
    const char *source;
    QStringList contents; // "$" prefix for display formulas
};

class ScanCases : public ::testing::TestWithParam<ScanCase>
{
};

TEST_P(ScanCases, FindTheFormulas)
{
    const ScanCase &c = GetParam();
    const QString source = QString::fromUtf8(c.source);
    QStringList found;
    // Only offsets come back from the scan, so the contents are cut out of the source here.
    // "$$a$b$$" yields the display content "a$b", recorded as "$a$b", and "$$$$" yields an empty
    // content, recorded as a lone "$".
    for (const MathTypesetter::NoteFormula &f : MathTypesetter::scanNoteFormulas(source))
        found.append(
            (f.display ? QStringLiteral("$") : QString()) + source.mid(f.contentStart, f.contentEnd - f.contentStart));
    EXPECT_EQ(found, c.contents) << c.source;
    // containsFormula has to give the same verdict as the full scan, also for sources full of
    // dollars that never pair up.
    EXPECT_EQ(MathTypesetter::containsFormula(source), !c.contents.isEmpty()) << c.source;
}

// In "$$x$" the opening pair finds no closing pair, so the scan moves on one dollar and reads "x"
// as an inline formula. A backslash does not escape a dollar, and prices pair up like any others.
// A dollar carrying a combining accent is another character and delimits nothing, so the last case
// opens at its second dollar.
INSTANTIATE_TEST_SUITE_P(Rule, ScanCases,
    ::testing::Values(ScanCase {"", {}}, ScanCase {"$", {}}, ScanCase {"$$", {}}, ScanCase {"$$$", {}},
        ScanCase {"$a$$b$", {"a", "b"}}, ScanCase {"$$a$b$$", {"$a$b"}}, ScanCase {"$$$$", {"$"}},
        ScanCase {"$$x$", {"x"}}, ScanCase {"costs $5 and $10", {"5 and "}}, ScanCase {"\\$x$", {"x"}},
        ScanCase {"$\u0301x$ y$", {" y"}}));

// The scanning rule spelled out over every user-perceived character of the text, as a reference.
QList<MathTypesetter::NoteFormula> scanByCharacters(const QString &text)
{
    // The walk counts characters, while NoteFormula holds code unit offsets. Each index therefore
    // goes through offset() before it is stored.
    const core::GraphemeWalker walker(text);
    // The bounds check lets the rule ask about the character after the last one, which simply is
    // no dollar. The comparison covers the whole character, so a dollar joined to a mark fails it.
    const auto isDollar = [&](qsizetype i) { return i < walker.count() && walker.at(i) == u"$"; };
    QList<MathTypesetter::NoteFormula> found;
    qsizetype i = 0;
    while (i < walker.count()) {
        if (!isDollar(i)) {
            ++i;
            continue;
        }
        // Two dollars in a row are tried as a display delimiter first. The inline reading gets its
        // turn only when no closing pair follows.
        const int length = isDollar(i + 1) ? 2 : 1;
        qsizetype close = -1;
        // The search begins right behind the opening delimiter, so "$$$$" closes at index 2 with
        // empty contents. A display formula steps over single dollars and needs two in a row.
        for (qsizetype j = i + length; j < walker.count() && close < 0; ++j) {
            if (isDollar(j) && (length == 1 || isDollar(j + 1)))
                close = j;
        }
        // Moving on by one character, not by the delimiter's length, gives the second dollar of an
        // unclosed pair its own chance to open a formula.
        if (close < 0) {
            ++i;
            continue;
        }
        // For "a $x$" this stores start 2, end 5, content from 3 to 4 and no display flag. Both
        // ends are exclusive.
        found.append({walker.offset(i), walker.offset(close + length), walker.offset(i + length), walker.offset(close),
            length == 2});
        // Resuming behind the closing delimiter keeps a dollar from closing one formula and
        // opening the next.
        i = close + length;
    }
    return found;
}

// Dollars next to marks that join them to a neighbour (combining, spacing and prepended marks,
// joiners), pairs of code units and broken ones, line breaks: the scan finds what the rule spelled
// out character by character finds.
TEST(NoteFormulaText, TheScanAgreesWithTheRuleOverCharacters)
{
    // The plain dollar is listed twice so that it is drawn more often and more formulas close. The
    // two halves of a surrogate pair are separate pieces: alone they are broken text, and side by
    // side in the right order they form a valid character.
    const QStringList pieces = {QStringLiteral("$"), QStringLiteral("$"), QStringLiteral("$$"), QStringLiteral("a"),
        QStringLiteral("\u0301"), QStringLiteral("\u0903"), QStringLiteral("\u0600"), QStringLiteral("\u200D"),
        QStringLiteral("\U0001F600"), QStringLiteral("\U0001F1EB"), QStringLiteral("\r\n"), QStringLiteral(" "),
        QString(QChar(0xD800)), QString(QChar(0xDC00)), QStringLiteral("x^2"), QStringLiteral("\\"),
        QStringLiteral("\n"), QStringLiteral("b")};
    // The fixed seed yields the same texts on each run, so a failing round can be repeated.
    std::mt19937 random(20261217);
    for (int round = 0; round < 4000; ++round) {
        QString text;
        // Between 0 and 23 pieces are joined, so the empty text comes up too.
        const int count = int(random() % 24);
        for (int i = 0; i < count; ++i)
            text += pieces[qsizetype(random() % pieces.size())];
        const QList<MathTypesetter::NoteFormula> expected = scanByCharacters(text);
        const QList<MathTypesetter::NoteFormula> found = MathTypesetter::scanNoteFormulas(text);
        // The text is reported as hexadecimal code units, because marks, joiners and lone
        // surrogates would be unreadable in a failure message.
        QString codes;
        for (const QChar c : text)
            codes += QString::number(c.unicode(), 16) + u' ';
        SCOPED_TRACE(codes.toStdString());
        // The loop below uses the same index in both lists, so a difference in size has to end the
        // test here.
        ASSERT_EQ(found.size(), expected.size());
        for (qsizetype i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].start, expected[i].start) << round;
            EXPECT_EQ(found[i].end, expected[i].end) << round;
            EXPECT_EQ(found[i].contentStart, expected[i].contentStart) << round;
            EXPECT_EQ(found[i].contentEnd, expected[i].contentEnd) << round;
            EXPECT_EQ(found[i].display, expected[i].display) << round;
        }
        EXPECT_EQ(MathTypesetter::containsFormula(text), !expected.isEmpty()) << round;
    }
}

TEST(NoteFormulaText, ClosingDelimiter)
{
    EXPECT_EQ(MathTypesetter::closingDelimiter(QStringLiteral("$ab$"), 1, 1), 3);
    // The offsets run $0 $1 a2 $3 b4 $5 $6. The single dollar at 3 cannot close a two-dollar
    // delimiter, so the answer is 5, where the closing pair starts.
    EXPECT_EQ(MathTypesetter::closingDelimiter(QStringLiteral("$$a$b$$"), 2, 2), 5);
    EXPECT_FALSE(MathTypesetter::closingDelimiter(QStringLiteral("$ab"), 1, 1));
}

TEST(NoteFormulaText, EmptyAndPlainTexts)
{
    EXPECT_TRUE(render(QString()).text.isEmpty());
    EXPECT_TRUE(render(QString()).segments.isEmpty());
    const auto plain = render(QStringLiteral("$$$"));
    EXPECT_EQ(plain.text.plainText(), QStringLiteral("$$$"));
    // A segment lists source start, source length, display start, display length and whether it is
    // a drawn formula. Unpaired dollars are plain text, so both sides read 0 and 3.
    EXPECT_EQ(plain.segments, (QList<RichSegment> {{0, 3, 0, 3, false}}));
}

// Even without contents the formula needs a visible box, one text line high, and it keeps its four
// dollars so that the source can be restored.
TEST(NoteFormulaText, EmptyDisplayFormulaIsAnEightPixelAttachment)
{
    const auto rendered = render(QStringLiteral("$$$$"));
    ASSERT_EQ(formulaCount(rendered.text), 1);
    const QTextCharFormat format = formatOf(rendered.text, QString(QChar::ObjectReplacementCharacter));
    EXPECT_EQ(FormulaObject::imageSize(format), QSizeF(8, QFontMetricsF(bodyFont()).height()));
    EXPECT_EQ(FormulaObject::source(format), QStringLiteral("$$$$"));
}

TEST(NoteFormulaText, AttachmentSizeAndPlacement)
{
    const auto rendered = render(QStringLiteral("a $\\frac{x}{y}$"));
    const QTextCharFormat format = formatOf(rendered.text, QString(QChar::ObjectReplacementCharacter));
    const QSizeF size = FormulaObject::imageSize(format);
    const QFontMetricsF metrics(bodyFont());
    // Narrow formulas are widened to at least 8, widths are rounded up to whole numbers, and the
    // height is never less than a line of the body font.
    EXPECT_GE(size.width(), 8);
    EXPECT_EQ(size.width(), std::ceil(size.width()));
    EXPECT_GE(size.height(), metrics.height());
    // The bottom sits on the descent line: Qt reserves the part above it, the rest hangs below the
    // baseline by the font's (positive) descent.
    EXPECT_DOUBLE_EQ(format.doubleProperty(FormulaObject::kBoxHeightProperty), size.height() - metrics.descent());
    EXPECT_DOUBLE_EQ(format.doubleProperty(FormulaObject::kDrawOffsetProperty), 0.0);
    EXPECT_EQ(format.verticalAlignment(), QTextCharFormat::AlignNormal);
}

// Location and length are source offsets, and length 0 stands for a bare caret. The flag tells
// whether the formula is expected as source.
struct CaretCase
{
    qsizetype location;
    qsizetype length;
    bool source;
};

class CaretCases : public ::testing::TestWithParam<CaretCase>
{
};

// In "a $x$ b" the formula spans offsets 2 to 5. A caret counts at both edges, so 2 and 5 show the
// source while 1 and 6 do not. A selection must overlap the formula: from 1 to 3 it does, but from
// 0 to 2 or from 5 to 7 it only touches an edge.
TEST_P(CaretCases, ShowTheFormulaAsSourceUnderTheCaret)
{
    const CaretCase &c = GetParam();
    const auto rendered = render(QStringLiteral("a $x$ b"), Selection {c.location, c.length});
    if (c.source) {
        EXPECT_EQ(rendered.text.plainText(), QStringLiteral("a $x$ b"));
        EXPECT_EQ(formatOf(rendered.text, QStringLiteral("$x$")).foreground().color(), tint);
        // As source the formula takes as many places on display as in the note, three. Drawn, it
        // shrinks to one, and the text behind it moves two places to the left.
        EXPECT_EQ(rendered.segments[1], (RichSegment {2, 3, 2, 3, false}));
    } else {
        EXPECT_EQ(formulaCount(rendered.text), 1);
        EXPECT_EQ(rendered.segments[1], (RichSegment {2, 3, 2, 1, true}));
    }
}

INSTANTIATE_TEST_SUITE_P(Caret, CaretCases,
    ::testing::Values(CaretCase {2, 0, true}, CaretCase {3, 0, true}, CaretCase {4, 0, true}, CaretCase {5, 0, true},
        CaretCase {0, 0, false}, CaretCase {1, 0, false}, CaretCase {6, 0, false}, CaretCase {7, 0, false},
        CaretCase {1, 2, true}, CaretCase {0, 2, false}, CaretCase {5, 2, false}, CaretCase {0, 7, true}));

TEST(NoteFormulaText, NoCaretRendersEveryFormula)
{
    EXPECT_EQ(formulaCount(render(QStringLiteral("$a$ $b$")).text), 2);
}

TEST(NoteFormulaText, OffsetMapsBothWays)
{
    const auto rendered = render(QStringLiteral("a $x$ b"));
    const auto &segments = rendered.segments;
    // The text " b" starts at 5 in the source but at 3 on display, since three source characters
    // became one attachment.
    EXPECT_EQ(segments, (QList<RichSegment> {{0, 2, 0, 2, false}, {2, 3, 2, 1, true}, {5, 2, 3, 2, false}}));
    EXPECT_EQ(MathRichText::sourceOffset(2, segments), 2);
    EXPECT_EQ(MathRichText::sourceOffset(3, segments), 5);
    // Each offset from the opening dollar up to the closing one maps to the place before the
    // attachment, because there is no position inside it.
    for (qsizetype s : {2, 3, 4})
        EXPECT_EQ(MathRichText::displayOffset(s, rendered.text.length(), segments), 2) << s;
    EXPECT_EQ(MathRichText::displayOffset(5, rendered.text.length(), segments), 3);
    // Offsets past the end are clamped to the end of the other side, 5 on display and 7 in the
    // source. Without segments the answer is 0.
    EXPECT_EQ(MathRichText::displayOffset(99, rendered.text.length(), segments), 5);
    EXPECT_EQ(MathRichText::sourceOffset(99, segments), 7);
    EXPECT_EQ(MathRichText::sourceOffset(3, {}), 0);
}

// The cursor starts at the beginning of an empty document, so positions in the document equal
// offsets in the rich text.
void write(QTextDocument &document, const RichText &rich)
{
    FormulaObject::install(&document);
    QTextCursor cursor(&document);
    rich.writeTo(cursor);
}

TEST(NoteFormulaText, SourceTextRoundTripsAndADeletedAttachmentTakesItsFormula)
{
    const auto rendered = render(QStringLiteral("a $x$ b"));
    EXPECT_EQ(MathRichText::sourceText(rendered.text), QStringLiteral("a $x$ b"));
    QTextDocument document;
    write(document, rendered.text);
    EXPECT_EQ(MathRichText::sourceText(document), QStringLiteral("a $x$ b"));
    QTextCursor cursor(&document);
    // Position 2 lies just before the attachment. Deleting that one character removes all three
    // source characters and leaves the two spaces around it.
    cursor.setPosition(2);
    cursor.deleteChar();
    EXPECT_EQ(MathRichText::sourceText(document), QStringLiteral("a  b"));
}

// Equal neighbouring formulas share one fragment in a QTextDocument; each still counts once.
TEST(NoteFormulaText, EqualNeighbouringFormulasKeepTheirCount)
{
    const QString source = QStringLiteral("$x$$x$$x$");
    QTextDocument document;
    write(document, render(source).text);
    EXPECT_EQ(MathRichText::sourceText(document), source);
    // Three segments are expected, at source offsets 0, 3 and 6 and display offsets 0, 1 and 2,
    // even where the fragment is shared.
    EXPECT_EQ(MathRichText::displayedSegments(document),
        (QList<RichSegment> {{0, 3, 0, 1, true}, {3, 3, 1, 1, true}, {6, 3, 2, 1, true}}));
}

// Characters a QTextDocument or toPlainText would rewrite come back exactly.
TEST(NoteFormulaText, BadInputRoundTripsThroughTheDocument)
{
    // The mix holds characters that toPlainText replaces, such as the no-break space and the line
    // separator, one that Qt uses as a frame marker, an object replacement character that is no
    // formula, and a formula with a carriage return inside.
    const QString source
        = QStringLiteral("a\u00A0b\u2028c\uFFFCd\te") + QChar(0) + QStringLiteral("f\r\ng\rh\u2029i $x\ry$ \uFDD0");
    // The second round puts a caret at the very end, which does not touch the formula.
    for (const std::optional<Selection> &caret :
        {std::optional<Selection>(), std::optional<Selection>(Selection {source.size(), 0})}) {
        const auto rendered = render(source, caret);
        QTextDocument document;
        write(document, rendered.text);
        EXPECT_EQ(MathRichText::sourceText(document), source);
        EXPECT_EQ(MathRichText::sourceText(rendered.text), source);
        // A QTextDocument counts its final paragraph separator as a character, hence the minus
        // one. Equal lengths mean that line breaks too take one position per source character.
        EXPECT_EQ(document.characterCount() - 1, rendered.text.length());
        // The displayed walk's map agrees with the rendering's at every offset.
        const QList<RichSegment> walked = MathRichText::displayedSegments(document);
        for (qsizetype d = 0; d <= rendered.text.length(); ++d)
            EXPECT_EQ(MathRichText::sourceOffset(d, walked), MathRichText::sourceOffset(d, rendered.segments)) << d;
    }
}

TEST(NoteFormulaText, PastTheCapsFormulasShowAsSource)
{
    QString source;
    // Fifty formulas more than the cap are written. The surplus has to stay readable as source,
    // and nothing of the note may get lost.
    for (int i = 0; i < MathRichText::kMaxNoteFormulas + 50; ++i)
        source += QStringLiteral("$a$ ");
    const auto rendered = render(source);
    EXPECT_EQ(formulaCount(rendered.text), MathRichText::kMaxNoteFormulas);
    EXPECT_EQ(MathRichText::sourceText(rendered.text), source);
    EXPECT_EQ(
        MathRichText::displayOffset(source.size(), rendered.text.length(), rendered.segments), rendered.text.length());
}

// Rendering a note again typesets only the formulas whose source changed, and what it reuses is
// the very drawing the first rendering made.
TEST(NoteFormulaText, RenderingAgainTypesetsOnlyChangedFormulas)
{
    // Other tests draw some of these formulas too, so the cache is emptied first. The counter runs
    // on across tests, so only its growth since this point is compared.
    MathRichText::clearAttachmentCache();
    const QString first = QStringLiteral("a $\\frac{x}{y}$ b $\\sqrt{z}$ c $x^2$");
    const qint64 before = FormulaImage::typesetCount();
    const auto drawn = render(first);
    EXPECT_EQ(FormulaImage::typesetCount() - before, 3);
    const auto again = render(first);
    EXPECT_EQ(FormulaImage::typesetCount() - before, 3);
    ASSERT_EQ(again.text.pieces().size(), drawn.text.pieces().size());
    for (qsizetype i = 0; i < drawn.text.pieces().size(); ++i) {
        const QTextCharFormat was = drawn.text.pieces()[i].format;
        const QTextCharFormat now = again.text.pieces()[i].format;
        EXPECT_EQ(FormulaObject::isFormula(now), FormulaObject::isFormula(was)) << i;
        if (FormulaObject::isFormula(was)) {
            EXPECT_EQ(FormulaObject::source(now), FormulaObject::source(was)) << i;
            // Equal images alone would not prove reuse, since a new drawing could look the same.
            // The unchanged typeset count above supplies that part.
            EXPECT_EQ(now.property(FormulaObject::kImageProperty).value<QImage>(),
                was.property(FormulaObject::kImageProperty).value<QImage>())
                << i;
            EXPECT_EQ(FormulaObject::imageSize(now), FormulaObject::imageSize(was)) << i;
        }
    }
    // One formula edited: one typeset, the others reused.
    const auto edited = render(QStringLiteral("a $\\frac{x}{y}$ b $\\sqrt{zw}$ c $x^2$"));
    EXPECT_EQ(FormulaImage::typesetCount() - before, 4);
    EXPECT_EQ(formulaCount(edited.text), 3);
    // Another colour is another drawing.
    MathRichText::Style dark = noteStyle();
    // The sources stay the same and only the label colour differs, yet all three formulas are
    // typeset again, which takes the count from 4 to 7.
    dark.label = Qt::white;
    (void)MathRichText::attributedText(first, std::nullopt, dark);
    EXPECT_EQ(FormulaImage::typesetCount() - before, 7);
}

// A formula past its own caps stays source when rendered again from what was kept.
TEST(NoteFormulaText, AFormulaPastItsCapsStaysSourceWhenRenderedAgain)
{
    MathRichText::clearAttachmentCache();
    // Each unit nests 38 roots around one letter, and 80 units make 3,040 roots in about 21,000
    // characters within a single formula.
    const QString unit
        = QStringLiteral("\\sqrt{").repeated(38) + QStringLiteral("x") + QStringLiteral("}").repeated(38);
    const QString hostile = unit.repeated(80);
    const QString note = QStringLiteral("see $") + hostile + QStringLiteral("$ and $y$");
    // The first round meets an empty cache and the second what the first left behind. Both must
    // draw only "$y$" and show the large formula as source.
    for (int round = 0; round < 2; ++round) {
        const auto rendered = render(note);
        EXPECT_EQ(formulaCount(rendered.text), 1) << round;
        EXPECT_EQ(MathRichText::sourceText(rendered.text), note) << round;
        EXPECT_TRUE(rendered.text.plainText().startsWith(QStringLiteral("see $\\sqrt{"))) << round;
    }
}

TEST(NotePreview, TypesetsInLineWithDisplayFormulasLarger)
{
    const RichText preview = MathTypesetter::attributedText(QStringLiteral("a $x$ b $$y$$ c"), bodyFont(), label);
    EXPECT_EQ(preview.plainText(), QStringLiteral("a \uFFFC b \uFFFC c"));
    QList<int> sizes;
    for (const RichText::Piece &piece : preview.pieces()) {
        if (FormulaObject::isFormula(piece.format))
            sizes.append(piece.format.font().pixelSize());
    }
    // The display formula is set at 1.15 times the text size: 17 times 1.15 is 19.55, rounded to
    // 20.
    EXPECT_EQ(sizes, (QList<int> {17, qRound(17 * 1.15)}));
    // Here an empty display formula leaves nothing at all, unlike in a note, where it becomes an
    // attachment 8 wide.
    EXPECT_TRUE(MathTypesetter::attributedText(QStringLiteral("$$$$"), bodyFont(), label).isEmpty());
    EXPECT_TRUE(MathTypesetter::attributedText(QString(), bodyFont(), label).isEmpty());
    EXPECT_EQ(formulaCount(MathTypesetter::attributedText(QStringLiteral("costs $5 and $10"), bodyFont(), label)), 1);
}

} // namespace
