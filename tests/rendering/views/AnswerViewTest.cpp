// The AI answer view: each block's view, styles and colours, copy buttons, links through the
// app's opener only, streaming reuse, and screenshots of an answer sheet in light and dark.

#include "ViewTestSupport.h"
#include "rendering/views/AIMarkdownView.h"
#include "rendering/views/AnswerTableView.h"
#include "rendering/views/BulletRow.h"
#include "rendering/views/CodeBlockView.h"
#include "rendering/views/CopyButton.h"
#include "rendering/views/GeneralKnowledgeRow.h"
#include "rendering/views/HorizontalScroller.h"
#include "rendering/views/InlineText.h"
#include "rendering/views/MathBlockView.h"
#include "rendering/views/QuoteRow.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QClipboard>
#include <QFontMetricsF>
#include <QLabel>
#include <QTest>

using namespace rendering;
using namespace viewtest;

namespace {

// An answer as a model writes one, touching every block rule.
const QString kAnswer
    = QStringLiteral("## Bias and variance\n"
                     "The estimator $\\hat{\\beta}$ is **unbiased** when $E[\\hat{\\beta}] = \\beta$ [p3, p5-7]. "
                     "It costs $5 and $10 to *replicate*, see [the notes](https://example.org/notes).\n"
                     "\n"
                     "#### Key facts\n"
                     "- The variance is $\\sigma^2 / n$\n"
                     "    - it shrinks with $n$\n"
                     "3. Numbered step with `code`\n"
                     "\n"
                     "$$\n"
                     "\\frac{1}{n}\\sum_{i=1}^{n} x_i\n"
                     "$$\n"
                     "\\begin{pmatrix}\n"
                     "1 & 2 \\\\\n"
                     "3 & 4\n"
                     "\\end{pmatrix}\n"
                     "> Quoted from the slides [note].\n"
                     "\n"
                     "| Term | Meaning | Formula |\n"
                     "|:--|:--|:--|\n"
                     "| Bias | systematic error | $E[\\hat\\theta]-\\theta$ |\n"
                     "| Variance | spread | $\\sigma^2$ |\n"
                     "\n"
                     "```python\n"
                     "def mean(xs):\n"
                     "    return sum(xs) / len(xs)\n"
                     "```\n"
                     "Beyond the slides: the same idea appears in ridge regression.\n");

// Some tests switch to the dark scheme. Setting the light one before and after each test keeps
// that from reaching the next, and lets colours be compared without naming a scheme.
class AnswerView : public ::testing::Test
{
protected:
    void SetUp() override { applyScheme(ui::ColorScheme::Light); }
    void TearDown() override { applyScheme(ui::ColorScheme::Light); }
};

// Gives null both when the index is out of range and when the block is of another kind, so one
// check covers the two. T must be a QObject class with its own meta object, or the cast could not
// tell the kinds apart.
template <typename T> T *blockOf(AIMarkdownView &view, int index)
{
    return qobject_cast<T *>(view.blockViews().value(index));
}

TEST_F(AnswerView, EveryBlockHasItsView)
{
    AIMarkdownView view;
    view.setText(kAnswer);
    const QList<QWidget *> blocks = view.blockViews();
    // The count comes first and ends the test on failure, because one block too many or too few
    // would shift all the indices below.
    ASSERT_EQ(blocks.size(), 12);
    EXPECT_TRUE(blockOf<InlineText>(view, 0));
    EXPECT_TRUE(blockOf<InlineText>(view, 1));
    EXPECT_TRUE(blockOf<InlineText>(view, 2));
    // The indented item and the numbered step use the same row class as the plain bullet; only
    // marker and inset set them apart.
    EXPECT_TRUE(blockOf<BulletRow>(view, 3));
    EXPECT_TRUE(blockOf<BulletRow>(view, 4));
    EXPECT_TRUE(blockOf<BulletRow>(view, 5));
    // The first formula spans several lines between double dollars. The second has no dollars at
    // all: the matrix environment is enough to make it a block of its own.
    EXPECT_TRUE(blockOf<MathBlockView>(view, 6));
    EXPECT_TRUE(blockOf<MathBlockView>(view, 7));
    EXPECT_TRUE(blockOf<QuoteRow>(view, 8));
    EXPECT_TRUE(blockOf<AnswerTableView>(view, 9));
    EXPECT_TRUE(blockOf<CodeBlockView>(view, 10));
    // The last paragraph gets this row because of its opening words "Beyond the slides:". It
    // follows the closing fence directly, without a blank line.
    EXPECT_TRUE(blockOf<GeneralKnowledgeRow>(view, 11));
}

TEST_F(AnswerView, HeadingsParagraphsAndCitations)
{
    AIMarkdownView view;
    view.setText(kAnswer);
    auto *h2 = blockOf<InlineText>(view, 0);
    auto *h4 = blockOf<InlineText>(view, 2);
    ASSERT_TRUE(h2 && h4);
    // A second-level heading has the pixel size of body text, 17, and stands out by weight alone.
    // The fourth level is smaller, 15, with the same weight.
    EXPECT_EQ(h2->font().pixelSize(), 17);
    EXPECT_EQ(h2->font().weight(), QFont::DemiBold);
    EXPECT_EQ(h4->font().pixelSize(), 15);
    EXPECT_EQ(h4->font().weight(), QFont::DemiBold);
    // Headings and paragraphs share one widget class, so assistive tools depend on the role to
    // tell them apart. The name carries the text without its hash signs.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(h2)->role(), QAccessible::Heading);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(h4)->role(), QAccessible::Heading);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(h2)->text(QAccessible::Name), QStringLiteral("Bias and variance"));
    auto *paragraph = blockOf<InlineText>(view, 1);
    EXPECT_EQ(paragraph->font().pixelSize(), 17);
    EXPECT_EQ(paragraph->font().weight(), QFont::Normal);
    EXPECT_EQ(paragraph->color(), ui::NamedColor::VInk);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(paragraph)->role(), QAccessible::StaticText);
    EXPECT_TRUE(paragraph->drawsFormulas());
    // The citation "[p3, p5-7]" is spelled out for reading: a single page gets "p.", a range gets
    // "pp." with an en dash, and a semicolon parts them.
    EXPECT_TRUE(paragraph->readableText().contains(QStringLiteral("(p. 3; pp. 5\u20137)")));
    EXPECT_FALSE(blockOf<InlineText>(view, 2)->drawsFormulas());
}

