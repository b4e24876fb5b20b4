// The request-level pieces of a deck summary: fixed texts checked by code point, the map output
// limit and thinking switch, reading page notes back from replies, and the reduce arithmetic.

#include "ai/summaries/SummaryRequests.h"

#include "ai/summaries/SummaryTexts.h"

#include <gtest/gtest.h>

namespace {

using namespace ai::summaries;
using ai::practice::SummaryStyle;

// Calls the request functions directly, without a runner, a server or a saved job, and compares
// what they return with exact strings and numbers. Together they form a chain: titles and source
// blocks describe the pages to the model, the token and parameter functions bound its reply,
// parseMapReply turns that reply into a map from page number to note, and noteSections, groups and
// reduceRequest turn the notes into the prompt for the summary. The wording matters beyond the
// reader, because NotesProvider in SummaryRunSupport.h recognises requests by phrases in it. The
// tests share no state and can run in any order.
TEST(SummaryRequests, FixedTextsAreExact)
{
    // An empty page text still gives a full block, with a placeholder between the fences, so the
    // page keeps its marker and the model can answer for it. Without a printed label the title
    // ends at the page number. NotesProvider reads its page numbers from the words SOURCE [pN], so
    // a change to this header also breaks the run tests.
    EXPECT_EQ(requests::sourceBlock(3, requests::pageTitle(QStringLiteral("Deck"), 3, std::nullopt), QString()),
        QStringLiteral("SOURCE [p3] \u2014 Deck, page 3\n<<<\n(no readable text on this page)\n>>>"));
    EXPECT_EQ(requests::pageTitle(QStringLiteral("Deck"), 4, QStringLiteral("iv")),
        QStringLiteral("Deck, page 4 (printed slide label: iv)"));
    EXPECT_EQ(requests::imageCaption(3), QStringLiteral("Image of page 3 [p3]:"));
    EXPECT_EQ(requests::mapInstruction(),
        QStringLiteral("For EACH source block below, write one section that starts with its marker on its own line "
                       "(for example [p12]), followed by 1\u20133 short bullet points summarising that page. If a "
                       "page has nothing to summarise (blank, title only, or unreadable), write the marker followed "
                       "by NO_CONTENT. Cover every marker, in order, and nothing else."));
    // The instruction starts with a space because reduceRequest puts it straight after the pages
    // label. NotesProvider takes a reduce request holding "Write a detailed summary" for a group
    // request, so the concise text must not contain that phrase.
    EXPECT_EQ(requests::detailedInstruction(),
        QStringLiteral(" of a slide deck. Write a detailed summary organised by topic, each section with its page "
                       "range, at most 900 words, then a short list of definitions. Cite page markers."));
    EXPECT_EQ(requests::conciseInstruction(),
        QStringLiteral(" of a slide deck. Write a concise summary of the whole deck: at most 250 words, 5\u20138 "
                       "bullet points, then a short \"Key formulas\" list if there are any. Cite page markers."));
    EXPECT_TRUE(requests::conciseInstruction().contains(QStringLiteral("5\u20138 bullet points")));
    EXPECT_EQ(requests::noContentMarker(), QStringLiteral("NO_CONTENT"));
    // The label is built from the ends of the list alone: {1, 2, 40} reads as pages 1–40 although
    // 3 to 39 are not in it.
    EXPECT_EQ(requests::pagesLabel({1, 2, 40}), QStringLiteral("pages 1\u201340"));
    EXPECT_EQ(requests::questionText(requests::pagesLabel({1, 40}), SummaryStyle::concise),
        QStringLiteral("Summarise pages 1\u201340 (concise)"));
    EXPECT_EQ(requests::attachmentLabel(40), QStringLiteral("40 pages"));
    EXPECT_EQ(requests::packScope(1, 40, QStringLiteral("Deck")),
        QStringLiteral("Pages 1\u201340 of \u201CDeck\u201D (deck summary)"));
    // A title that looks like a placeholder stays as it is.
    EXPECT_EQ(requests::packScope(2, 3, QStringLiteral("%@ %lld")),
        QStringLiteral("Pages 2\u20133 of \u201C%@ %lld\u201D (deck summary)"));
    EXPECT_EQ(texts::pagesLeftOut(2, {6, 7}),
        QStringLiteral("2 page(s) are missing from the summary: a request failed (p. 6, 7)."));
}

TEST(SummaryRequests, MapOutputFollowsThePagesWithinTheModelsMaximum)
{
    struct Case
    {
        std::optional<qint64> maximum;
        qsizetype pages;
        qint64 expected;
    };
    // 25 pages get 4000 tokens, which is 160 a page. At that rate 3 pages would come to 480 but
    // are raised to 1024, and 60 pages would come to 9600 but are held at 8192. The model's own
    // maximum is applied last, so it wins even over the lower bound: one page with a maximum of
    // 512 gets 512, not 1024.
    for (const Case &c : {Case {std::nullopt, 3, 1024}, Case {std::nullopt, 25, 4000}, Case {2000, 25, 2000},
             Case {std::nullopt, 60, 8192}, Case {512, 1, 512}}) {
        EXPECT_EQ(requests::mapOutputTokens(c.maximum, c.pages), c.expected) << c.pages;
    }
}

TEST(SummaryRequests, ThinkingGoesOffOnlyForTheEverydayModelOfAProviderWithASwitch)
{
    ai::AIConnection connection;
    connection.defaultModel = QStringLiteral("base");
    connection.everydayModel = QStringLiteral("quick");
    connection.complexModel = QStringLiteral("deep");
    // Thinking starts switched on, so a false result can only come from mapParameters, while true
    // shows that the learner's setting was passed through.
    connection.parameters.thinkingEnabled = true;
    connection.parameters.temperature = 0.3;
    ai::AIModelCapabilities capabilities;
    capabilities.maxOutputTokens = 3000;

    struct Case
    {
        QString toggle;
        QString model;
        std::optional<bool> thinking;
    };
    // Two conditions must hold together before thinking goes off. The second case has the switch
    // but asks for the complex model, the third asks for the everyday model but has no switch, and
    // both keep the value true.
    for (const Case &c : {Case {QStringLiteral("enableThinkingFlag"), QStringLiteral("quick"), false},
             Case {QStringLiteral("enableThinkingFlag"), QStringLiteral("deep"), true},
             Case {QStringLiteral("none"), QStringLiteral("quick"), true}}) {
        connection.dialect.thinkingToggle = c.toggle;
        const ai::AIParameters parameters = requests::mapParameters(connection, capabilities, c.model, 30);
        EXPECT_EQ(parameters.thinkingEnabled, c.thinking) << c.toggle.toStdString() << " " << c.model.toStdString();
        // 30 pages at 160 tokens each would be 4800, so the 3000 seen here is the model's maximum
        // from the capabilities. The temperature is passed on unchanged.
        EXPECT_EQ(parameters.maxOutputTokens, 3000);
        EXPECT_EQ(parameters.temperature, 0.3);
    }
}

TEST(SummaryRequests, MapRepliesGiveOneNotePerPageOfTheBatch)
{
    using Notes = QMap<int, QString>;
    struct Case
    {
        const char *name;
        QString reply;
        QList<int> pages;
        Notes expected;
    };
    // A marker counts only at the start of a line, after optional spaces, and its note runs to the
    // next such marker. A marker for a page outside the batch still ends the note before it, so
    // "stray" is dropped instead of being added to page 3. The 20-digit number does not fit in 64
    // bits and must be skipped without spoiling page 2. A page with no note gets no entry at all,
    // which is how a caller can tell it was left out.
    const QList<Case> cases = {
        {"colon and NO_CONTENT with a full stop", QStringLiteral("[p3]: no content here\n[p4] NO_CONTENT."), {3, 4},
            {{3, QStringLiteral("no content here")}, {4, QStringLiteral("NO_CONTENT")}}},
        {"other page ends the note before it", QStringLiteral("[p3]\n- water\n[p9] stray\n[p4]\n- roots"), {3, 4},
            {{3, QStringLiteral("- water")}, {4, QStringLiteral("- roots")}}},
        {"later note wins unless empty", QStringLiteral("[p5] first\n[p5] second\n[p5]   \n"), {5},
            {{5, QStringLiteral("second")}}},
        {"indented marker counts, mid-line does not", QStringLiteral("   [p12] indented\nsee [p13] inline"), {12, 13},
            {{12, QStringLiteral("indented\nsee [p13] inline")}}},
        {"leading zeros", QStringLiteral("[p007] seven"), {7}, {{7, QStringLiteral("seven")}}},
        {"number beyond any page", QStringLiteral("[p99999999999999999999] huge\n[p2] two"), {2},
            {{2, QStringLiteral("two")}}},
        {"lower-case no_content prefix", QStringLiteral("[p1] no_content: a title slide"), {1},
            {{1, QStringLiteral("NO_CONTENT")}}},
        {"no markers", QStringLiteral("I cannot see any slides."), {1}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(requests::parseMapReply(c.reply, c.pages), c.expected) << c.name;
}

TEST(SummaryRequests, ALargeReplyIsReadInFull)
{
    QString reply;
    // Each page adds 10,000 characters and its marker, so the reply passes two million. Page 200
    // is the last one, and its note would be missing or short if reading stopped early.
    for (int page = 1; page <= 200; ++page)
        reply += QStringLiteral("[p%1]\n").arg(page) + QString(10'000, u'x') + u'\n';
    ASSERT_GT(reply.size(), 2'000'000);
    const QMap<int, QString> notes = requests::parseMapReply(reply, {1, 100, 200});
    EXPECT_EQ(notes.keys(), (QList<int> {1, 100, 200}));
    // The exact size also shows that the line break before the end of the reply is not part of the
    // note.
    EXPECT_EQ(notes.value(200).size(), 10'000);
}

TEST(SummaryRequests, ReduceBudgetAndGroups)
{
    // An unknown context window gets the same budget as one of 32000. Windows of 8192 and 1000
    // share 2800, a lower bound that holds even where it is larger than the window itself. The run
    // tests use 8192 to get this small budget and so force a reduce in groups.
    EXPECT_EQ(requests::reduceBudget(std::nullopt), 18132);
    EXPECT_EQ(requests::reduceBudget(32000), 18132);
    EXPECT_EQ(requests::reduceBudget(8192), 2800);
    EXPECT_EQ(requests::reduceBudget(1000), 2800);

    struct Case
    {
        qsizetype entries;
        QList<qsizetype> sizes;
    };
    // The group size is a quarter of the entries, rounded down, but at least one. Seven entries
    // give 7 / 4 = 1 and so seven groups, eight give pairs, and 13 give threes with one entry left
    // over. The remainder forms a group of its own, so there can be more than four groups.
    for (const Case &c : {Case {1, {1}}, Case {7, {1, 1, 1, 1, 1, 1, 1}}, Case {8, {2, 2, 2, 2}},
             Case {9, {2, 2, 2, 2, 1}}, Case {12, {3, 3, 3, 3}}, Case {13, {3, 3, 3, 3, 1}}, Case {20, {5, 5, 5, 5}}}) {
        QStringList sections;
        for (qsizetype i = 0; i < c.entries; ++i)
            sections << QString::number(i);
        QList<qsizetype> sizes;
        QStringList joined;
        for (const QStringList &group : requests::groups(sections)) {
            sizes << group.size();
            joined << group;
        }
        EXPECT_EQ(sizes, c.sizes) << c.entries;
        // Joining the groups again must give the input back, which rules out lost, repeated or
        // reordered sections.
        EXPECT_EQ(joined, sections);
    }
}

TEST(SummaryRequests, NoteSectionsLeaveOutPagesWithoutContent)
{
    const QMap<int, QString> notes = {{2, QStringLiteral("- b")}, {3, QStringLiteral("NO_CONTENT")},
        {5, QStringLiteral("- e")}, {9, QStringLiteral("- outside")}};
    // The page list decides what is taken and in which order. Page 1 has no note and page 3 only
    // the NO_CONTENT marker, so both are skipped, and the note of page 9 is ignored because that
    // page was not asked for.
    EXPECT_EQ(requests::noteSections({1, 2, 3, 5}, notes),
        (QStringList {QStringLiteral("[p2]\n- b"), QStringLiteral("[p5]\n- e")}));
}

TEST(SummaryRequests, ReduceRequestRaisesTheOutputToTheFloorOnly)
{
    ai::AIParameters parameters;
    parameters.temperature = 0.2;
    // The larger of the two values is used: 2048 stays above a floor of 1500, while 1000 is lifted
    // to 3000.
    for (const auto &[own, floor, expected] : {std::tuple {qint64(2048), qint64(1500), qint64(2048)},
             std::tuple {qint64(1000), qint64(3000), qint64(3000)}}) {
        parameters.maxOutputTokens = own;
        const ai::AIRequest request
            = requests::reduceRequest(QStringLiteral("pages 1\u20134"), QStringLiteral("[p1]\n- a\n\n[p2]\n- b"),
                requests::instruction(SummaryStyle::detailed), QStringLiteral("m"), parameters, floor);
        EXPECT_EQ(request.parameters.maxOutputTokens, expected);
        EXPECT_EQ(request.parameters.temperature, 0.2);
        EXPECT_EQ(request.model, QStringLiteral("m"));
        EXPECT_FALSE(request.wantsNativeCitations);
        ASSERT_EQ(request.turns.size(), 1);
        // The prompt is the fixed opening, the label, the instruction and, after an empty line,
        // the notes exactly as given. NotesProvider tells a reduce from a map request by that
        // opening.
        EXPECT_EQ(ai::plainText(request.turns[0].parts),
            QStringLiteral("Below are page-by-page notes for pages 1\u20134") + requests::detailedInstruction()
                + QStringLiteral("\n\n[p1]\n- a\n\n[p2]\n- b"));
    }
}

} // namespace
