// The selection text as the learner means it: broken words joined, line ends plain, trimmed, at
// most 4,000 user-perceived characters.

#include "study/pdf/PdfSelectionText.h"

#include "core/Graphemes.h"

#include <gtest/gtest.h>

namespace {

TEST(PdfSelectionText, CleansTheTextLayersMarks)
{
    const QChar broken(0xFFFE);
    struct Case
    {
        QString raw;
        QString cleaned;
    };
    const std::vector<Case> cases {
        {QStringLiteral("photo") + broken + QStringLiteral("\r\nsynthesis"), QStringLiteral("photosynthesis")},
        {QStringLiteral("one\r\ntwo\r\n"), QStringLiteral("one\ntwo")},
        {QStringLiteral("  \r\n  padded \r\n"), QStringLiteral("padded")},
        {QStringLiteral("well") + broken + QStringLiteral("known"), QStringLiteral("well-known")},
        {QStringLiteral("a\rb"), QStringLiteral("a\nb")},
        {QStringLiteral(" \r\n "), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(study::cleanedSelectionText(c.raw), c.cleaned) << c.raw.toStdString();
}

TEST(PdfSelectionText, KeepsAtMost4000CharactersNotUtf16Units)
{
    // "é" as e + combining acute and a flag: two and four UTF-16 units per character.
    QString raw;
    for (int i = 0; i < 2500; ++i)
        raw += QStringLiteral("e\u0301") + QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    const QString cleaned = study::cleanedSelectionText(raw);
    EXPECT_EQ(core::graphemeCount(cleaned), 4000);
    EXPECT_TRUE(raw.startsWith(cleaned));
    EXPECT_EQ(study::cleanedSelectionText(QStringLiteral("short")), QStringLiteral("short"));
}

} // namespace
