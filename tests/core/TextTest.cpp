/*
 * Checks two text helpers: splitting text into the characters a user sees, and folding it so that
 * a search ignores case, accents and character width. Fixed tables pin down single rules, and a
 * generated test compares graphemeBoundaries() with Qt's own boundary finder.
 */
#include "core/Graphemes.h"
#include "core/SearchFold.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

using namespace core;

TEST(Graphemes, CountsUserPerceivedCharacters)
{
    struct Case {
        QString text;
        qsizetype clusters;
    };
    const Case cases[] = {
        {QString(), 0},
        {QStringLiteral("abc"), 3},
        {QStringLiteral("e\u0301"), 1},                   // e + combining acute
        {QStringLiteral("\r\n"), 1},                      // CR LF is one character
        {QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), 1}, // thumbs up + skin tone
        {QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"), 1}, // flag: two regional indicators
        {QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"), 1}, // ZWJ sequence
        {QStringLiteral("\u1100\u1161\u11A8"), 1},         // Hangul jamo syllable
    };
    for (const Case &c : cases)
        EXPECT_EQ(graphemeCount(c.text), c.clusters) << c.text.toStdString();
}

TEST(Graphemes, WalkerAndPrefix)
{
    // Four clusters in six UTF-16 units, with boundaries at 0, 1, 3, 5 and 6. offset() also takes
    // the index one past the last cluster and gives the end of the text, and a prefix of three
    // clusters is five units long.
    const QString text = QStringLiteral("a\r\nb\u0301c");
    GraphemeWalker walker(text);
    ASSERT_EQ(walker.count(), 4);
    EXPECT_EQ(walker.at(1), QStringLiteral("\r\n"));
    EXPECT_EQ(walker.at(2), QStringLiteral("b\u0301"));
    EXPECT_EQ(walker.offset(4), text.size());
    EXPECT_EQ(graphemePrefix(text, 3), QStringLiteral("a\r\nb\u0301"));
    EXPECT_EQ(graphemePrefix(text, 99), text);
    EXPECT_EQ(firstScalar(QString::fromUtf8("\xF0\x9F\x91\x8D")), char32_t(0x1F44D));
}

TEST(SearchFold, CaseDiacriticsAndWidth)
{
    struct Case {
        QString in;
        QString out;
    };
    // Dropping accents must not drop or split too much: Hangul syllables come back whole and the
    // Devanagari vowel sign stays, though it is a combining mark too. The sharp s is not expanded
    // to ss.
    const Case cases[] = {
        {QStringLiteral("Café Statistik"), QStringLiteral("cafe statistik")},
        {QStringLiteral("CAFE\u0301"), QStringLiteral("cafe")},
        {QStringLiteral("\uFF21\uFF22\uFF23\uFF11"), QStringLiteral("abc1")}, // full-width letters and digit
        {QStringLiteral("\uFF76\uFF9E"), QStringLiteral("\u30AB")},           // half-width ga -> ka (voicing dropped)
        {QStringLiteral("\u3000x"), QStringLiteral(" x")},                    // ideographic space
        {QStringLiteral("\u0130stanbul"), QStringLiteral("istanbul")},        // no Turkish special case
        {QStringLiteral("Ärger Öl Übel"), QStringLiteral("arger ol ubel")},
        {QStringLiteral("\uD55C\uAD6D\uC5B4"), QStringLiteral("\uD55C\uAD6D\uC5B4")}, // Hangul survives
        {QStringLiteral("\u0915\u093F"), QStringLiteral("\u0915\u093F")},       // Devanagari vowel sign kept
        {QStringLiteral("Straße"), QStringLiteral("straße")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(foldForSearch(c.in), c.out) << c.in.toStdString();
}

TEST(SearchFold, OptionsAreIndependent)
{
    // Without Case the capital C stays, and with Case alone the accent stays.
    EXPECT_EQ(fold(u"Café", FoldOption::Diacritics | FoldOption::Width), QStringLiteral("Cafe"));
    EXPECT_EQ(fold(u"Café", FoldOption::Case), QStringLiteral("café"));
    EXPECT_EQ(foldedQuery(u"  \n CAFÉ\t"), QStringLiteral("cafe"));
}

TEST(Graphemes, AsciiShortcutAgreesWithTheFullRules)
{
    // Mixed texts from an alphabet that exercises every rule the shortcut could break: CR LF,
    // combining marks after ASCII, prepend characters before ASCII, regional indicators, ZWJ.
    const QStringList pieces = {QStringLiteral("a"), QStringLiteral(" "), QStringLiteral("\r"), QStringLiteral("\n"),
                                QStringLiteral("\u0301"), QStringLiteral("\u0600"), QStringLiteral("\u200D"),
                                QString::fromUtf8("\xF0\x9F\x87\xA9"), QString::fromUtf8("\xF0\x9F\x91\xA9"),
                                QStringLiteral("\u1100"), QStringLiteral("\u1161"), QStringLiteral("<"),
                                QStringLiteral("\u00e9")};
    // The fixed start value gives the same 2000 texts in each run, so a failure can be repeated.
    quint32 state = 12345;
    for (int round = 0; round < 2000; ++round) {
        QString text;
        for (int i = 0; i < 12; ++i) {
            // Unsigned arithmetic wraps at 32 bits by definition, as this generator needs. Its
            // lowest bits repeat after a few steps, so the shift drops them before the piece is
            // picked.
            state = state * 1664525u + 1013904223u;
            text += pieces[int((state >> 8) % quint32(pieces.size()))];
        }
        // The finder starts at 0 and reports only the boundaries after it, so 0 is put in by hand.
        // The end of the text is reported, then -1.
        std::vector<qsizetype> expected{0};
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        for (qsizetype p = finder.toNextBoundary(); p != -1; p = finder.toNextBoundary())
            expected.push_back(p);
        EXPECT_EQ(graphemeBoundaries(text), expected) << text.toStdString();
    }
}
