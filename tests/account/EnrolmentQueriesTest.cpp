// The enrolment data and its queries (certificates, course progress, quiz links, the enrolled list
// for the screens), and the rule that decides which addresses may carry the bearer token.

#include "account/AccountEnrolments.h"
#include "account/BearerTokenRule.h"

#include <gtest/gtest.h>

using namespace account;
using catalogue::EnrolledCourse;
using catalogue::EnrolledLernit;
using catalogue::Lernit;
using catalogue::LernitCertificate;
using catalogue::VarnelCourse;

namespace {

QUrl url(const char *text)
{
    return QUrl(QString::fromUtf8(text));
}

// An empty title is replaced by one made from the id, so lernit(7) is titled "Lernit 7". Tests
// that must tell two records with the same id apart pass their own titles.
Lernit lernit(qint64 id, QList<QUrl> quizzes = {}, QString title = {})
{
    Lernit::Fields fields;
    fields.id = id;
    fields.title = title.isEmpty() ? QStringLiteral("Lernit %1").arg(id) : title;
    fields.quizURLs = std::move(quizzes);
    return Lernit(std::move(fields));
}

// `chapters` is the stated chapter count and is independent of `linked`: CourseProgress links five
// ids but states 8. When it is left out, the course states no count at all.
VarnelCourse course(
    qint64 id, QList<qint64> linked, std::optional<qint64> chapters = std::nullopt, QList<QUrl> quizzes = {})
{
    VarnelCourse::Fields fields;
    fields.id = id;
    fields.title = QStringLiteral("Course %1").arg(id);
    for (const qint64 lernitID : linked) {
        catalogue::LinkedLernit chapter;
        chapter.id = lernitID;
        fields.linkedLernits.append(chapter);
    }
    fields.chapterCount = chapters;
    fields.quizURLs = std::move(quizzes);
    return VarnelCourse(std::move(fields));
}

LernitCertificate certificate(bool passed)
{
    LernitCertificate value;
    value.passed = passed;
    return value;
}

EnrolledLernit row(Lernit value, std::optional<LernitCertificate> cert = std::nullopt)
{
    return EnrolledLernit {std::move(value), std::move(cert)};
}

} // namespace

TEST(AccountEnrolments, EmptyLernitListKeepsTheIdsOfMyCourses)
{
    AccountEnrolments data;
    data.applyLernitEnrolments({row(lernit(1), certificate(true))});
    data.applyEnrolledIDs({4, 5});
    // The empty list clears the records and certificates but not the ids: {4, 5} had replaced the
    // {1} of the first call and stays. A list with rows does replace them, which is why the set is
    // {9} at the end.
    data.applyLernitEnrolments({});
    EXPECT_TRUE(data.enrolledLernits().isEmpty());
    EXPECT_TRUE(data.certificates().isEmpty());
    EXPECT_EQ(data.enrolledLernitIDs(), (QSet<qint64> {4, 5}));

    data.applyLernitEnrolments({row(lernit(9))});
    EXPECT_EQ(data.enrolledLernitIDs(), (QSet<qint64> {9}));
}

TEST(AccountEnrolments, RepeatedLernitKeepsBothRecordsTheLaterCertificateAndTheFirstInTheList)
{
    AccountEnrolments data;
    data.applyLernitEnrolments({row(lernit(2, {}, QStringLiteral("first")), certificate(false)),
        row(lernit(2, {}, QStringLiteral("second")), certificate(true))});
    EXPECT_EQ(data.enrolledLernits().size(), 2);
    ASSERT_TRUE(data.certificateForLernit(2).has_value());
    EXPECT_TRUE(data.certificateForLernit(2)->passed);
    // With an empty catalogue the list is built from the account's records alone. Id 2 appears
    // once, taken from the row that came first, although its certificate comes from the row that
    // came last.
    const QList<Lernit> listed = data.enrolledLernitsWithCatalogue({});
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.constFirst().title(), QStringLiteral("first"));
}

