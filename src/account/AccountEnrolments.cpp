/*
 * Holds the enrolment state of one account and answers queries from it by lookup or by scanning
 * the stored rows. The three apply calls fill it, and each replaces the fields it owns in full.
 * The set of enrolled Lernit ids is written by two of them, so the later call wins unless it
 * brings an empty row list. Passed state is read from the Lernit certificates, which course
 * progress and the choice of the next quiz both look up by Lernit id.
 */
#include "AccountEnrolments.h"

#include <algorithm>
#include <limits>

namespace account {

void AccountEnrolments::applyEnrolledIDs(QSet<qint64> ids)
{
    m_enrolledLernitIDs = std::move(ids);
}

void AccountEnrolments::applyLernitEnrolments(const QList<catalogue::EnrolledLernit> &rows)
{
    m_enrolledLernits.clear();
    m_certificates.clear();
    QSet<qint64> ids;
    for (const catalogue::EnrolledLernit &row : rows) {
        m_enrolledLernits.append(row.lernit);
        if (row.certificate)
            m_certificates.insert(row.id(), *row.certificate);
        ids.insert(row.id());
    }
    // An empty list says nothing about the ids; the "mycourses" set stays.
    if (!rows.isEmpty())
        m_enrolledLernitIDs = std::move(ids);
}

// Unlike the Lernit rows, an empty list here does clear the ids, because no other call supplies
// Course ids that would have to survive.
void AccountEnrolments::applyCourseEnrolments(const QList<catalogue::EnrolledCourse> &rows)
{
    m_enrolledCourses.clear();
    m_enrolledCourseIDs.clear();
    m_courseCertificates.clear();
    for (const catalogue::EnrolledCourse &row : rows) {
        m_enrolledCourses.append(row.course);
        m_enrolledCourseIDs.insert(row.id());
        if (row.certificate)
            m_courseCertificates.insert(row.id(), *row.certificate);
    }
}

// With enrolled records 7 and 3, the id set {3, 5, 7} and a catalogue of 3, 5 and 9, the result is
// 7, 3, 5: 3 is already taken and 9 is not enrolled.
QList<catalogue::Lernit> AccountEnrolments::enrolledLernitsWithCatalogue(
    const QList<catalogue::Lernit> &catalogue) const
{
    QList<catalogue::Lernit> combined;
    QSet<qint64> seen;
    const auto take = [&](const catalogue::Lernit &lernit) {
        if (seen.contains(lernit.id()))
            return;
        seen.insert(lernit.id());
        combined.append(lernit);
    };
    for (const catalogue::Lernit &lernit : m_enrolledLernits)
        take(lernit);
    for (const catalogue::Lernit &lernit : catalogue) {
        if (m_enrolledLernitIDs.contains(lernit.id()))
            take(lernit);
    }
    return combined;
}

std::optional<catalogue::LernitCertificate> AccountEnrolments::certificateForLernit(qint64 lernitID) const
{
    const auto found = m_certificates.constFind(lernitID);
    if (found == m_certificates.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<catalogue::LernitCertificate> AccountEnrolments::certificateForCourse(qint64 courseID) const
{
    const auto found = m_courseCertificates.constFind(courseID);
    if (found == m_courseCertificates.constEnd())
        return std::nullopt;
    return *found;
}

// The total is the larger of the linked Lernit count and the chapter count. Three linked Lernits,
// two of them passed, give (2, 5) with five chapters and (2, 3) with two chapters or no count.
std::optional<std::pair<int, int>> AccountEnrolments::courseProgress(const catalogue::VarnelCourse &course) const
{
    qint64 passed = 0;
    for (const catalogue::LinkedLernit &linked : course.linkedLernits()) {
        const auto certificate = certificateForLernit(linked.id);
        if (certificate && certificate->passed)
            ++passed;
    }
    std::optional<qint64> chapters = course.chapterCount();
    // The account's own record of the course may carry a chapter count that the given one lacks,
    // so it takes precedence; without one, the count of the given course stays.
    const auto enrolled = std::find_if(m_enrolledCourses.cbegin(), m_enrolledCourses.cend(),
        [&](const catalogue::VarnelCourse &candidate) { return candidate.id() == course.id(); });
    if (enrolled != m_enrolledCourses.cend() && enrolled->chapterCount())
        chapters = enrolled->chapterCount();
    qint64 total = course.linkedLernits().size();
    if (chapters && *chapters > total)
        total = *chapters;
    total = std::max(total, passed);
    if (total == 0)
        return std::nullopt;
    // A platform's chapter count beyond int is nonsense; cap it rather than wrap.
    constexpr qint64 largest = std::numeric_limits<int>::max();
    return std::pair<int, int>(int(std::min(passed, largest)), int(std::min(total, largest)));
}

std::optional<QUrl> AccountEnrolments::quizURLForLernit(qint64 lernitID) const
{
    for (const catalogue::Lernit &lernit : m_enrolledLernits) {
        if (lernit.id() != lernitID)
            continue;
        if (lernit.quizURLs().isEmpty())
            return std::nullopt;
        return lernit.quizURLs().constFirst();
    }
    return std::nullopt;
}

QList<QUrl> AccountEnrolments::quizURLsForCourse(qint64 courseID) const
{
    for (const catalogue::VarnelCourse &enrolled : m_enrolledCourses) {
        if (enrolled.id() == courseID)
            return enrolled.quizURLs();
    }
    return {};
}

// Quizzes are matched by link, not by Lernit id. If the course lists A, B and C and a passed
// enrolled Lernit has A, the answer is B. None is returned when all are passed and also when the
// course is not among the enrolled ones.
std::optional<QUrl> AccountEnrolments::nextCourseQuizURL(qint64 courseID) const
{
    QSet<QUrl> passedQuizzes;
    for (const catalogue::Lernit &lernit : m_enrolledLernits) {
        const auto certificate = certificateForLernit(lernit.id());
        if (!certificate || !certificate->passed)
            continue;
        for (const QUrl &quiz : lernit.quizURLs())
            passedQuizzes.insert(quiz);
    }
    for (const QUrl &quiz : quizURLsForCourse(courseID)) {
        if (!passedQuizzes.contains(quiz))
            return quiz;
    }
    return std::nullopt;
}

} // namespace account
