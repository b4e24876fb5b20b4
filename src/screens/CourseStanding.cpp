/*
 * Turns certificates, quiz progress and enrolment into the one status or badge a screen shows. The
 * overloads that take plain values hold the rules, and those that take the store only gather its
 * answers and pass them on. Nothing is cached, so callers ask again after the store changes.
 */
#include "CourseStanding.h"

#include "account/AuthenticationStore.h"

namespace screens {

CourseStatus courseStatus(const std::optional<catalogue::LernitCertificate> &certificate,
    const std::optional<std::pair<int, int>> &progress, const std::optional<QUrl> &nextQuiz, bool enrolled,
    qint64 quizCount)
{
    CourseStatus status;
    // A record that is not passed, has no positive score and no code is no certificate at all.
    const bool meaningful = certificate
        && (certificate->passed || (certificate->quizScore && *certificate->quizScore > 0) || certificate->hash);
    if (meaningful) {
        status.kind = CourseStatus::Kind::Certificate;
        status.certificate = *certificate;
        // A certificate can exist without progress figures, and both counts are then 0.
        status.passedChapters = progress ? progress->first : 0;
        status.totalChapters = progress ? progress->second : 0;
        // A passed certificate drops the quiz link even if a next quiz is known.
        status.quizURL = certificate->passed ? std::nullopt : nextQuiz;
        return status;
    }
    // Progress of 2 out of 5 matches here. With 0 out of 5 it falls through, and an enrolled
    // learner with a next quiz gets the invitation instead.
    if (progress && progress->first >= 1) {
        status.kind = CourseStatus::Kind::Progress;
        status.passedChapters = progress->first;
        status.totalChapters = progress->second;
        status.quizURL = nextQuiz;
        return status;
    }
    if (nextQuiz && enrolled) {
        status.kind = CourseStatus::Kind::QuizInvitation;
        status.quizURL = nextQuiz;
        status.quizCount = quizCount;
    }
    return status;
}

CourseStatus courseStatus(const account::AuthenticationStore &store, const catalogue::VarnelCourse &course)
{
    return courseStatus(store.certificateForCourse(course.id()), store.courseProgress(course),
        store.nextCourseQuizURL(course.id()), store.enrolledCourseIDs().contains(course.id()),
        store.quizURLsForCourse(course.id()).size());
}

// Only a passed certificate counts here. A certificate with a score but no pass gives an enrolled
// learner the Enrolled badge, although courseStatus reports the Certificate kind for the same
// record.
StandingBadge standingBadge(const std::optional<catalogue::LernitCertificate> &certificate, bool enrolled)
{
    if (certificate && certificate->passed)
        return StandingBadge::Passed;
    return enrolled ? StandingBadge::Enrolled : StandingBadge::None;
}

StandingBadge courseBadge(const account::AuthenticationStore &store, qint64 courseID)
{
    return standingBadge(store.certificateForCourse(courseID), store.enrolledCourseIDs().contains(courseID));
}

StandingBadge chapterBadge(const account::AuthenticationStore &store, qint64 lernitID)
{
    return standingBadge(store.certificateForLernit(lernitID), store.enrolledLernitIDs().contains(lernitID));
}

} // namespace screens