TEST(AccountEnrolments, CatalogueFillsInEnrolledIdsAfterTheAccountsOwnRecords)
{
    AccountEnrolments data;
    data.applyEnrolledIDs({1, 3});
    data.applyLernitEnrolments({row(lernit(3))}); // replaces the set with {3}
    data.applyEnrolledIDs({1, 3});
    // The expected order shows the precedence. 3 leads because the account holds its own record of
    // it; 1 is known only as an id, so its record comes from the catalogue. 7 is not enrolled and
    // is left out, and the catalogue's copy of 3 adds no second entry.
    const QList<Lernit> listed = data.enrolledLernitsWithCatalogue({lernit(7), lernit(1), lernit(3)});
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed.at(0).id(), 3);
    EXPECT_EQ(listed.at(1).id(), 1);
}

TEST(AccountEnrolments, CourseEnrolmentsReplaceRecordsIdsAndCertificates)
{
    AccountEnrolments data;
    // Course 10 comes twice: the ids collapse to {10, 11}, and the later certificate, the passed
    // one, is kept. Course 11 is enrolled without a certificate.
    data.applyCourseEnrolments({EnrolledCourse {course(10, {}), certificate(false)},
        EnrolledCourse {course(10, {}), certificate(true)}, EnrolledCourse {course(11, {}), std::nullopt}});
    EXPECT_EQ(data.enrolledCourseIDs(), (QSet<qint64> {10, 11}));
    ASSERT_TRUE(data.certificateForCourse(10).has_value());
    EXPECT_TRUE(data.certificateForCourse(10)->passed);
    EXPECT_FALSE(data.certificateForCourse(11).has_value());

    // Unlike an empty lernit list, an empty course list clears the ids too.
    data.applyCourseEnrolments({});
    EXPECT_TRUE(data.enrolledCourses().isEmpty());
    EXPECT_TRUE(data.enrolledCourseIDs().isEmpty());
    EXPECT_TRUE(data.courseCertificates().isEmpty());
}

TEST(AccountEnrolments, CourseProgress)
{
    AccountEnrolments data;
    data.applyLernitEnrolments({row(lernit(1), certificate(true)), row(lernit(2), certificate(true)),
        row(lernit(3), certificate(false)), row(lernit(99), certificate(true))});
    // Of the five linked chapters, 1 and 2 are passed, 3 has a certificate that is not passed, and
    // 4 and 5 have no record. The stated count of 8 is the total rather than the five links, so
    // progress is 2 of 8.
    const VarnelCourse own = course(50, {1, 2, 3, 4, 5}, 8);

    EXPECT_EQ(data.courseProgress(own), std::make_pair(2, 8)); // 99 is not a chapter of this course
    // The enrolled record of course 50 states 6 chapters, and that count wins over the 8 of the
    // course passed in. Its own list of links is empty, yet the passed count stays 2, so the
    // chapters are still taken from the argument.
    data.applyCourseEnrolments({EnrolledCourse {course(50, {}, 6), std::nullopt}});
    EXPECT_EQ(data.courseProgress(own), std::make_pair(2, 6));
    // With neither linked chapters nor a stated count there is no total, and the result is nullopt
    // rather than 0 of 0.
    EXPECT_EQ(data.courseProgress(course(51, {})), std::nullopt);
    // Passed never exceeds the total, even when the stated chapter count is smaller.
    EXPECT_EQ(data.courseProgress(course(52, {1, 2}, 1)), std::make_pair(2, 2));
    // A count beyond int does not wrap.
    EXPECT_EQ(data.courseProgress(course(53, {}, qint64(1) << 40)), std::make_pair(0, std::numeric_limits<int>::max()));
}

TEST(AccountEnrolments, QuizLinks)
{
    AccountEnrolments data;
    const QUrl passedQuiz = url("https://varnel.example/quiz/1");
    const QUrl openQuiz = url("https://varnel.example/quiz/2");
    // A quiz counts as done through the lernit that carries its address: lernit 1 is passed, which
    // settles quiz 1, while lernit 2 has no certificate and leaves quiz 2 open. The courses
    // themselves hold no certificates.
    data.applyLernitEnrolments({row(lernit(1, {passedQuiz}), certificate(true)), row(lernit(2, {openQuiz}))});
    data.applyCourseEnrolments({EnrolledCourse {course(20, {}, std::nullopt, {passedQuiz}), std::nullopt},
        EnrolledCourse {course(21, {}, std::nullopt, {passedQuiz, openQuiz}), std::nullopt}});

    EXPECT_EQ(data.quizURLForLernit(2), openQuiz);
    EXPECT_EQ(data.quizURLForLernit(3), std::nullopt);
    EXPECT_EQ(data.quizURLsForCourse(21), (QList<QUrl> {passedQuiz, openQuiz}));
    EXPECT_TRUE(data.quizURLsForCourse(22).isEmpty());
    // Course 20 offers only quiz 1, so nothing is left to take. Course 21 lists quiz 1 first, but
    // it is skipped and quiz 2 is returned. Course 22 is not enrolled and gives nullopt, the same
    // answer as a finished course.
    EXPECT_EQ(data.nextCourseQuizURL(20), std::nullopt);
    EXPECT_EQ(data.nextCourseQuizURL(21), openQuiz);
    EXPECT_EQ(data.nextCourseQuizURL(22), std::nullopt);
}