TEST_F(AnswerView, GeneralKnowledgeParagraph)
{
    AIMarkdownView view;
    view.setText(QStringLiteral("Beyond the slides: ridge regression."));
    auto *row = blockOf<GeneralKnowledgeRow>(view, 0);
    ASSERT_TRUE(row);
    // The accessible name puts the kind of the row before the paragraph, whose own opening words
    // are kept, so listeners learn what the secondary colour shows to the eye.
    EXPECT_EQ(row->accessibleName(), QStringLiteral("General knowledge: Beyond the slides: ridge regression."));
    EXPECT_EQ(row->textView()->color(), ui::NamedColor::VInkSecondary);
}

TEST_F(AnswerView, BulletsMarkersIndentAndBaseline)
{
    AIMarkdownView view;
    view.setText(QStringLiteral("3. numbered\n- plain $\\frac{a}{b}$ fraction\n      - deep item"));
    // Positions and baselines mean something only after a layout at a real width, so this has to
    // come before they are read.
    layOut(&view, 500);
    auto *numbered = blockOf<BulletRow>(view, 0);
    auto *plain = blockOf<BulletRow>(view, 1);
    auto *deep = blockOf<BulletRow>(view, 2);
    ASSERT_TRUE(numbered && plain && deep);
    // A numbered item shows the number written in the source, so a list starting at 3 is not
    // counted again from 1. A dash turns into a bullet sign.
    EXPECT_EQ(numbered->markerLabel()->text(), QStringLiteral("3."));
    EXPECT_EQ(plain->markerLabel()->text(), QStringLiteral("\u2022"));
    EXPECT_EQ(plain->markerLabel()->palette().color(QPalette::WindowText),
        ui::VarnelTheme::color(ui::NamedColor::VAccentText));
    // Six leading spaces give an inset of 48, and the marker itself starts there, not just the
    // text behind it.
    EXPECT_EQ(deep->leadingInset(), 48);
    EXPECT_EQ(deep->markerLabel()->x(), 48);
    // The marker's baseline sits on the first baseline of the text holding a fraction.
    EXPECT_TRUE(plain->textView()->drawsFormulas());
    // The ascent added to the label's top gives the marker's baseline. The fraction makes the
    // first line taller, so placing both at the same top would put the marker too high; one pixel
    // is left for rounding.
    const qreal markerBaseline = plain->markerLabel()->y() + QFontMetricsF(plain->markerLabel()->font()).ascent();
    const qreal textBaseline = plain->textView()->y() + plain->textView()->firstBaseline();
    EXPECT_NEAR(markerBaseline, textBaseline, 1.0);
}

