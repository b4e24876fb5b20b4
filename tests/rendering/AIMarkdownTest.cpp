// The block parser of AI answers: every rule, its order, the raw fall-backs and the mended fence.

#include "rendering/AIMarkdown.h"

#include <gtest/gtest.h>

using rendering::AIMarkdown::Block;
using rendering::AIMarkdown::parse;

namespace {

// Gives answer texts to parse and compares the complete list of blocks, so a missing, extra or
// misplaced block fails as surely as a wrong one. Each BlockCase in the table becomes one run of
// the parameterized test, which prints the parsed blocks through describe when they differ. The
// later tests call the helpers for environments, table cells and block identities directly. The
// last one parses a megabyte of openers that are never closed.
struct BlockCase
{
    const char *name;
    QString text;
    QList<Block> expected;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of BlockCase.
// Without it, a parameter would be printed as raw bytes.
void PrintTo(const BlockCase &c, std::ostream *os)
{
    *os << c.name;
}

// Writes one bracketed entry per block: kind as a number, level, then marker, language and text in
// quotes, so that empty strings and outer spaces can be seen. Table rows follow as {a|b}. Line
// breaks inside a text are printed as they are.
std::string describe(const QList<Block> &blocks)
{
    std::string out;
    for (const Block &b : blocks) {
        out += "[" + std::to_string(int(b.kind)) + " " + std::to_string(b.level) + " '" + b.marker.toStdString() + "' '"
            + b.language.toStdString() + "' '" + b.text.toStdString() + "'";
        for (const QStringList &row : b.rows)
            out += " {" + row.join(u'|').toStdString() + "}";
        out += "]\n";
    }
    return out;
}

// Adds nothing of its own; the name ties the test body to the table of cases.
class BlockCases : public ::testing::TestWithParam<BlockCase>
{
};

TEST_P(BlockCases, ParseAsExpected)
{
    const BlockCase &c = GetParam();
    const QList<Block> blocks = parse(c.text);
    EXPECT_EQ(blocks, c.expected) << c.name << "\n" << describe(blocks);
}

// The signs -, * and + and the bullet character itself are all expected as this one mark, while
// numbered items keep their own, such as "2)" or "10.".
const QString bulletMark = QStringLiteral("\u2022");

// Ordinary paragraph lines are joined by spaces, but an unclosed fence, formula or environment
// keeps its line breaks and takes in the rest of the answer. Of four backticks, three open the
// fence and the fourth becomes the language. Bullet levels fit two spaces per level with a ceiling
// of 3: four spaces give 2, ten give 3 and tabs give 0. A heading needs one to six hashes and a
// space, so "#Tag" stays text. A row of dashes is dropped as a separator only after a first row.
INSTANTIATE_TEST_SUITE_P(Rules, BlockCases,
    ::testing::Values(BlockCase {"empty", QString(), {}},
        BlockCase {"blank lines only", QStringLiteral("\n  \n\t\n"), {}},
        BlockCase {"two paragraphs", QStringLiteral("one\ntwo\n\nthree"),
            {Block::paragraph(QStringLiteral("one two")), Block::paragraph(QStringLiteral("three"))}},
        BlockCase {
            "CRLF dropped, lone CR kept", QStringLiteral("a\r\nb\rc"), {Block::paragraph(QStringLiteral("a b\rc"))}},
        BlockCase {"fence with language", QStringLiteral("```python\n  x = 1\n```"),
            {Block::code(QStringLiteral("python"), QStringLiteral("  x = 1"))}},
        BlockCase {"four backticks give a backtick language", QStringLiteral("````\ncode\n```"),
            {Block::code(QStringLiteral("`"), QStringLiteral("code"))}},
        BlockCase {"unclosed fence is raw", QStringLiteral("intro\n  ```js\nlet a;\n\n# not a heading"),
            {Block::paragraph(QStringLiteral("intro")),
                Block::paragraph(QStringLiteral("  ```js\nlet a;\n\n# not a heading"))}},
        // Mended: words after a closing fence are kept and start the next paragraph.
        BlockCase {"text after a closing fence", QStringLiteral("```\ncode\n``` and then\nmore"),
            {Block::code(QString(), QStringLiteral("code")), Block::paragraph(QStringLiteral("and then more"))}},
        BlockCase {"dollar display then words", QStringLiteral("$$x^2$$ is a square"),
            {Block::math(QStringLiteral("x^2")), Block::paragraph(QStringLiteral("is a square"))}},
        BlockCase {
            "bracket display over lines", QStringLiteral("\\[\n  a + b\n\\]"), {Block::math(QStringLiteral("a + b"))}},
        BlockCase {"closer line with words after", QStringLiteral("$$\na\n$$ so\nthus"),
            {Block::math(QStringLiteral("a")), Block::paragraph(QStringLiteral("so thus"))}},
        BlockCase {
            "unclosed dollars are raw", QStringLiteral("$$ a\nb"), {Block::paragraph(QStringLiteral("$$ a\nb"))}},
        BlockCase {"aligned on one line", QStringLiteral("\\begin{aligned}a&=b\\end{aligned}"),
            {Block::math(QStringLiteral("\\begin{aligned}a&=b\\end{aligned}"))}},
        BlockCase {"pmatrix over three lines", QStringLiteral("\\begin{pmatrix}\n1 & 2\\\\\n\\end{pmatrix}"),
            {Block::math(QStringLiteral("\\begin{pmatrix}\n1 & 2\\\\\n\\end{pmatrix}"))}},
        BlockCase {"same name nested counts",
            QStringLiteral("\\begin{matrix}\n\\begin{matrix}a\\end{matrix}\n\\end{matrix}\nafter"),
            {Block::math(QStringLiteral("\\begin{matrix}\n\\begin{matrix}a\\end{matrix}\n\\end{matrix}")),
                Block::paragraph(QStringLiteral("after"))}},
        BlockCase {"other names nested do not count", QStringLiteral("\\begin{cases}\n\\begin{matrix}\n\\end{cases}"),
            {Block::math(QStringLiteral("\\begin{cases}\n\\begin{matrix}\n\\end{cases}"))}},
        BlockCase {"unsupported environment is text", QStringLiteral("\\begin{tikzpicture}\n\\end{tikzpicture}"),
            {Block::paragraph(QStringLiteral("\\begin{tikzpicture} \\end{tikzpicture}"))}},
        BlockCase {"unclosed environment is raw", QStringLiteral("\\begin{align}\na"),
            {Block::paragraph(QStringLiteral("\\begin{align}\na"))}},
        BlockCase {"headings", QStringLiteral("# One\n###### Six\n####### Seven\n#Tag"),
            {Block::heading(1, QStringLiteral("One")), Block::heading(6, QStringLiteral("Six")),
                Block::paragraph(QStringLiteral("####### Seven #Tag"))}},
        BlockCase {"quotes one per line", QStringLiteral("> a\n>> b"),
            {Block::quote(QStringLiteral("a")), Block::quote(QStringLiteral("> b"))}},
        BlockCase {"table with separator", QStringLiteral("| A | B |\n|:--|--:|\n| 1 | 2 |\nafter"),
            {Block::table({{QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("1"), QStringLiteral("2")}}),
                Block::paragraph(QStringLiteral("after"))}},
        BlockCase {"first row never a separator", QStringLiteral("|---|---|\n|x|"),
            {Block::table({{QStringLiteral("---"), QStringLiteral("---")}, {QStringLiteral("x")}})}},
        BlockCase {"rows need not end with a pipe; empty cells stay", QStringLiteral("|a||b|\n| c | d"),
            {Block::table(
                {{QStringLiteral("a"), QString(), QStringLiteral("b")}, {QStringLiteral("c"), QStringLiteral("d")}})}},
        BlockCase {"bullets", QStringLiteral("- a\n* b\n+ c\n\u2022 d\n2) e\n10. f"),
            {Block::bullet(0, bulletMark, QStringLiteral("a")), Block::bullet(0, bulletMark, QStringLiteral("b")),
                Block::bullet(0, bulletMark, QStringLiteral("c")), Block::bullet(0, bulletMark, QStringLiteral("d")),
                Block::bullet(0, QStringLiteral("2)"), QStringLiteral("e")),
                Block::bullet(0, QStringLiteral("10."), QStringLiteral("f"))}},
        BlockCase {"indent counts spaces only", QStringLiteral("    - a\n          - b\n\t\t- c"),
            {Block::bullet(2, bulletMark, QStringLiteral("a")), Block::bullet(3, bulletMark, QStringLiteral("b")),
                Block::bullet(0, bulletMark, QStringLiteral("c"))}},
        BlockCase {"not bullets", QStringLiteral("**bold** text\n-5 degrees\n3.14 is pi"),
            {Block::paragraph(QStringLiteral("**bold** text -5 degrees 3.14 is pi"))}},
        BlockCase {"blocks flush the paragraph in order", QStringLiteral("intro\n# H\nbody"),
            {Block::paragraph(QStringLiteral("intro")), Block::heading(1, QStringLiteral("H")),
                Block::paragraph(QStringLiteral("body"))}}));

TEST(AIMarkdown, EnvironmentDepthAndTableCells)
{
    // The depth is openings minus endings of the given name: two minus one leaves 1. Other names
    // are ignored, so \begin{b} counts 0 for "a".
    EXPECT_EQ(rendering::AIMarkdown::environmentDepth(u"\\begin{a}\\begin{a}\\end{a}", QStringLiteral("a")), 1);
    EXPECT_EQ(rendering::AIMarkdown::environmentDepth(u"\\begin{b}", QStringLiteral("a")), 0);
    // All pipes at both ends are stripped, not just one, and cells are trimmed. An empty cell
    // therefore survives only between filled ones, as in "|a||b|" in the table above.
    EXPECT_EQ(
        rendering::AIMarkdown::tableCells(u"||a| b ||"), (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(AIMarkdown, BeginsEnvironment)
{
    using rendering::AIMarkdown::beginsEnvironment;
    // A formula without any environment passes as well, so true does not mean that one was found.
    EXPECT_TRUE(beginsEnvironment(QStringLiteral("x^2")));
    EXPECT_TRUE(beginsEnvironment(QStringLiteral("\\begin{align*}a\\end{align*}")));
    // Several supported environments may follow one another. An unsupported name gives false, and
    // so does a name whose closing brace is absent.
    EXPECT_TRUE(beginsEnvironment(QStringLiteral("\\begin{cases}a\\end{cases}\\begin{matrix}b\\end{matrix}")));
    EXPECT_FALSE(beginsEnvironment(QStringLiteral("\\begin{tikzpicture}\\end{tikzpicture}")));
    EXPECT_FALSE(beginsEnvironment(QStringLiteral("\\begin{align")));
}

TEST(AIMarkdown, IdentitiesFollowTheKindAndPayload)
{
    const QList<Block> blocks = parse(QStringLiteral("## Title\nsame\n\nsame"));
    ASSERT_EQ(blocks.size(), 3);
    // The identity joins a letter for the kind, the heading level and the text.
    EXPECT_EQ(blocks[0].id(), QStringLiteral("h2Title"));
    EXPECT_TRUE(blocks[1].id().startsWith(u'p'));
    // Equal paragraphs share an identity, so it is not unique within an answer and code needing
    // unique keys must add something, such as the position. The kind still separates a quote from
    // a paragraph with the same text.
    EXPECT_EQ(blocks[1].id(), blocks[2].id());
    EXPECT_NE(Block::quote(QStringLiteral("same")).id(), blocks[1].id());
    EXPECT_TRUE(Block::table({{QStringLiteral("a")}}).id().startsWith(u't'));
}

// No input hangs or loses text: a megabyte of unclosed fences, formulas and environments.
TEST(AIMarkdown, HostileAnswerEndsInOneRawParagraph)
{
    QString answer;
    // The backticks come at the end of each line, where they do not close the fence opened in
    // front of the answer. The parser thus meets opener after opener without an end.
    for (int i = 0; answer.size() < 1'000'000; ++i)
        answer += QStringLiteral("line %1 $$ \\begin{align} ```\n").arg(i);
    const QList<Block> blocks = parse(QStringLiteral("```\n") + answer);
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0].kind, Block::Kind::Paragraph);
    // The 4 stands for the opening "```" and its line break. Equal sizes mean that the raw
    // paragraph keeps the whole input, including the final line break.
    EXPECT_EQ(blocks[0].text.size(), answer.size() + 4);
}

} // namespace
