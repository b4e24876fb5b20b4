/*
 * Checks how enrolment replies are read from JSON text: the certificate alone, then a row carrying
 * one, then whole replies in their different shapes. The tests pin down two levels of strictness.
 * A certificate field of the wrong type is simply left unset, while a bad field in the Lernit or
 * course itself fails the row and, unless another member can be read, the reply. Most tests are
 * tables of text and expected result, with the text printed when a case fails.
 */
#include "JsonText.h"
#include "catalogue/EnrolledCoursesResponse.h"
#include "catalogue/EnrolledLernitsResponse.h"
#include "catalogue/LernitCertificate.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace catalogue;

namespace {

// Uses EXPECT because ASSERT needs a function returning void. After a failed read it returns a
// default certificate, so the caller never dereferences an empty result.
LernitCertificate certificate(const char *text)
{
    core::json::Read<LernitCertificate> read = LernitCertificate::fromJson(jsonValue(text));
    EXPECT_TRUE(read.ok()) << text;
    return read.ok() ? *read : LernitCertificate();
}

// Keeps the order of the rows, so comparing the lists checks order as well as content.
QList<qint64> lernitIds(const EnrolledLernitsResponse &response)
{
    QList<qint64> ids;
    for (const EnrolledLernit &row : response.lernits)
        ids.push_back(row.id());
    return ids;
}

} // namespace

TEST(LernitCertificate, FieldsReadOnTheirOwn)
{
    EXPECT_EQ(certificate(R"({"passed": true})"), (LernitCertificate {true, {}, {}, {}}));
    EXPECT_EQ(certificate(R"({})"), LernitCertificate {});
    // Just a JSON boolean counts as passed; 1 and "true" read as false without failing the
    // certificate.
    EXPECT_FALSE(certificate(R"({"passed": 1})").passed);
    EXPECT_FALSE(certificate(R"({"passed": "true"})").passed);

    // A score may be a whole number or text holding one with an optional sign. Fractions, empty
    // text, a leading space and arrays leave it unset, so " 85" is not trimmed to 85.
    const std::pair<const char *, std::optional<qint64>> scores[] = {
        {R"({"quiz_score": 85})", 85},
        {R"({"quiz_score": "85"})", 85},
        {R"({"quiz_score": "+7"})", 7},
        {R"({"quiz_score": "-3"})", -3},
        {R"({"quiz_score": 85.5})", {}},
        {R"({"quiz_score": "85.5"})", {}},
        {R"({"quiz_score": ""})", {}},
        {R"({"quiz_score": " 85"})", {}},
        {R"({"quiz_score": [85]})", {}},
    };
    for (const auto &[text, score] : scores)
        EXPECT_EQ(certificate(text).quizScore, score) << text;

    // An empty hash counts as none, but other text is kept exactly, spaces included. A number is
    // not turned into text.
    EXPECT_EQ(certificate(R"({"certificate_hash": ""})").hash, std::nullopt);
    EXPECT_EQ(certificate(R"({"certificate_hash": " ab12 "})").hash, QStringLiteral(" ab12 "));
    EXPECT_EQ(certificate(R"({"certificate_hash": 12})").hash, std::nullopt);
}

TEST(LernitCertificate, ObtainedDate)
{
    // QDateTime compares instants, so 10:30 at +02:00 equals this 08:30 UTC. A date needs the "T",
    // a time and a zone; without one of them, or as a bare number, it is left unset. Milliseconds
    // are kept.
    const QDateTime expected(QDate(2025, 3, 1), QTime(8, 30, 0), QTimeZone::utc());
    const std::pair<const char *, std::optional<QDateTime>> cases[] = {
        {R"({"certificate_obtained_at": "2025-03-01T08:30:00.250Z"})", expected.addMSecs(250)},
        {R"({"certificate_obtained_at": "2025-03-01T08:30:00Z"})", expected},
        {R"({"certificate_obtained_at": "2025-03-01T10:30:00+02:00"})", expected},
        {R"({"certificate_obtained_at": "2025-03-01"})", std::nullopt},
        {R"({"certificate_obtained_at": "2025-03-01 08:30:00Z"})", std::nullopt},
        {R"({"certificate_obtained_at": "2025-03-01T08:30:00"})", std::nullopt},
        {R"({"certificate_obtained_at": 1740817800})", std::nullopt},
    };
    for (const auto &[text, date] : cases)
        EXPECT_EQ(certificate(text).obtainedAt, date) << text;
}

TEST(EnrolledLernit, RowCarriesTheLernitAndItsCertificate)
{
    // The Lernit's fields and "certificate" sit side by side in one object, and both are read from
    // it.
    core::json::Read<EnrolledLernit> row = EnrolledLernit::fromJson(jsonValue(R"({"id": 3, "title": "T",
        "certificate": {"passed": true}})"));
    ASSERT_TRUE(row.ok());
    EXPECT_EQ(row->lernit.title(), QStringLiteral("T"));
    EXPECT_EQ(row->certificate, (LernitCertificate {true, {}, {}, {}}));

    // Anything but an object under "certificate" means no certificate, and the row still reads.
    for (const char *text : {R"({"id": 3, "certificate": null})", R"({"id": 3, "certificate": "yes"})",
             R"({"id": 3, "certificate": [true]})", R"({"id": 3})"}) {
        core::json::Read<EnrolledLernit> plain = EnrolledLernit::fromJson(jsonValue(text));
        ASSERT_TRUE(plain.ok()) << text;
        EXPECT_EQ(plain->certificate, std::nullopt) << text;
    }
    // An empty object does count as a certificate, one with default fields, and differs from
    // having none.
    EXPECT_EQ(EnrolledLernit::fromJson(jsonValue(R"({"id": 3, "certificate": {}})")).value().certificate,
        LernitCertificate {});
    // An id given as text fails the row; a readable certificate does not rescue it.
    EXPECT_FALSE(EnrolledLernit::fromJson(jsonValue(R"({"id": "3", "certificate": {"passed": true}})")).ok());
}