TEST_F(AnswerView, TableFirstRowSemiboldAndScrollsWhenWide)
{
    AIMarkdownView view;
    // Sixty letters without a space cannot wrap between words, which makes the first column wider
    // than the 300 pixels given below.
    view.setText(QStringLiteral("| A | B |\n|---|---|\n| %1 | x |").arg(QString(60, u'w')));
    layOut(&view, 300);
    auto *table = blockOf<AnswerTableView>(view, 0);
    ASSERT_TRUE(table);
    // Row 0 is the header. The line of dashes is no row, so row 1 is already the first line of
    // data.
    EXPECT_EQ(table->cell(0, 0)->font().weight(), QFont::DemiBold);
    EXPECT_EQ(table->cell(1, 0)->font().weight(), QFont::Normal);
    EXPECT_EQ(table->cell(0, 0)->font().pixelSize(), 16);
    // The overflow is taken up by the scroller inside the table, while the table itself stays
    // within the width it was given.
    EXPECT_TRUE(table->scroller()->scrolls());
    EXPECT_LE(table->width(), 300);
}

TEST_F(AnswerView, DisplayFormulasCentredScrollingOrSource)
{
    AIMarkdownView view;
    // One formula per outcome: a short one that fits, one of 153 characters that is wider than the
    // view, and an environment that is not typeset. The last also shows that the bracket form
    // delimits a display formula.
    view.setText(QStringLiteral("$$x^2$$\n$$%1$$\n\\[\\begin{tikzpicture}x\\end{tikzpicture}\\]")
                     .arg(QStringLiteral("a+b+c+d+e+f+g+h+i+j+k+l+m+n+o+p+q+r+s+t+u+v+w+x+y+z").repeated(3)));
    layOut(&view, 400);
    auto *small = blockOf<MathBlockView>(view, 0);
    auto *wide = blockOf<MathBlockView>(view, 1);
    auto *source = blockOf<MathBlockView>(view, 2);
    ASSERT_TRUE(small && wide && source);
    EXPECT_EQ(small->accessibleName(), QStringLiteral("Formula: x^2"));
    EXPECT_TRUE(small->isTypeset());
    EXPECT_FALSE(small->scroller()->scrolls());
    const int left = small->formulaView()->x();
    // What remains of the viewport right of the formula has to match the gap on its left. Two
    // pixels are allowed for rounding.
    const int right = small->scroller()->viewport()->width() - left - small->formulaView()->width();
    EXPECT_NEAR(left, right, 2);
    EXPECT_TRUE(wide->scroller()->scrolls());
    EXPECT_FALSE(source->isTypeset());
    // QFontInfo describes the font really in use, not the one requested, so this checks that the
    // source is shown in a fixed-pitch font.
    EXPECT_TRUE(QFontInfo(source->formulaView()->richText().pieces().first().format.font()).fixedPitch());
}

TEST_F(AnswerView, CopyButtonsCopyExactlyAndTurnToCopied)
{
    AIMarkdownView view;
    view.setText(QStringLiteral("$$\\frac{a}{b}$$\n```\nprint(1)\n  indented\n```"));
    layOut(&view, 500);
    auto *math = blockOf<MathBlockView>(view, 0);
    auto *code = blockOf<CodeBlockView>(view, 1);
    ASSERT_TRUE(math && code);
    EXPECT_EQ(math->copyButton()->text(), QStringLiteral("Copy LaTeX"));
    QTest::mouseClick(math->copyButton(), Qt::LeftButton);
    // The clipboard receives the LaTeX without its double dollars.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("\\frac{a}{b}"));
    EXPECT_EQ(math->copyButton()->text(), QStringLiteral("Copied"));
    // The fence names no language, so the label falls back to a general word.
    EXPECT_EQ(code->languageLabel(), QStringLiteral("Code"));
    EXPECT_EQ(code->copyButton()->text(), QStringLiteral("Copy"));
    EXPECT_EQ(code->copyButton()->accessibleName(), QStringLiteral("Copy code"));
    // The first button is worked with the mouse and this one with the Return key, so both ways of
    // pressing are covered.
    code->copyButton()->setFocus();
    QTest::keyClick(code->copyButton(), Qt::Key_Return);
    // The indentation of the second line survives, and no line break is added after the last one.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("print(1)\n  indented"));
    EXPECT_TRUE(code->copyButton()->isCopied());
    EXPECT_EQ(code->copyButton()->text(), QStringLiteral("Copied"));
}

