#pragma once

// The learner's standing with a Course and its chapters as the browsing screens show it, decided
// from what the session store holds (all empty while nobody is signed in).
// Thread: GUI thread (reads the session store).

#include "catalogue/LernitCertificate.h"
#include "catalogue/VarnelCourse.h"

#include <QUrl>

#include <optional>
#include <utility>

namespace account {
class AuthenticationStore;
}

namespace screens {

// What the status section of the Course page shows: the first rule that matches.
struct CourseStatus
{
    enum class Kind {
        Nothing,
        Certificate, // a certificate that is passed, has a positive score or a verification code
        Progress, // at least one chapter quiz passed
        QuizInvitation, // enrolled, with a next chapter quiz
    };
    Kind kind = Kind::Nothing;
    catalogue::LernitCertificate certificate; // Certificate
    qint64 passedChapters = 0; // Certificate, Progress
    qint64 totalChapters = 0; // Certificate, Progress
    std::optional<QUrl> quizURL; // Certificate (only while not passed), Progress, QuizInvitation
    qint64 quizCount = 0; // QuizInvitation: the enrolled Course's quiz addresses

    bool operator==(const CourseStatus &) const = default;
};

CourseStatus courseStatus(const std::optional<catalogue::LernitCertificate> &certificate,
    const std::optional<std::pair<int, int>> &progress, const std::optional<QUrl> &nextQuiz, bool enrolled,
    qint64 quizCount);
CourseStatus courseStatus(const account::AuthenticationStore &store, const catalogue::VarnelCourse &course);

// The one badge of a card or chapter row: a passed certificate first, then an enrolment.
enum class StandingBadge {
    None,
    Passed, // "Completed" on a Course card, "Passed" on a chapter row
    Enrolled,
};

StandingBadge standingBadge(const std::optional<catalogue::LernitCertificate> &certificate, bool enrolled);
StandingBadge courseBadge(const account::AuthenticationStore &store, qint64 courseID);
StandingBadge chapterBadge(const account::AuthenticationStore &store, qint64 lernitID);

} // namespace screens