// The token goes out only if every condition holds: the scheme is https, the host is the domain or
// ends in a dot and the domain (so evilvarnel.example fails), the port equals the platform's, and
// no query name marks a signed address. Host and query names match in any letter case, and a
// signed name counts even with an empty value, as in `Token=`.
TEST(BearerTokenRule, PlatformOriginOnlyOverHttpsAndNeverSignedStorageAddresses)
{
    const QString domain = QStringLiteral("varnel.example");
    const struct
    {
        const char *address;
        // Port of the platform's origin. An address without a port is compared as 443, so it fails
        // against 8443 even on the right host.
        int platformPort;
        bool sent;
    } cases[] = {
        {"https://varnel.example/api/v1/me", 443, true},
        {"https://VARNEL.Example/x", 443, true},
        {"https://cdn.varnel.example/files/a.pdf", 443, true},
        {"https://a.b.varnel.example:8443/x?page=2&tokens=1", 8443, true},
        {"https://evilvarnel.example/x", 443, false},
        {"https://varnel.example.evil.test/x", 443, false},
        {"https://other.example/x", 443, false},
        {"http://varnel.example/x", 443, false},
        {"http://varnel.example:443/x", 443, false},
        {"file:///tmp/varnel.example", 443, false},
        {"https:///path-only", 443, false},
        {"https://cdn.varnel.example/a.pdf?X-Amz-Signature=abc", 443, false},
        {"https://cdn.varnel.example/a.pdf?Signature=abc", 443, false},
        {"https://cdn.varnel.example/a.pdf?a=1&SIG=abc", 443, false},
        {"https://cdn.varnel.example/a.pdf?Token=", 443, false},
        {"https://cdn.varnel.example/a.pdf?awsaccesskeyid=k", 443, false},
        {"https://cdn.varnel.example/a.pdf?x-amz-credential=k", 443, false},
        {"https://cdn.varnel.example/a.pdf?X-Amz-Security-Token=k", 443, false},
        // The origin's port: written or not, 443 is the default on both sides.
        {"https://varnel.example:443/x", 443, true},
        {"https://varnel.example:8443/x", 8443, true},
        {"https://varnel.example:8443/x", 443, false},
        {"https://varnel.example:444/x", 443, false},
        {"https://varnel.example/x", 8443, false},
        {"https://varnel.example:443/x", 8443, false},
        {"https://cdn.varnel.example:9443/a.pdf", 8443, false},
        {"https://cdn.varnel.example:8443/a.pdf", 8443, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shouldSendBearerToken(url(c.address), domain, c.platformPort), c.sent)
            << c.address << " (platform port " << c.platformPort << ")";
    EXPECT_FALSE(shouldSendBearerToken(url("https://varnel.example/x"), u"", 443));
}

TEST(BearerTokenRule, SignedQueryNamesAreComparedWhole)
{
    EXPECT_TRUE(hasSignedQueryItem(url("https://s.example/a?x=1&token=2")));
    // `tokens` and `signatures` merely begin with signed names and do not count. In the last case
    // below `token` is a value, not a name, so it does not count either.
    EXPECT_FALSE(hasSignedQueryItem(url("https://s.example/a?tokens=2&signatures=1")));
    EXPECT_FALSE(hasSignedQueryItem(url("https://s.example/a")));
    EXPECT_FALSE(hasSignedQueryItem(url("https://s.example/a?x=token")));
}
