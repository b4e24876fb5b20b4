// The number-bearing texts of the Home page and its cards: resume lines, percentages, progress
// texts, chapter badges, "View all" and the catalogue summary.

#include "screens/HomeTexts.h"

#include <gtest/gtest.h>

using learning::ComponentLearningPosition;
using learning::LearningPositionKind;
using namespace screens;

namespace {

// Checks the Home page's text functions on values built by hand, without stores, widgets or an
// event loop. Three small builders make learning positions with only the fields a case needs and
// leave the rest at their defaults; the resume and progress functions then turn them into text.
// The remaining functions take plain numbers and strings, and their cases sit at the edges where
// the wording changes: zero, one and many.
ComponentLearningPosition document(std::optional<qint64> page, std::optional<qint64> count)
{
    ComponentLearningPosition position;
    position.kind = LearningPositionKind::Document;
    position.documentPage = page;
    position.documentPageCount = count;
    return position;
}

ComponentLearningPosition video(std::optional<double> seconds)
{
    ComponentLearningPosition position;
    position.kind = LearningPositionKind::Video;
    position.videoResumeSeconds = seconds;
    return position;
}

// An unset `manual` leaves the decision to `derived`; a set one decides by itself, whether true or
// false.
ComponentLearningPosition completion(std::optional<bool> manual, bool derived)
{
    ComponentLearningPosition position;
    position.manualCompletion = manual;
    position.derivedCompletion = derived;
    return position;
}

} // namespace

// A place is named only when it lies past the start: page 2 or later, or more than one second into
// a video. Page 1, 1.0 seconds and missing values give the general line.
TEST(HomeTexts, ResumeLineFollowsTheKindAndTheValues)
{
    const QString pickUp = QStringLiteral("Pick up where you left off");
    struct Case
    {
        ComponentLearningPosition position;
        QString expected;
    };
    // The next three positions carry a value that belongs to another kind. The kind decides which
    // field is read, so the 3725 seconds, page 5 and 300 seconds must not show up in the text.
    ComponentLearningPosition other = video(3725);
    other.kind = LearningPositionKind::Other;
    ComponentLearningPosition videoWithPages = video(0.5);
    videoWithPages.documentPage = 5;
    ComponentLearningPosition documentWithTime = document(1, 9);
    documentWithTime.videoResumeSeconds = 300;
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, "1:02:05". 75.4 seconds lose their
    // fraction and, being under an hour, also the hour part: "1:15".
    const Case cases[] = {
        {document(3, 12), QStringLiteral("Resume on page 3 of 12")},
        {document(3, std::nullopt), QStringLiteral("Resume on page 3")},
        {document(2, 2), QStringLiteral("Resume on page 2 of 2")},
        {document(1, 12), pickUp},
        {document(std::nullopt, 12), pickUp},
        {video(3725), QStringLiteral("Resume at 1:02:05")},
        {video(75.4), QStringLiteral("Resume at 1:15")},
        {video(1.0), pickUp},
        {video(0.8), pickUp},
        {video(std::nullopt), pickUp},
        {other, pickUp},
        {videoWithPages, pickUp},
        {documentWithTime, pickUp},
    };
    for (const Case &c : cases)
        EXPECT_EQ(homeResumeText(c.position), c.expected) << c.expected.toStdString();
}

// Rounding would turn 0.4567 into 46 and 0.999 into 100. Cutting off keeps 100 for progress that
// is really complete.
TEST(HomeTexts, PercentTruncatesTowardZero)
{
    EXPECT_EQ(homeProgressPercent(0.4567), 45);
    EXPECT_EQ(homeProgressPercent(0.999), 99);
    EXPECT_EQ(homeProgressPercent(1.0), 100);
    EXPECT_EQ(homeProgressPercent(0.0), 0);
    EXPECT_EQ(homeProgressAccessibleValue(0.4567), QStringLiteral("45 percent"));
}

// No positions give no text at all, while positions with none complete give "In progress" in place
// of "0/2".
TEST(HomeTexts, ProgressTextCountsCompletePositions)
{
    EXPECT_FALSE(homeProgressText({}).has_value());
    EXPECT_EQ(homeProgressText(
                  {completion(std::nullopt, false), completion(std::nullopt, true), completion(std::nullopt, false)}),
        QStringLiteral("1/3"));
    EXPECT_EQ(homeProgressText({completion(std::nullopt, false), completion(std::nullopt, false)}),
        QStringLiteral("In progress"));
    // A manual "not complete" wins over the derived completion.
    EXPECT_EQ(homeProgressText({completion(false, true)}), QStringLiteral("In progress"));
    // The first counts by its manual mark and the second by the derived one. The third and fifth
    // are marked not complete by hand and the fourth has neither, so two of five remain.
    EXPECT_EQ(homeProgressText({completion(true, false), completion(std::nullopt, true), completion(false, false),
                  completion(std::nullopt, false), completion(false, true)}),
        QStringLiteral("2/5"));
}

// Only exactly 1 takes the singular; 0 reads "CHAPTERS".
TEST(HomeTexts, BadgesCountsAndSummary)
{
    EXPECT_EQ(homeCourseBadgeText(5), QStringLiteral("COURSE · 5 CHAPTERS"));
    EXPECT_EQ(homeCourseBadgeText(1), QStringLiteral("COURSE · 1 CHAPTER"));
    EXPECT_EQ(homeCourseBadgeText(0), QStringLiteral("COURSE · 0 CHAPTERS"));
    EXPECT_EQ(homeCourseAccessibleName(QStringLiteral("Optics"), 5), QStringLiteral("Course: Optics. 5 chapters"));
    EXPECT_EQ(homeViewAllText(7), QStringLiteral("View all (7)"));
    EXPECT_EQ(homeCatalogueSummary(640, 12),
        QStringLiteral("640 Lernits and 12 Courses are available to browse without signing in."));
    // Without Courses the sentence leaves them out. Without Lernits, as in the next case, it reads
    // as still loading even though 12 Courses are there.
    EXPECT_EQ(homeCatalogueSummary(640, 0), QStringLiteral("640 Lernits are available to browse without signing in."));
    EXPECT_EQ(homeCatalogueSummary(0, 12), QStringLiteral("Loading the public catalogue…"));
}
