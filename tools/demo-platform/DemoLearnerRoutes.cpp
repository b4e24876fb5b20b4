/*
 * Answers the learner API with JSON built from the shared, read-only catalogue. Each route is
 * wrapped by guarded, which takes the bearer token from the request, has it checked and calls the
 * route's handler with the subject of an active token. Enrolments are not stored anywhere: they
 * follow from two constants and the first ids of the catalogue. The lists put their rows together
 * from catalogue records and add certificates by position.
 */
#include "DemoLearnerRoutes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <string>

namespace demo {

namespace learner_detail {

constexpr const char *learnerJsonType = "application/json; charset=utf-8";

// The demo learner is enrolled in the first six Lernits (the first two passed, the third failed)
// and the first two courses (the first one certified).
constexpr int enrolledLernitCount = 6;
constexpr int enrolledCourseCount = 2;

void sendLearnerJson(httplib::Response &response, const QJsonObject &body)
{
    const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
    response.set_content(bytes.constData(), size_t(bytes.size()), learnerJsonType);
}

// Returns nothing, so a handler can write "return refuse(...)" and end with the answer complete.
void refuse(httplib::Response &response, int status, const char *message)
{
    response.status = status;
    sendLearnerJson(response, QJsonObject {{QStringLiteral("message"), QString::fromUtf8(message)}});
}

// Gives an empty text when the header is missing, has another scheme or holds only spaces after
// it; the caller treats all of these as no token.
QString bearerToken(const httplib::Request &request)
{
    const QString header = QString::fromStdString(request.get_header_value("Authorization"));
    // The scheme name is compared without regard to case, as HTTP demands. The prefix is 7
    // characters long, hence mid(7) below.
    if (!header.startsWith(QLatin1String("Bearer "), Qt::CaseInsensitive))
        return {};
    return header.mid(7).trimmed();
}

// The upper end is exclusive: with six enrolments the range runs from the first id to the first id
// + 5.
bool isEnrolledLernit(qint64 id)
{
    return id >= DemoCatalogue::firstLernitID() && id < DemoCatalogue::firstLernitID() + enrolledLernitCount;
}

// Everything is derived from the id, so repeated requests agree. A pass scores 80 to 99 and a fail
// 40: id 30 passes with 80 + 10 = 90. The day is 1 + 30 % 28 = 3, padded to 03; it never exceeds
// 28, so the date is valid.
QJsonObject certificate(qint64 id, bool passed)
{
    return QJsonObject {
        {QStringLiteral("passed"), passed},
        {QStringLiteral("quiz_score"), passed ? 80 + int(id % 20) : 40},
        {QStringLiteral("certificate_hash"), QStringLiteral("demo-%1").arg(id)},
        {QStringLiteral("certificate_obtained_at"),
            QStringLiteral("2026-03-%1T10:00:00Z").arg(1 + id % 28, 2, 10, QChar(u'0'))},
    };
}

QJsonObject profile(const QString &subject)
{
    // A subject other than the one tested below gets a profile with nothing but its id.
    QJsonObject user {{QStringLiteral("id"), subject}};
    // The account of tools/oidc's demo learner.
    if (subject == QLatin1String("learner")) {
        user.insert(u"name", QStringLiteral("Dav Direreru"));
        user.insert(u"preferred_username", QStringLiteral("dav"));
        user.insert(u"email", QStringLiteral("dav@varnel.example"));
    }
    return user;
}

QJsonArray enrolledLernits(const DemoCatalogue &catalogue)
{
    QJsonArray rows;
    for (int i = 0; i < enrolledLernitCount; ++i) {
        const qint64 id = DemoCatalogue::firstLernitID() + i;
        // A catalogue with fewer Lernits than enrolments ends the list early instead of giving
        // empty rows.
        std::optional<QJsonObject> row = catalogue.lernitRecord(id, true);
        if (!row)
            break;
        // Rows 0 and 1 carry a passed certificate and row 2 a failed one. Later rows get no
        // certificate added here.
        if (i < 3)
            row->insert(u"certificate", certificate(id, i < 2));
        rows.append(*row);
    }
    return rows;
}

QJsonArray enrolledCourses(const DemoCatalogue &catalogue)
{
    QJsonArray rows;
    for (int i = 0; i < enrolledCourseCount; ++i) {
        // Courses are fetched by position, not by id as the Lernits are. Position 0 is paired with
        // firstCourseID for its certificate.
        std::optional<QJsonObject> row = catalogue.courseRecord(i);
        if (!row)
            break;
        if (i == 0)
            row->insert(u"certificate", certificate(DemoCatalogue::firstCourseID(), true));
        rows.append(*row);
    }
    return rows;
}

QJsonArray components(qint64 lernitID, const QString &origin, const QString &mediaFolder)
{
    // Each Lernit owns a block of ten component ids: Lernit 12 has 121 to 124. At most four are
    // used, so the blocks do not overlap; an offset of 10 or more would run into the next Lernit.
    // The same id goes into the download address and so selects the generated file.
    const qint64 first = lernitID * 10;
    QJsonArray list {
        QJsonObject {
            {QStringLiteral("id"), first + 1},
            {QStringLiteral("title"), QStringLiteral("Slides")},
            {QStringLiteral("type"), QStringLiteral("pdf")},
            {QStringLiteral("mime_type"), QStringLiteral("application/pdf")},
            {QStringLiteral("download_url"), QStringLiteral("%1/files/decks/%2.pdf").arg(origin).arg(first + 1)},
            {QStringLiteral("downloadable"), true},
        },
        QJsonObject {
            {QStringLiteral("id"), first + 2},
            {QStringLiteral("title"), QStringLiteral("Handout")},
            {QStringLiteral("type"), QStringLiteral("document")},
            {QStringLiteral("mime_type"), QStringLiteral("application/pdf")},
            {QStringLiteral("download_url"), QStringLiteral("%1/files/storage-redirect/%2").arg(origin).arg(first + 2)},
            {QStringLiteral("downloadable"), true},
        },
        QJsonObject {
            {QStringLiteral("id"), first + 3},
            {QStringLiteral("title"), QStringLiteral("Scanned notes")},
            {QStringLiteral("type"), QStringLiteral("pdf")},
            {QStringLiteral("mime_type"), QStringLiteral("application/pdf")},
            {QStringLiteral("download_url"), QStringLiteral("%1/files/scans/%2.pdf").arg(origin).arg(first + 3)},
            {QStringLiteral("downloadable"), true},
        },
    };
    // The media route is mounted only when a folder is set, so without one the video is left out
    // and no dead link is offered.
    if (!mediaFolder.isEmpty()) {
        list.append(QJsonObject {
            {QStringLiteral("id"), first + 4},
            {QStringLiteral("title"), QStringLiteral("Recorded talk")},
            {QStringLiteral("type"), QStringLiteral("video")},
            {QStringLiteral("mime_type"), QStringLiteral("video/webm")},
            {QStringLiteral("download_url"),
                QStringLiteral("%1/files/media/%2").arg(origin, QLatin1String(demoVideoName))},
            {QStringLiteral("downloadable"), true},
        });
    }
    return list;
}

using LearnerHandler = std::function<void(const QString &subject, const httplib::Request &, httplib::Response &)>;

} // namespace learner_detail

void installDemoLearnerRoutes(httplib::Server &server, std::shared_ptr<const DemoCatalogue> catalogue,
    const QString &origin, std::optional<DemoSignInService> signIn)
{
    using namespace learner_detail;
    // Null without a sign-in service, which makes every guarded route answer 401. Otherwise one
    // check object is shared by all routes, kept alive by the copies in their handlers.
    auto tokens = signIn ? std::make_shared<const DemoTokenCheck>(*signIn) : nullptr;
    // Wraps a handler into the form that httplib expects. The handler runs only for an active
    // token, so it can rely on the subject and need not check anything itself.
    const auto guarded = [tokens](LearnerHandler handler) {
        return [tokens, handler](const httplib::Request &request, httplib::Response &response) {
            const QString token = bearerToken(request);
            // Tested first, so that a request without a token does not cause a call to the check.
            if (!tokens || token.isEmpty())
                return refuse(response, 401, "Unauthenticated.");
            const DemoTokenCheck::Outcome outcome = tokens->check(token);
            // Tested before the general case: an outage answered with 401 would look to the app
            // like a token that is no longer valid.
            if (outcome.verdict == DemoTokenCheck::Verdict::Unavailable)
                return refuse(response, 503, "The sign-in service cannot be reached.");
            if (outcome.verdict != DemoTokenCheck::Verdict::Active)
                return refuse(response, 401, "Unauthenticated.");
            handler(outcome.subject, request, response);
        };
    };

    // The profile is the one answer that depends on the subject; the routes after it give every
    // signed-in learner the same enrolments.
    server.Get("/api/v1/me", guarded([](const QString &subject, const httplib::Request &, httplib::Response &response) {
        sendLearnerJson(response, QJsonObject {{QStringLiteral("data"), profile(subject)}});
    }));
    server.Get("/api/v1/mycourses", guarded([](const QString &, const httplib::Request &, httplib::Response &response) {
        QJsonArray ids;
        for (int i = 0; i < enrolledLernitCount; ++i)
            ids.append(DemoCatalogue::firstLernitID() + i);
        sendLearnerJson(response, QJsonObject {{QStringLiteral("data"), ids}});
    }));
    server.Get("/api/v1/me/lernits",
        guarded([catalogue](const QString &, const httplib::Request &, httplib::Response &response) {
            sendLearnerJson(response, QJsonObject {{QStringLiteral("data"), enrolledLernits(*catalogue)}});
        }));
    server.Get("/api/v1/me/courses",
        guarded([catalogue](const QString &, const httplib::Request &, httplib::Response &response) {
            sendLearnerJson(response, QJsonObject {{QStringLiteral("data"), enrolledCourses(*catalogue)}});
        }));
    // The order of the tests decides the status: an id unknown to the catalogue gives 404, and 403
    // is left for Lernits that exist but are not enrolled.
    server.Get(R"(/api/v1/lernits/(\d{1,12})/components)",
        guarded([catalogue, origin](const QString &, const httplib::Request &request, httplib::Response &response) {
            // At most 12 digits reach this point, so the conversion cannot overflow.
            const qint64 id = std::stoll(request.matches[1].str());
            if (!catalogue->lernitRecord(id, false))
                return refuse(response, 404, "Not found");
            if (!isEnrolledLernit(id)) {
                response.status = 403;
                // Not sent through refuse, because this body also needs a code that the app can
                // tell apart from other refusals.
                return sendLearnerJson(response,
                    QJsonObject {
                        {QStringLiteral("message"), QStringLiteral("This Lernit is not part of your enrolments.")},
                        {QStringLiteral("code"), QStringLiteral("not_enrolled")}});
            }
            sendLearnerJson(response,
                QJsonObject {{QStringLiteral("data"), components(id, origin, catalogue->settings().mediaFolder)}});
        }));
}

} // namespace demo