// Links open only http and https addresses with a host, and only through the app's opener.
TEST_F(AnswerView, LinksOpenThroughTheOpenerOnly)
{
    // Declared before the view, the list outlives it, so the reference held by the opener stays
    // valid for the view's whole life.
    QList<QUrl> opened;
    AIMarkdownView view;
    view.setLinkOpener([&opened](const QUrl &url) { opened.append(url); });
    view.setText(QStringLiteral("Read [the notes](https://example.org/n) or [this](javascript:alert(1)) or "
                                "[that](file:///etc/passwd)."));
    layOut(&view, 700);
    auto *text = blockOf<InlineText>(view, 0);
    ASSERT_TRUE(text);
    QSet<QString> anchors;
    QPoint linkPoint(-1, -1);
    // The sweep runs four pixels above the first baseline, within the height of the letters, in
    // steps of two pixels. It sees the first line only, so the text must fit on one line at this
    // width for the two refused links to be passed over as well.
    for (int x = 0; x < text->width(); x += 2) {
        const QString href = text->anchorAt(QPointF(x, text->firstBaseline() - 4));
        if (!href.isEmpty()) {
            anchors.insert(href);
            // The first hit is kept as the place to click later.
            if (linkPoint.x() < 0)
                linkPoint = QPoint(x, int(text->firstBaseline()) - 4);
        }
    }
    // Only the https link may appear as an anchor. The script and file addresses are refused when
    // the text is built, not just when clicked.
    EXPECT_EQ(anchors, QSet<QString> {QStringLiteral("https://example.org/n")});
    // Without a hit the point would still be at -1 and the click below would miss the text, so the
    // test stops here.
    ASSERT_GE(linkPoint.x(), 0);
    QTest::mouseClick(text, Qt::LeftButton, {}, linkPoint);
    EXPECT_EQ(opened, QList<QUrl> {QUrl(QStringLiteral("https://example.org/n"))});

    // Without an opener a click opens nothing.
    AIMarkdownView bare;
    bare.setText(QStringLiteral("[x](https://example.org/x)"));
    layOut(&bare, 300);
    // The point lies near the left edge, where the one-letter link begins. The list still holds
    // the single address from the first view.
    QTest::mouseClick(blockOf<InlineText>(bare, 0), Qt::LeftButton, {}, QPoint(2, 8));
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(AnswerView, StreamingKeepsTheViewsOfUnchangedBlocks)
{
    AIMarkdownView view;
    view.setText(QStringLiteral("# Title\nfirst para"));
    QWidget *title = view.blockViews().value(0);
    view.setText(QStringLiteral("# Title\nfirst paragraph grows\n\n- and an item"));
    // The same pointer, not just an equal heading, is expected: the widget must survive while the
    // text behind it grows. The three blocks are heading, paragraph and list item.
    EXPECT_EQ(view.blockViews().value(0), title);
    EXPECT_EQ(view.blockViews().size(), 3);
    view.setText(QString());
    EXPECT_TRUE(view.blockViews().isEmpty());
    // Empty text removes the views and leaves no height for margins or gaps.
    EXPECT_EQ(view.heightForWidth(300), 0);
}

TEST_F(AnswerView, AChangedParagraphKeepsItsViewAndShowsTheNewText)
{
    AIMarkdownView view;
    view.setText(QStringLiteral("First [p1] idea.\n\nSecond [p9] idea.\n\nBeyond the slides: more."));
    const QList<QWidget *> before = view.blockViews();
    ASSERT_EQ(before.size(), 3);
    // The finished answer loses an unsupported citation; the stream adds a word.
    view.setText(QStringLiteral("First [p1] idea.\n\nSecond idea, grown.\n\nBeyond the slides: more.\n\n```\nx\n```"));
    const QList<QWidget *> after = view.blockViews();
    ASSERT_EQ(after.size(), 4);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[2], before[2]);
    auto *second = qobject_cast<rendering::InlineText *>(after[1]);
    ASSERT_NE(second, nullptr);
    // The kept widget has to give up its old content completely, in the raw text as well as in the
    // readable form, where the citation was spelled out.
    EXPECT_EQ(second->text(), QStringLiteral("Second idea, grown."));
    EXPECT_EQ(second->readableText(), QStringLiteral("Second idea, grown."));
    // A paragraph never takes over another kind of block, nor the other way round.
    view.setText(QStringLiteral("# First [p1] idea.\n\n- Second idea, grown."));
    ASSERT_EQ(view.blockViews().size(), 2);
    // Headings and paragraphs are both InlineText, so a cast could not tell which one this is. The
    // object name does.
    EXPECT_EQ(view.blockViews()[0]->objectName(), QStringLiteral("answer-heading"));
    EXPECT_TRUE(qobject_cast<rendering::BulletRow *>(view.blockViews()[1]));
}

