/*
 * Builds an enrolment row by reading the same JSON object twice: first as the Lernit or course,
 * whose error ends the read, then for its certificate, whose error is dropped.
 */
#include "EnrolledCourse.h"
#include "EnrolledLernit.h"

namespace catalogue {

namespace {

std::optional<LernitCertificate> certificateOf(const QJsonValue &row)
{
    // A missing member gives an undefined value, which is left to the certificate's reader.
    core::json::Read<LernitCertificate> certificate = LernitCertificate::fromJson(row.toObject().value(u"certificate"));
    if (!certificate)
        return std::nullopt;
    return std::move(certificate).value();
}

} // namespace

core::json::Read<EnrolledLernit> EnrolledLernit::fromJson(const QJsonValue &row)
{
    CORE_TRY_ASSIGN(Lernit lernit, Lernit::fromJson(row));
    return EnrolledLernit {std::move(lernit), certificateOf(row)};
}

core::json::Read<EnrolledCourse> EnrolledCourse::fromJson(const QJsonValue &row)
{
    CORE_TRY_ASSIGN(VarnelCourse course, VarnelCourse::fromJson(row));
    return EnrolledCourse {std::move(course), certificateOf(row)};
}

} // namespace catalogue
