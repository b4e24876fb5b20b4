// The usage line and the "What was sent" sheet: their texts by code point, the locale's grouping
// beside the C-format cost, implausible figures left out, and the sheet's sections as shown.

#include "ai/grounding/SourcePack.h"
#include "ai/panel/SentInspector.h"
#include "ai/panel/UsageLabel.h"
#include "ui/views/ClampedText.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using ai::AIUsage;
using ai::panel::SentInspector;
using ai::panel::UsageLabel;

namespace {

// An empty shown means texts() must return nothing for that usage, and then spoken is not
// compared. The locale is a plain name that the loop turns into a QLocale, so each row picks its
// own grouping.
struct UsageCase
{
    const char *name;
    AIUsage usage;
    const char *locale;
    std::optional<QString> shown;
    QString spoken;
};

// Builds a usage from the three figures the line can show. An empty optional stands for a figure
// the provider did not give, which differs from zero: the German row passes 0 for the output and
// expects "0 out". The source defaults to reported, so rows name it only when it matters.
AIUsage usage(std::optional<qint64> input, std::optional<qint64> output, std::optional<double> cost,
    AIUsage::Source source = AIUsage::Source::reported)
{
    AIUsage u;
    u.inputTokens = input;
    u.outputTokens = output;
    u.costUSD = cost;
    u.source = source;
    u.requestCount = 1;
    return u;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(UsageLabel, TextsByCase)
{
    // Costs are written with four decimals, so 0.00421 reads $0.0042 and 1.5 reads $1.5000. For
    // estimated usage each count gets its own ≈ and the shown text ends in "(estimated)", while
    // the spoken text leaves that word out. The two rows around 10^15 fix the limit from both
    // sides: 999,999,999,999,999 is still shown, one more is left out. Leaving out one figure
    // keeps the others, and when no figure remains there is no text at all.
    const UsageCase cases[] = {
        {"reported", usage(1234, 567, 0.00421), "en_US", u"1,234 in \u00b7 567 out \u00b7 \u2248 $0.0042"_qs,
            u"Tokens: 1,234 in, 567 out, \u2248 $0.0042"_qs},
        {"estimated without cost", usage(900, 300, std::nullopt, AIUsage::Source::estimated), "en_US",
            u"\u2248 900 in \u00b7 \u2248 300 out (estimated)"_qs, u"Tokens: \u2248 900 in, \u2248 300 out"_qs},
        {"cost only", usage(std::nullopt, std::nullopt, 0.01), "en_US", u"\u2248 $0.0100"_qs,
            u"Tokens: \u2248 $0.0100"_qs},
        {"unavailable counts", usage(12, std::nullopt, std::nullopt, AIUsage::Source::unavailable), "en_US",
            u"12 in"_qs, u"Tokens: 12 in"_qs},
        {"nothing", usage(std::nullopt, std::nullopt, std::nullopt), "en_US", std::nullopt, {}},
        // Grouping follows the locale; the cost keeps its full stop whatever the locale.
        {"German grouping", usage(1234567, 0, 1.5), "de_DE", u"1.234.567 in \u00b7 0 out \u00b7 \u2248 $1.5000"_qs,
            u"Tokens: 1.234.567 in, 0 out, \u2248 $1.5000"_qs},
        // Figures from a broken report are left out, and the line says nothing of them.
        {"negative count", usage(-5, 40, std::nullopt), "en_US", u"40 out"_qs, u"Tokens: 40 out"_qs},
        {"count of 10^15", usage(1'000'000'000'000'000, std::nullopt, 0.5), "en_US", u"\u2248 $0.5000"_qs,
            u"Tokens: \u2248 $0.5000"_qs},
        {"largest plausible count", usage(999'999'999'999'999, std::nullopt, std::nullopt), "en_US",
            u"999,999,999,999,999 in"_qs, u"Tokens: 999,999,999,999,999 in"_qs},
        {"NaN cost", usage(10, 20, kNaN), "en_US", u"10 in \u00b7 20 out"_qs, u"Tokens: 10 in, 20 out"_qs},
        {"infinite and negative cost alone", usage(std::nullopt, std::nullopt, -1.0), "en_US", std::nullopt, {}},
        {"only NaN", usage(std::nullopt, std::nullopt, kNaN, AIUsage::Source::estimated), "en_US", std::nullopt, {}},
    };
    for (const UsageCase &c : cases) {
        const auto texts = UsageLabel::texts(c.usage, QLocale(QString::fromLatin1(c.locale)));
        // This has to be an ASSERT: the lines below dereference both optionals, which is only
        // valid once they are known to agree. Rows that expect nothing then leave through the
        // continue.
        ASSERT_EQ(texts.has_value(), c.shown.has_value()) << c.name;
        if (!texts)
            continue;
        EXPECT_EQ(texts->shown, *c.shown) << c.name << ": " << texts->shown.toStdString();
        EXPECT_EQ(texts->spoken, c.spoken) << c.name;
        // A broken cost could also slip through as printed text, so the words Qt and C use for
        // such numbers are looked for in either case.
        EXPECT_FALSE(texts->shown.contains(u"nan", Qt::CaseInsensitive)) << c.name;
        EXPECT_FALSE(texts->shown.contains(u"inf", Qt::CaseInsensitive)) << c.name;
    }
}

TEST(UsageLabel, TheWidgetTakesNoRoomWithoutAPart)
{
    // The label is given no locale here, so the expected comma grouping rests on the default one.
    // It is set before the label exists and stays set for the rest of the process.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    UsageLabel label;
    label.setUsage(usage(1234, 567, 0.00421));
    // A widget created without a parent starts out hidden, so a false here shows that setUsage
    // itself made it visible. The later checks then see a real change from shown to hidden.
    EXPECT_FALSE(label.isHidden());
    EXPECT_EQ(label.text(), u"1,234 in \u00b7 567 out \u00b7 \u2248 $0.0042"_qs);
    EXPECT_EQ(label.accessibleName(), u"Tokens: 1,234 in, 567 out, \u2248 $0.0042"_qs);
    label.setUsage(usage(std::nullopt, std::nullopt, std::nullopt));
    EXPECT_TRUE(label.isHidden());
    // No usage at all must act like a usage without figures. The name is checked as well, so that
    // a screen reader cannot still find the tokens of the earlier usage.
    label.setUsage(std::nullopt);
    EXPECT_TRUE(label.isHidden());
    EXPECT_TRUE(label.accessibleName().isEmpty());
}

// Makes a chunk with a fixed title, which the sheet test below expects again behind the marker as
// "[p12] Slide title". The image is set on the field afterwards, because make() is not given one
// here.
ai::grounding::SourceChunk chunk(const QString &marker, const QString &text, ai::grounding::ExtractionMethod method,
    std::optional<ai::grounding::ImageDescriptor> image = std::nullopt)
{
    ai::grounding::SourceChunk c = ai::grounding::SourceChunk::make(
        marker, {}, QStringLiteral("Slide title"), text, method, ai::grounding::ExtractionQuality::Good);
    c.imageSent = image;
    return c;
}

TEST(SentInspector, ProvenanceCountsUserPerceivedCharacters)
{
    using M = ai::grounding::ExtractionMethod;
    // The expected texts group both the character count and the image's pixel sizes, as in 1,234
    // and 1,600×1,200, so the default locale must be known first.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    // "e" + combining acute, a flag of two regional indicators, a family emoji joined by ZWJ: 3 characters.
    const QString graphemes = u"e\u0301\U0001F1E9\U0001F1EA\U0001F468\u200D\U0001F469\u200D\U0001F467"_qs;
    // The first row separates ways of counting: the string has 14 UTF-16 units and 9 code points
    // but must give 3. The page image part follows from imageSent and not from the method, so the
    // Image row, which carries no descriptor, reads "text layer". The descriptor's third number
    // does not appear in the text.
    const struct
    {
        ai::grounding::SourceChunk chunk;
        QString expected;
    } cases[] = {
        {chunk(u"p1"_qs, graphemes, M::TextLayer), u"3 characters \u00b7 text layer"_qs},
        {chunk(u"p2"_qs, QString(1234, u'x'), M::TextLayer, ai::grounding::ImageDescriptor {1600, 1200, 90000}),
            u"1,234 characters \u00b7 text layer \u00b7 page image 1,600\u00d71,200"_qs},
        {chunk(u"p3"_qs, u"abc"_qs, M::Image), u"3 characters \u00b7 text layer"_qs},
        {chunk(u"p4"_qs, u"abc"_qs, M::Ocr), u"3 characters \u00b7 read on this device (OCR)"_qs},
        {chunk(u"note"_qs, {}, M::UserProvided), u"0 characters \u00b7 provided by you"_qs},
        {chunk(u"lernit"_qs, u"ab"_qs, M::Catalogue), u"2 characters \u00b7 public catalogue text"_qs},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SentInspector::provenance(c.chunk), c.expected) << c.chunk.marker.toStdString();
}

TEST(SentInspector, FooterCarriesTheEstimate)
{
    const QString rest = u" tokens estimated. Only these sources and your question were sent, with earlier turns of "
                         "this conversation that fitted."_qs;
    // From the thousands the estimate is shortened to one decimal, 12345 to 12.3k, while 850 is
    // written in full.
    EXPECT_EQ(SentInspector::footer(12345), u"\u2248 12.3k"_qs + rest);
    EXPECT_EQ(SentInspector::footer(850), u"\u2248 850"_qs + rest);
}

// Collects what the children with one object name say, so the tests can compare whole sections of
// the sheet as lists. The search goes down through all levels. An empty list means the section is
// not there.
QStringList textsOf(QWidget *root, const QString &name)
{
    QStringList texts;
    for (QObject *child : root->findChildren<QObject *>(name)) {
        // The order of the casts matters: a QLabel is also a QWidget, so the general branch has to
        // come last or labels would give their accessible name instead of their text. Children
        // that are no widgets add nothing.
        if (auto *clamped = qobject_cast<ui::ClampedText *>(child))
            texts.append(clamped->text());
        else if (auto *label = qobject_cast<QLabel *>(child))
            texts.append(label->text());
        else if (auto *widget = qobject_cast<QWidget *>(child))
            texts.append(widget->accessibleName());
    }
    return texts;
}

TEST(SentInspector, ShowsTheQuestionAsSentAndOnlyThePacksSections)
{
    ai::conversations::AIMessage question;
    question.id = QUuid::createUuid();
    // The text holds both Markdown and HTML marks, so an equal result shows that the sheet passes
    // them on unchanged.
    question.text = QStringLiteral("Explain **this** <b>slide</b>");
    QWidget presenter;

    {
        // Without a pack there is only the question, and as promptText is not set yet, its text
        // stands in. Chunks and footer must both be missing.
        auto *sheet = new SentInspector(question, std::nullopt, &presenter);
        EXPECT_EQ(textsOf(sheet, u"ai-sent-message"_qs), QStringList {question.text}) << "the text without promptText";
        EXPECT_TRUE(textsOf(sheet, u"ai-sent-chunk"_qs).isEmpty());
        EXPECT_TRUE(textsOf(sheet, u"ai-sent-footer"_qs).isEmpty());
        delete sheet;
    }

    // From here text and promptText differ, so the next sheet can only match if it prefers what
    // was sent.
    question.promptText = QStringLiteral("Explain this slide, as sent");
    ai::grounding::SourcePack pack;
    pack.id = QUuid::createUuid();
    pack.estimatedTokens = 850;
    pack.chunks = {chunk(u"p12"_qs, u"Entropy"_qs, ai::grounding::ExtractionMethod::TextLayer)};
    auto *sheet = new SentInspector(question, pack, &presenter);
    EXPECT_EQ(textsOf(sheet, u"ai-sent-message"_qs), QStringList {*question.promptText});
    EXPECT_EQ(textsOf(sheet, u"ai-sent-chunk-title"_qs), QStringList {u"[p12] Slide title"_qs});
    // Only the presence of one footer matters here; its wording is covered by the footer test
    // above.
    EXPECT_EQ(textsOf(sheet, u"ai-sent-footer"_qs).size(), 1);
    EXPECT_TRUE(textsOf(sheet, u"ai-sent-notice"_qs).isEmpty()) << "no Notes section without notices";
    delete sheet;

    // Notices must come out in the pack's order and with their asterisks, as the whole list is
    // compared.
    pack.notices = {u"Page 3 had no text layer."_qs, u"**Bold** stays literal"_qs};
    sheet = new SentInspector(question, pack, &presenter);
    EXPECT_EQ(textsOf(sheet, u"ai-sent-notice"_qs), pack.notices);
    // Read before open(), so the modality must already be set when the sheet has just been built.
    EXPECT_TRUE(sheet->windowModality() == Qt::WindowModal);
    sheet->open();
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible()) << "Escape closes the sheet";
}

} // namespace
