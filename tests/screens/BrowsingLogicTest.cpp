// The browsing screens' rules that need no widgets: the search rule, the settling of a typed
// search, the status line and count texts, the Course standing rule and the verification code's
// shortened form.

#include "catalogue/Lernit.h"
#include "catalogue/VarnelCourse.h"
#include "core/SearchFold.h"
#include "screens/BrowsingTexts.h"
#include "screens/CourseStanding.h"
#include "screens/ListSearch.h"
#include "screens/SearchDebouncer.h"
#include "screens/VerificationCodeLabel.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace screens;

namespace {

// Runs plain functions on small hand-built values and compares their results with literals, so no
// server or store is needed. The search tests build Lernits from an id and a few texts, run the
// filter, and reduce the result to its ids, which makes both membership and order part of the
// comparison. The debouncer test is the exception to the immediate checks: it needs a running
// event loop and takes real time. Text functions that depend on the time are given a fixed now,
// and their tests build one input up step by step, so the order of the checks matters there.
catalogue::Lernit lernit(qint64 id, const QString &title, const QString &summary = {}, std::optional<QString> who = {})
{
    catalogue::Lernit::Fields fields;
    fields.id = id;
    fields.title = title;
    fields.summary = summary;
    fields.instructorName = who;
    return catalogue::Lernit(fields);
}

// Keeps the order and any repeats of the input, so comparing two id lists also catches a result
// that was sorted or listed twice.
QList<qint64> ids(const QList<catalogue::Lernit> &lernits)
{
    QList<qint64> out;
    for (const auto &l : lernits)
        out << l.id();
    return out;
}

} // namespace

TEST(BrowsingSearch, FoldsTrimsAndKeepsStoreOrder)
{
    // The ids are deliberately out of numeric order (3, 1, 2, 4, 5): a filter that sorted by id
    // would return 1, 2, 3, 4, 5 for an empty query and fail the white space case.
    const QList<catalogue::Lernit> all {
        lernit(3, QStringLiteral("Área de polígonos")),
        lernit(1, QStringLiteral("Linear algebra"), QStringLiteral("Vectors and matrices")),
        lernit(2, QStringLiteral("Graphs"), {}, QStringLiteral("Dr. Zoë Müller")),
        lernit(4, QStringLiteral("ＦＵＬＬ width title")),
        lernit(5, QStringLiteral("<b>area</b> under curves")),
    };
    struct Case
    {
        QString typed;
        QList<qint64> expected;
    };
    const QList<Case> cases {
        {QStringLiteral("  AREA  "), {3, 5}}, // trimmed, case and accents folded, store order kept
        {QStringLiteral("área"), {3, 5}},
        {QStringLiteral("zoe muller"), {2}}, // instructor names are searched
        {QStringLiteral("MATRICES"), {1}}, // summaries too
        {QStringLiteral("full"), {4}}, // width folded
        {QStringLiteral("\n\t "), {3, 1, 2, 4, 5}}, // only white space: everything, as stored
        {QStringLiteral("<b>"), {}}, // markup was removed when the Lernit was read
        {QStringLiteral("zzz"), {}},
    };
    for (const Case &c : cases) {
        // The matching functions take a query that is already folded and trimmed. Typed text has
        // to pass through foldedQuery first: "  AREA  " becomes "area", which is then found in the
        // folded form of "Área de polígonos".
        const QString query = core::foldedQuery(c.typed);
        EXPECT_EQ(ids(matchingItems(all, query)), c.expected) << c.typed.toStdString();
        // matchingPositions gives indexes into the list, not ids. For "area" they are 0 and 4,
        // which all[p] turns into the ids 3 and 5. Both functions must agree for each query.
        QList<qint64> viaPositions;
        for (const qsizetype p : matchingPositions(all, query))
            viaPositions << all[p].id();
        EXPECT_EQ(viaPositions, c.expected) << c.typed.toStdString();
    }
}

