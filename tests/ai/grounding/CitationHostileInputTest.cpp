#include "CitationTestPacks.h"
#include "ai/grounding/CitationValidator.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace ai::grounding;

namespace {

constexpr qsizetype kMegabyte = 1 << 20;

// Fifty pages of prose, every other page of a hundred sent.
SourcePack scatteredPack()
{
    SourcePack sources;
    for (int page = 1; page <= 99; page += 2) {
        const QString marker = u'p' + QString::number(page);
        sources.chunks.append(citationtest::chunk(marker,
            u"Page %1 covers membranes, transport proteins and gradients; figure %1 shows 4%1 samples."_qs.arg(page),
            SourceLocator::page(page)));
    }
    sources.chunks.append(citationtest::chunk(u"note"_qs, u"my note"_qs, SourceLocator::note()));
    return sources;
}

QString repeated(const QString &piece, qsizetype atLeast)
{
    QString text;
    text.reserve(atLeast + piece.size());
    while (text.size() < atLeast)
        text += piece;
    return text;
}

// Every one of these ends with a result, in time, under the sanitizers.
TEST(CitationHostileInput, HugeNumbersAndRangesWalkThePack)
{
    const SourcePack sources = scatteredPack();
    auto checked = CitationValidator::validate(
        u"A [p99999999999999999999] b [p1-999999999999] c"_qs, &sources, CitationValidator::Support::Rate);
    EXPECT_EQ(checked.removedCount, 2);
    // Fifty scattered pages, cut to the first sixteen stretches.
    const QStringList kept = checked.text.section(u'[', 1).section(u']', 0, 0).split(u", "_qs);
    EXPECT_EQ(kept.size(), CitationValidator::maxRunsPerRange);
    EXPECT_EQ(kept.front(), u"p1"_qs);
    EXPECT_EQ(kept.back(), u"p31"_qs);
    EXPECT_TRUE(checked.text.startsWith(u"A b [p1, p3, "_qs));

    // Each copy of a range over the whole pack keeps at most its first sixteen stretches, so the
    // checked text stays within a fixed multiple of the answer.
    QString wide;
    for (int i = 0; i < 10000; ++i)
        wide += u"Ions [p1-999999999999]. "_qs;
    checked = CitationValidator::validate(wide, &sources, CitationValidator::Support::Rate);
    EXPECT_EQ(checked.removedCount, 10000);
    EXPECT_EQ(checked.citations.size(), CitationValidator::maxRunsPerRange);
    EXPECT_LT(checked.text.size(), wide.size() * 4);

    const QString digits(kMegabyte, u'9');
    checked = CitationValidator::validate(
        u"[p" + digits + u"] x [p1-" + digits + u"]", &sources, CitationValidator::Support::Rate);
    // A last page too long to read leaves the first page alone, as the note appender reads it.
    EXPECT_EQ(checked.removedCount, 1);
    EXPECT_EQ(checked.text, u" x [p1]"_qs);
}

TEST(CitationHostileInput, HundredThousandMarkers)
{
    const SourcePack sources = scatteredPack();
    struct Case
    {
        QString marker;
        qint64 removedEach;
    };
    // Kept (rated weak: every claim is read), dropped, and many tokens in one marker.
    const QList<Case> cases {{u"[p3]"_qs, 0}, {u"[p4]"_qs, 1}, {u"[p2, p4, p6, p8, note]"_qs, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.marker.toStdString());
        QString answer;
        for (int i = 0; i < 100000; ++i)
            answer += u"Ions " + c.marker + u". ";
        const auto checked = CitationValidator::validate(answer, &sources, CitationValidator::Support::Rate);
        EXPECT_EQ(checked.removedCount, 100000 * c.removedEach);
        EXPECT_LE(checked.text.size(), answer.size());
    }
    // Many distinct ranges over scattered pages: many citations, each rated once.
    QString distinct;
    for (int i = 0; i < 10000; ++i)
        distinct += u"Transport [p" + QString::number(i % 100 + 1) + u'-' + QString::number(i % 97 % 9 + 3) + u"]. ";
    const auto checked = CitationValidator::validate(distinct, &sources, CitationValidator::Support::Rate);
    EXPECT_FALSE(checked.citations.isEmpty());
    for (const Citation &citation : checked.citations)
        EXPECT_EQ(citation.strength, CitationStrength::Supported) << citation.marker.toStdString();
}

TEST(CitationHostileInput, MegabyteAnswers)
{
    const SourcePack sources = scatteredPack();
    const QList<QString> answers {// Prose with citations, and without a pack.
        repeated(u"Gradients drive transport across membranes [p3, p4]; see figure 43 [p1-9].\n"_qs, kMegabyte),
        // One marker that never closes, and brackets that never hold a marker.
        u'[' + repeated(u"p1, "_qs, kMegabyte), repeated(u"[[[[p1 ]]]] [p1-"_qs, kMegabyte),
        // Backtick runs of every length, none closing, and code blocks that never end.
        repeated(u"` `` ``` [p3] "_qs, kMegabyte) + u"````"_qs, repeated(u"```\n[p3]\n"_qs, kMegabyte),
        // One sentence with no end and no spaces, and nothing but spaces around a marker.
        repeated(u"membrane"_qs, kMegabyte) + u"[p3]"_qs,
        QString(kMegabyte, u' ') + u"[p8]"_qs + QString(kMegabyte, u' ') + u'.'};
    for (const QString &answer : answers) {
        SCOPED_TRACE(answer.left(30).toStdString());
        for (const SourcePack *pack : {&sources, static_cast<const SourcePack *>(nullptr)}) {
            const auto checked = CitationValidator::validate(answer, pack, CitationValidator::Support::Rate);
            EXPECT_LE(checked.text.size(), answer.size() * 8);
        }
    }
    const auto spaced = CitationValidator::validate(answers.back(), &sources, CitationValidator::Support::Rate);
    EXPECT_EQ(spaced.text, u"."_qs);
}

} // namespace
