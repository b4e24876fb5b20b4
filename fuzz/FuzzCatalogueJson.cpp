// The platform JSON readers of the catalogue records on any bytes: they must return (no crash, no
// hang), and whatever reads must survive its own writer: written, serialized, parsed and read
// again it must compare equal (the caches and the downloads list rely on that).

#include "RoundTrip.h"
#include "catalogue/APIEnvelope.h"
#include "catalogue/ComponentResponse.h"
#include "catalogue/EnrolledCoursesResponse.h"
#include "catalogue/EnrolledLernitsResponse.h"
#include "catalogue/Lernit.h"
#include "catalogue/LernitCertificate.h"
#include "catalogue/LernitComponent.h"
#include "catalogue/VarnelCourse.h"
#include "core/JsonRead.h"

#include <QJsonArray>

using namespace catalogue;

namespace {

template <class Record> void checkRoundTrip(const Record &record, const char *what)
{
    // Straight from the written object, and through bytes the way a cache file stores it.
    const QJsonObject written = record.toJson();
    core::json::Read<Record> again = Record::fromJson(written);
    if (!again || !(*again == record))
        fuzz::violated(what, written);
    fuzz::checkRoundTrip(record, what, &fuzz::recordFromBytes<Record>);
}

void readAsEveryRecord(const QJsonValue &value)
{
    if (core::json::Read<Lernit> lernit = Lernit::fromJson(value)) {
        checkRoundTrip(*lernit, "Lernit");
        (void)lernit->webURL();
        (void)lernit->instructorDisplayName();
        const QHash<qint64, Lernit> details {{lernit->id(), *lernit}};
        (void)lernit->mergedDetail(details);
        (void)Lernit().merged(&*lernit);
    }
    if (core::json::Read<LernitComponent> component = LernitComponent::fromJson(value)) {
        checkRoundTrip(*component, "LernitComponent");
        (void)component->symbolName();
        (void)component->displayTitle();
        (void)component->canDownload();
        (void)component->isDocument();
    }
    if (core::json::Read<VarnelCourse> course = VarnelCourse::fromJson(value)) {
        checkRoundTrip(*course, "VarnelCourse");
        (void)course->webURL();
    }
    (void)LernitCertificate::fromJson(value);
}

void readAsEveryReply(const QJsonValue &value)
{
    if (core::json::Read<ComponentResponse> components = ComponentResponse::fromJson(value)) {
        for (const LernitComponent &component : components->components)
            checkRoundTrip(component, "LernitComponent in a reply");
    }
    if (core::json::Read<EnrolledLernitsResponse> lernits = EnrolledLernitsResponse::fromJson(value)) {
        for (const EnrolledLernit &row : lernits->lernits)
            checkRoundTrip(row.lernit, "Lernit in an enrolment row");
    }
    if (core::json::Read<EnrolledCoursesResponse> courses = EnrolledCoursesResponse::fromJson(value)) {
        for (const EnrolledCourse &row : courses->courses)
            checkRoundTrip(row.course, "VarnelCourse in an enrolment row");
    }
    (void)EnrolmentResponse<Lernit>::fromJson(value);
    (void)EnrolmentResponse<VarnelCourse>::fromJson(value);
    (void)APIEnvelope<Lernit>::fromJson(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    core::json::Read<QJsonValue> value = core::json::parse(bytes);
    if (!value)
        return 0;
    readAsEveryReply(*value);
    readAsEveryRecord(*value);
    // The elements of a top-level array, one by one, reach the record readers too.
    if (value->isArray()) {
        const QJsonArray array = value->toArray();
        for (const QJsonValue &element : array)
            readAsEveryRecord(element);
    }
    return 0;
}