TEST(BrowsingSearch, CoursesMatchTitleInstructorAndSummaryNotDescription)
{
    catalogue::VarnelCourse::Fields fields;
    fields.id = 9;
    fields.title = QStringLiteral("Statistik für Anfänger");
    fields.description = QStringLiteral("secret words");
    const QList<catalogue::VarnelCourse> courses {catalogue::VarnelCourse(fields)};
    // "für" folds to "fur", so a query typed without the umlaut and with spaces around it still
    // finds the course.
    EXPECT_EQ(matchingItems(courses, core::foldedQuery(QStringLiteral(" FUR  "))).size(), 1);
    EXPECT_EQ(matchingItems(courses, core::foldedQuery(QStringLiteral("ANFANGER"))).size(), 1);
    // The word stands only in the description, so an empty result shows that this field takes no
    // part in the search.
    EXPECT_TRUE(matchingItems(courses, core::foldedQuery(QStringLiteral("secret"))).isEmpty());
}

TEST(SearchDebouncerTest, SettlesOnceAfterTheLastKeyAndClearsAtOnce)
{
    SearchDebouncer search;
    QSignalSpy settled(&search, &SearchDebouncer::queryChanged);
    QElapsedTimer clock;
    clock.start();
    // Keys go in at about 0, 40, 80 and 120 ms. Each gap must stay shorter than the settling time,
    // because a longer one would let a half-typed query through and break the count of zero below.
    for (const QString &typed :
        {QStringLiteral("A"), QStringLiteral("Ar"), QStringLiteral("Áre"), QStringLiteral("Área ")}) {
        search.setText(typed);
        QTest::qWait(40);
    }
    // Only about 40 ms have passed since the last key, so neither the signal nor the query may
    // have changed yet.
    EXPECT_EQ(settled.count(), 0);
    EXPECT_TRUE(search.query().isEmpty());
    // qWaitFor keeps the event loop running, which the debouncer needs in order to fire. The 2000
    // ms are only an upper limit; the wait ends at the first signal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled.count() == 1; }, 2000));
    // Not before 160 ms after the last key (typed at about 120 ms).
    EXPECT_GE(clock.elapsed(), 120 + SearchDebouncer::settleMilliseconds - 5);
    // The query is the folded form used for matching, while trimmedText keeps case and accents for
    // showing to the learner.
    EXPECT_EQ(search.query(), QStringLiteral("area"));
    EXPECT_EQ(search.trimmedText(), QStringLiteral("Área"));

    // Only white space clears the query with no wait; the text stays as typed.
    search.setText(QStringLiteral("   "));
    // Read straight after setText with no event loop run in between, so the query must have been
    // emptied inside that call.
    EXPECT_TRUE(search.query().isEmpty());
    EXPECT_EQ(search.text(), QStringLiteral("   "));

    // Leaves a wait pending for "x" and cancels it before it can end.
    search.setText(QStringLiteral("x"));
    search.clear();
    EXPECT_TRUE(search.text().isEmpty());
    EXPECT_TRUE(search.query().isEmpty());
    // Waits 60 ms beyond the settling time. Had clear() left the wait running, it would have ended
    // by now and set the query to "x".
    QTest::qWait(SearchDebouncer::settleMilliseconds + 60);
    EXPECT_TRUE(search.query().isEmpty()); // the cancelled wait wrote nothing
}

