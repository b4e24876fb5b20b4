#pragma once

// The demo platform's learner API, for the signed-in learner only:
//   GET /api/v1/me                        {"data": profile}
//   GET /api/v1/mycourses                 {"data": [enrolled Lernit ids]}
//   GET /api/v1/me/lernits                {"data": [Lernit records with "certificate" where earned]}
//   GET /api/v1/me/courses                {"data": [course records with "certificate" where earned]}
//   GET /api/v1/lernits/<id>/components   {"data": [components]} (404 outside the catalogue, 403 with
//                                         {"message", "code": "not_enrolled"} outside the enrolments)
// Every request needs "Authorization: Bearer <access token>" with a token that the sign-in service
// issued to the app and still holds active (DemoTokenCheck); anything else is answered 401, and
// 503 when the service cannot be asked. Without a sign-in service every request is answered 401.
//
// Handlers run on the server's threads; they share nothing mutable.

#include "DemoCatalogue.h"
#include "DemoTokenCheck.h"

#include <QString>

#include <httplib.h>

#include <memory>
#include <optional>

namespace demo {

void installDemoLearnerRoutes(httplib::Server &server, std::shared_ptr<const DemoCatalogue> catalogue,
    const QString &origin, std::optional<DemoSignInService> signIn);

} // namespace demo