// A change of the colour scheme draws the text again in the new scheme's colours.
TEST_F(AnswerView, SchemeChangeRedrawsInTheNewColours)
{
    InlineText text(QStringLiteral("words and $x^2$"), ui::TextStyle::Body, std::nullopt, ui::NamedColor::VInk);
    // The rich text is fetched anew on each call, so the colour seen after the switch is that of
    // the redrawn text and not of an earlier copy.
    const auto firstColor = [&text] { return text.richText().pieces().first().format.foreground().color(); };
    EXPECT_EQ(firstColor(), ui::VarnelTheme::color(ui::NamedColor::VInk, ui::ColorScheme::Light));
    applyScheme(ui::ColorScheme::Dark);
    // Events queued by the scheme change have to be handled before the colour is read again.
    QApplication::processEvents();
    EXPECT_EQ(firstColor(), ui::VarnelTheme::color(ui::NamedColor::VInk, ui::ColorScheme::Dark));
}

TEST_F(AnswerView, SelectedFormulaCopiesAsSource)
{
    auto *text
        = new InlineText(QStringLiteral("so $x^2$ here"), ui::TextStyle::Body, std::nullopt, ui::NamedColor::VInk);
    text->selectAll();
    // The formula is drawn as an attachment, yet the selected text holds its source with the
    // dollars, so it can be pasted as it was written.
    EXPECT_EQ(text->selectedText(), QStringLiteral("so $x^2$ here"));
    // The widget has no parent that would delete it.
    delete text;
}

// A megabyte of answer with unclosed fences and 10,000 dollar signs lays out without hanging.
TEST_F(AnswerView, HostileAnswerRenders)
{
    QString hostile;
    // The first 10,000 lines mix open dollars, fences and brackets and come to roughly 219,000
    // characters. Plain lines fill the rest up to a million.
    for (int i = 0; hostile.size() < 1'000'000; ++i)
        hostile += i < 10000 ? QStringLiteral("word $%1 ``` \\( $$ \n").arg(i) : QStringLiteral("plain words\n");
    AIMarkdownView view;
    // The opening fence is never closed, since the fences further on stand in the middle of their
    // lines. The whole text therefore becomes a single code block.
    view.setText(QStringLiteral("```\n") + hostile);
    ASSERT_EQ(view.blockViews().size(), 1);
    // Asking for the height forces the whole text to be measured, which is the slow part this test
    // is about.
    EXPECT_GT(view.heightForWidth(600), 1000);
}

TEST_F(AnswerView, AnswerSheetScreenshots)
{
    for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
        applyScheme(scheme);
        QWidget sheet;
        sheet.setAutoFillBackground(true);
        QPalette palette = sheet.palette();
        palette.setColor(QPalette::Window, ui::VarnelTheme::color(ui::NamedColor::VSurface));
        sheet.setPalette(palette);
        auto *layout = new QVBoxLayout(&sheet);
        layout->setContentsMargins(20, 20, 20, 20);
        // Adding the view to the layout hands it to the sheet, which deletes it at the end of each
        // round.
        auto *view = new AIMarkdownView;
        view->setText(kAnswer);
        layout->addWidget(view);
        const int width = 640;
        // The margins take 20 pixels on each side, so the view is measured at 600 and the 40
        // pixels are added back to its height.
        sheet.resize(width, view->heightForWidth(width - 40) + 40);
        sheet.show();
        QApplication::processEvents();
        // The height is measured again because showing the sheet and handling its events can
        // change what the view needs. Without this the picture could cut off the end of the
        // answer.
        sheet.resize(width, view->heightForWidth(width - 40) + 40);
        QApplication::processEvents();
        const QImage image = saveScreenshot(&sheet, QStringLiteral("answer-sheet"), scheme);
        EXPECT_GT(image.height(), 400);
        // The page shows the scheme's surface colour at its corner.
        EXPECT_EQ(image.pixelColor(5, 5).rgb(), ui::VarnelTheme::color(ui::NamedColor::VSurface, scheme).rgb());
    }
}

} // namespace