TEST(BrowsingTextsTest, StatusLineFollowsTheFirstRuleThatApplies)
{
    const QDateTime now(QDate(2025, 3, 1), QTime(9, 0), QTimeZone::utc());
    // The same status is changed step by step and keeps its earlier values, so each new text also
    // shows which rule wins over the ones already met.
    CatalogueStatus s;
    s.loadedCount = 120;
    s.totalCount = 250;
    EXPECT_EQ(exploreStatusLine(s, now), QStringLiteral("Showing 120 of 250 available"));
    s.totalCount = 120;
    // With all 120 loaded and no refresh time known, there is nothing to say, and the result is no
    // line at all instead of an empty string.
    EXPECT_EQ(exploreStatusLine(s, now), std::nullopt);
    s.totalCount.reset();
    s.lastUpdated = now.addSecs(-300);
    EXPECT_EQ(exploreStatusLine(s, now), QStringLiteral("Last refreshed 5 minutes ago"));
    // lastUpdated is still set here, so a running refresh outranks the time of the last one.
    s.isRefreshing = true;
    EXPECT_EQ(exploreStatusLine(s, now), QStringLiteral("Refreshing…"));
    // An active search outranks the refresh that is still marked as running. The quoted words come
    // from the typed text, trimmed but not folded, and 120 is the loaded count.
    s.settledQuery = QStringLiteral("area");
    s.typedText = QStringLiteral("  Área ");
    EXPECT_EQ(exploreStatusLine(s, now), QStringLiteral("of 120 matching “Área”"));

    CatalogueStatus empty;
    empty.isLoading = true;
    EXPECT_EQ(exploreStatusLine(empty, now), QStringLiteral("Loading catalogue…"));
    empty.isLoading = false;
    EXPECT_EQ(exploreStatusLine(empty, now), QStringLiteral("Browse the Varnel catalogue"));

    // The first argument decides whether a number is shown, the second is that number. With 0 as
    // the first the title is the bare noun; with 36 and 0 it is "0 Courses", so a search that
    // finds nothing still shows its count.
    EXPECT_EQ(exploreCountTitle(0, 0), QStringLiteral("Lernits"));
    EXPECT_EQ(exploreCountTitle(640, 12), QStringLiteral("12 Lernits"));
    EXPECT_EQ(exploreCountAccessibleName(640, 12), QStringLiteral("12 Lernits shown"));
    EXPECT_EQ(exploreCountAccessibleName(0, 0), QStringLiteral("Lernits catalogue"));
    EXPECT_EQ(exploreNoResultsTitle(QStringLiteral(" Zoë ")), QStringLiteral("No Lernits match “Zoë”"));
    EXPECT_EQ(coursesCountTitle(0, 0), QStringLiteral("Courses"));
    EXPECT_EQ(coursesCountTitle(36, 0), QStringLiteral("0 Courses"));
    EXPECT_EQ(lernitCountText(1), QStringLiteral("1 Lernit"));
    EXPECT_EQ(lernitCountText(0), QStringLiteral("0 Lernits"));
    EXPECT_EQ(componentCountText(1), QStringLiteral("1 component"));
    EXPECT_EQ(componentCountText(0), QStringLiteral("0 components"));
}

TEST(BrowsingTextsTest, RelativeTimeInFullUnits)
{
    // Both moments are passed in, so the result doesn't depend on the clock of the machine. The
    // largest whole unit is used: 3600 seconds read as 1 hour, not 60 minutes, and a later moment
    // turns the phrase into "in …".
    const QDateTime now(QDate(2025, 3, 1), QTime(9, 0), QTimeZone::utc());
    EXPECT_EQ(relativeTimePhrase(now, now), QStringLiteral("now"));
    EXPECT_EQ(relativeTimePhrase(now.addSecs(-1), now), QStringLiteral("1 second ago"));
    EXPECT_EQ(relativeTimePhrase(now.addSecs(-3600), now), QStringLiteral("1 hour ago"));
    EXPECT_EQ(relativeTimePhrase(now.addSecs(-2 * 86400), now), QStringLiteral("2 days ago"));
    EXPECT_EQ(relativeTimePhrase(now.addSecs(120), now), QStringLiteral("in 2 minutes"));
}

