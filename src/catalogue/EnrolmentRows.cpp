#include "EnrolledCourse.h"
#include "EnrolledLernit.h"

namespace catalogue {

namespace {

std::optional<LernitCertificate> certificateOf(const QJsonValue &row)
{
    core::json::Read<LernitCertificate> certificate = LernitCertificate::fromJson(row.toObject().value(u"certificate"));
    if (!certificate)
        return std::nullopt;
    return std::move(certificate).value();
}

} // namespace

core::json::Read<EnrolledLernit> EnrolledLernit::fromJson(const QJsonValue &row)
{
    core::json::Read<Lernit> lernit = Lernit::fromJson(row);
    if (!lernit)
        return lernit.failure();
    return EnrolledLernit {std::move(lernit).value(), certificateOf(row)};
}

core::json::Read<EnrolledCourse> EnrolledCourse::fromJson(const QJsonValue &row)
{
    core::json::Read<VarnelCourse> course = VarnelCourse::fromJson(row);
    if (!course)
        return course.failure();
    return EnrolledCourse {std::move(course).value(), certificateOf(row)};
}

} // namespace catalogue