TEST(EnrolledLernitsResponse, ShapesFirstThatReadsWins)
{
    // The members are tried in the order data, lernits, courses. An empty array is a valid answer
    // and ends the search, so [] under "data" hides course 4. A member that is not an array, or
    // whose rows fail, is passed over if a later one reads. An object nested under "data" is not
    // searched, and a reply without any usable array reads as empty.
    const std::pair<const char *, QList<qint64>> cases[] = {
        {R"([{"id": 1}, {"id": 2}])", {1, 2}},
        {R"({"data": [{"id": 1}]})", {1}},
        {R"({"data": [{"id": "bad"}], "lernits": [{"id": 2}, {"id": 3}]})", {2, 3}},
        {R"({"data": [], "courses": [{"id": 4}]})", {}},
        {R"({"data": null, "lernits": "x", "courses": [{"id": 5}]})", {5}},
        {R"({"data": {"lernits": [{"id": 1}]}})", {}},
        {R"({"meta": {}})", {}},
    };
    for (const auto &[text, ids] : cases) {
        core::json::Read<EnrolledLernitsResponse> response = EnrolledLernitsResponse::fromJson(jsonValue(text));
        ASSERT_TRUE(response.ok()) << text << ": " << response.error().toString().toStdString();
        EXPECT_EQ(lernitIds(*response), ids) << text;
    }
}

TEST(EnrolledLernitsResponse, UnreadableRowsFailInsteadOfLookingEmpty)
{
    // When no array reads, the error comes from the first one that failed: in the last case
    // lernits[1].id is reported, not the bad id under "courses".
    const std::pair<const char *, const char *> cases[] = {
        {R"([{"id": 1}, {"id": "2"}])", "[1].id"},
        // The only array holds a failing row: an error, not a learner without enrolments.
        {R"({"data": [{"id": 1, "title": 2}]})", "data[0].title"},
        {R"({"lernits": [{"id": 1}, {}], "courses": [{"id": true}]})", "lernits[1].id"},
    };
    for (const auto &[text, path] : cases) {
        core::json::Read<EnrolledLernitsResponse> response = EnrolledLernitsResponse::fromJson(jsonValue(text));
        ASSERT_FALSE(response.ok()) << text;
        // The error text is the path, then ": " and the reason; section 0 is the path.
        EXPECT_EQ(response.error().toString().section(QStringLiteral(": "), 0, 0), QString::fromUtf8(path)) << text;
    }
    // A bare value is neither an array nor an object, so it fails instead of reading as empty.
    EXPECT_FALSE(EnrolledLernitsResponse::fromJson(QJsonValue(true)).ok());
}

TEST(EnrolledCoursesResponse, ReadsCourseRowsUnderAnyMember)
{
    // The member's name does not decide the row type: courses are read from "lernits" here. The
    // quiz score "40" becomes the number 40.
    core::json::Read<EnrolledCoursesResponse> response = EnrolledCoursesResponse::fromJson(jsonValue(
        R"({"lernits": [{"id": 8, "title": "Course", "linked_lernits": [{"id": 1}], "certificate": {"passed": false,
            "quiz_score": "40"}}]})"));
    ASSERT_TRUE(response.ok());
    ASSERT_EQ(response->courses.size(), 1);
    EXPECT_EQ(response->courses[0].id(), 8);
    EXPECT_EQ(response->courses[0].course.linkedLernits().size(), 1);
    EXPECT_EQ(response->courses[0].certificate, (LernitCertificate {false, 40, {}, {}}));

    core::json::Read<EnrolledCoursesResponse> failing
        = EnrolledCoursesResponse::fromJson(jsonValue(R"({"courses": [{"id": 8, "image_url": ""}]})"));
    ASSERT_FALSE(failing.ok());
    // The path is kept as separate steps, with the array index as a step of its own. An empty
    // image_url fails the row, unlike an empty certificate hash.
    EXPECT_EQ(failing.error().path, QStringList({"courses", "[0]", "image_url"}));
}

TEST(EnrolmentResponse, FeaturedRowsAreCatalogueRecords)
{
    // With Lernit as the row type, the extra "certificate" member does no harm.
    core::json::Read<EnrolmentResponse<Lernit>> lernits = EnrolmentResponse<Lernit>::fromJson(
        jsonValue(R"({"data": [{"id": 1, "certificate": {"passed": true}}, {"id": 2}]})"));
    ASSERT_TRUE(lernits.ok());
    EXPECT_EQ(lernits->rows.size(), 2);
    // The template accepts a bare array as well as one under "data".
    core::json::Read<EnrolmentResponse<VarnelCourse>> courses
        = EnrolmentResponse<VarnelCourse>::fromJson(jsonValue(R"([{"id": 3}])"));
    ASSERT_TRUE(courses.ok());
    EXPECT_EQ(courses->rows.at(0).id(), 3);
}