TEST(CourseStandingTest, TheFirstMatchingRuleDecides)
{
    const QUrl next(QStringLiteral("https://varnel.example/quiz/2"));
    catalogue::LernitCertificate passed;
    passed.passed = true;
    catalogue::LernitCertificate attempted;
    attempted.quizScore = 55;
    catalogue::LernitCertificate empty; // not passed, no score, no code: counts as none
    catalogue::LernitCertificate zeroScore;
    zeroScore.quizScore = 0;
    catalogue::LernitCertificate coded;
    coded.hash = QStringLiteral("abc");

    using Kind = CourseStatus::Kind;
    // One row holds the inputs of courseStatus and the kind and quiz address expected from it. The
    // name is printed when a check fails, as the values alone wouldn't tell the rows apart.
    struct Case
    {
        const char *name;
        std::optional<catalogue::LernitCertificate> certificate;
        std::optional<std::pair<int, int>> progress;
        bool enrolled;
        Kind kind;
        std::optional<QUrl> quiz;
    };
    const QList<Case> cases {
        {"passed certificate has no quiz", passed, std::pair {5, 5}, true, Kind::Certificate, std::nullopt},
        {"attempted certificate links the next quiz", attempted, std::pair {2, 5}, true, Kind::Certificate, next},
        {"a code alone is a certificate", coded, std::nullopt, false, Kind::Certificate, next},
        {"empty record, progress decides", empty, std::pair {2, 5}, true, Kind::Progress, next},
        {"zero score counts as none", zeroScore, std::pair {0, 5}, true, Kind::QuizInvitation, next},
        {"no progress, enrolled: invitation", std::nullopt, std::nullopt, true, Kind::QuizInvitation, next},
        {"no progress, not enrolled: nothing", std::nullopt, std::pair {0, 5}, false, Kind::Nothing, std::nullopt},
    };
    for (const Case &c : cases) {
        // The same next quiz is offered in every row, so a row that expects no address shows that
        // the rule dropped it. A passed certificate does so, and so does a learner who isn't
        // enrolled and has passed 0 of 5 chapters.
        const CourseStatus status = courseStatus(c.certificate, c.progress, next, c.enrolled, 4);
        EXPECT_EQ(status.kind, c.kind) << c.name;
        EXPECT_EQ(status.quizURL, c.quiz) << c.name;
    }
    const CourseStatus invitation = courseStatus(std::nullopt, std::nullopt, next, true, 4);
    EXPECT_EQ(invitation.quizCount, 4);
    // A certificate decides the kind, but the chapter progress is still carried along for the
    // card: 3 of 5. Without progress the total is 0, as checked below.
    const CourseStatus certificate = courseStatus(attempted, std::pair {3, 5}, next, true, 4);
    EXPECT_EQ(certificate.passedChapters, 3);
    EXPECT_EQ(certificate.totalChapters, 5);
    EXPECT_EQ(courseStatus(passed, std::nullopt, std::nullopt, false, 0).totalChapters, 0);
    // Being enrolled isn't enough for an invitation when there is no next quiz and the quiz count
    // is 0.
    EXPECT_EQ(courseStatus(std::nullopt, std::nullopt, std::nullopt, true, 0).kind, Kind::Nothing);

    EXPECT_EQ(standingBadge(passed, false), StandingBadge::Passed); // passed beats not enrolled
    EXPECT_EQ(standingBadge(attempted, true), StandingBadge::Enrolled);
    EXPECT_EQ(standingBadge(std::nullopt, false), StandingBadge::None);
}

TEST(VerificationCodeTest, LongCodesAreCutInTheMiddleOverTwoLines)
{
    // The number is the most characters a line may hold. Six fit in ten and stay unchanged; twelve
    // with a limit of eight break after the eighth, and nothing is lost.
    EXPECT_EQ(VerificationCodeLabel::displayForm(QStringLiteral("abcdef"), 10), QStringLiteral("abcdef"));
    EXPECT_EQ(VerificationCodeLabel::displayForm(QStringLiteral("abcdefghijkl"), 8), QStringLiteral("abcdefgh\nijkl"));
    const QString code = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");
    // 36 characters exceed the 16 that two lines of eight can hold. The first line keeps 7 and the
    // ellipsis, the second the last 8, so the 21 in between are left out.
    const QString shown = VerificationCodeLabel::displayForm(code, 8);
    EXPECT_EQ(shown, QStringLiteral("0123456…\nstuvwxyz"));
    const QStringList lines = shown.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("0123456")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("uvwxyz")));
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    // The ellipsis is a single character and counts towards the limit, which is why only seven
    // characters of the code stand before it.
    EXPECT_LE(lines[0].size(), 8);
    EXPECT_LE(lines[1].size(), 8);
}
