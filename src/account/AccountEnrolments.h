#pragma once

// AccountEnrolments: what the platform says the signed-in learner is enrolled in (Lernit and Course
// ids, the enrolment records in reply order, the certificates) and the queries the screens ask of
// it: certificates, course progress, quiz links and the enrolled Lernits for the lists.
//
// Thread: a plain value, any thread. The session store holds one and publishes it whole; tests of
// the screens build one from enrolment rows and hand it to the store.

#include "catalogue/EnrolledCourse.h"
#include "catalogue/EnrolledLernit.h"
#include "catalogue/Lernit.h"
#include "catalogue/LernitCertificate.h"
#include "catalogue/VarnelCourse.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUrl>

#include <optional>
#include <utility>

namespace account {

class AccountEnrolments
{
public:
    // The ids of the "mycourses" reply.
    void applyEnrolledIDs(QSet<qint64> ids);
    // The Lernit enrolments: records in order, certificates (a later row wins for a repeated id)
    // and, when the list is not empty, the id set in place of the "mycourses" one.
    void applyLernitEnrolments(const QList<catalogue::EnrolledLernit> &rows);
    // The Course enrolments: records in order, their ids and certificates (a later row wins).
    void applyCourseEnrolments(const QList<catalogue::EnrolledCourse> &rows);

    const QSet<qint64> &enrolledLernitIDs() const { return m_enrolledLernitIDs; }
    const QSet<qint64> &enrolledCourseIDs() const { return m_enrolledCourseIDs; }
    const QList<catalogue::Lernit> &enrolledLernits() const { return m_enrolledLernits; }
    const QList<catalogue::VarnelCourse> &enrolledCourses() const { return m_enrolledCourses; }
    const QHash<qint64, catalogue::LernitCertificate> &certificates() const { return m_certificates; }
    const QHash<qint64, catalogue::LernitCertificate> &courseCertificates() const { return m_courseCertificates; }
    bool isEmpty() const { return *this == AccountEnrolments(); }

    // The account's own enrolment records first, then the catalogue Lernits whose id is enrolled,
    // each id once (the first occurrence stays).
    QList<catalogue::Lernit> enrolledLernitsWithCatalogue(const QList<catalogue::Lernit> &catalogue) const;
    std::optional<catalogue::LernitCertificate> certificateForLernit(qint64 lernitID) const;
    std::optional<catalogue::LernitCertificate> certificateForCourse(qint64 courseID) const;
    // (passed, total) of a course, or none when the total is 0.
    std::optional<std::pair<int, int>> courseProgress(const catalogue::VarnelCourse &course) const;
    // The first quiz link of the first enrolled record of the Lernit; catalogue Lernits are not asked.
    std::optional<QUrl> quizURLForLernit(qint64 lernitID) const;
    QList<QUrl> quizURLsForCourse(qint64 courseID) const;
    // The first quiz link of the course that is not the quiz of an enrolled Lernit already passed.
    std::optional<QUrl> nextCourseQuizURL(qint64 courseID) const;

    bool operator==(const AccountEnrolments &) const = default;

private:
    QSet<qint64> m_enrolledLernitIDs;
    QSet<qint64> m_enrolledCourseIDs;
    QList<catalogue::Lernit> m_enrolledLernits;
    QList<catalogue::VarnelCourse> m_enrolledCourses;
    QHash<qint64, catalogue::LernitCertificate> m_certificates;
    QHash<qint64, catalogue::LernitCertificate> m_courseCertificates;
};

} // namespace account
