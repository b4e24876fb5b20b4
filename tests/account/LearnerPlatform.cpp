#include "LearnerPlatform.h"

namespace accounttest {

namespace {

const std::string realm = "/realms/VarnelC5/protocol/openid-connect/";
const char *const json = "application/json";

} // namespace

LearnerPlatform::LearnerPlatform()
{
    httplib::Server &server = m_server.server();
    server.Post(test::HttpsTestServer::literal(realm + "token"),
        [this](const httplib::Request &request, httplib::Response &response) {
            m_server.pause(std::chrono::milliseconds(m_grantDelay.load()));
            if (request.get_param_value("grant_type") != "refresh_token" || m_revoked) {
                response.status = 400;
                response.set_content(R"({"error":"invalid_grant","error_description":"Refresh token revoked"})", json);
                return;
            }
            ++m_refreshGrants;
            const std::string token = "access-" + std::to_string(++m_issued);
            setAcceptedToken(token);
            // No refresh token, ID token or refresh expiry: the store keeps its own.
            response.set_content(R"({"access_token":")" + token + R"(","token_type":"Bearer","expires_in":)"
                    + std::to_string(m_lifetime.load()) + "}",
                json);
        });
    server.Post(test::HttpsTestServer::literal(realm + "revoke"),
        [this](const httplib::Request &, httplib::Response &response) {
            ++m_revocations;
            response.status = 200;
        });
    m_server.get(realm + "logout", [this](const httplib::Request &, httplib::Response &response) {
        ++m_logouts;
        response.status = 200;
    });
    m_server.get("/api/v1/me", [this](const httplib::Request &request, httplib::Response &response) {
        ++m_profileRequests;
        m_server.pause(std::chrono::milliseconds(m_profileDelay.load()));
        if (!authorised(request)) {
            response.status = 401;
            response.set_content(R"({"message":"Token expired"})", json);
            return;
        }
        response.set_content(R"({"data":{"id":"learner-1","name":"Dav Direreru","email":"dav@varnel.example"}})", json);
    });
    m_server.get("/api/v1/mycourses", [this](const httplib::Request &request, httplib::Response &response) {
        if (!authorised(request)) {
            response.status = 401;
            return;
        }
        std::lock_guard lock(m_mutex);
        response.set_content(m_enrolledIDsBody, m_enrolledIDsType);
    });
    m_server.get("/api/v1/me/lernits", [this](const httplib::Request &request, httplib::Response &response) {
        if (!authorised(request)) {
            response.status = 401;
            return;
        }
        response.set_content(R"({"data":[{"id":3,"title":"Tides","summary":"","description":"",)"
                             R"("certificate":{"passed":true}}]})",
            json);
    });
    m_server.get("/api/v1/me/courses", [this](const httplib::Request &request, httplib::Response &response) {
        if (!authorised(request)) {
            response.status = 401;
            return;
        }
        response.set_content(R"({"data":[]})", json);
    });
    server.Get(
        R"(/api/v1/lernits/(\d+)/components)", [this](const httplib::Request &request, httplib::Response &response) {
            ++m_componentRequests;
            if (m_refuseComponents > 0) {
                --m_refuseComponents;
                response.status = 401;
                return;
            }
            if (!authorised(request)) {
                response.status = 401;
                return;
            }
            response.set_content(
                R"({"data":[{"id":11,"title":"Intro","type":"video"},{"id":12,"title":"Notes","type":"pdf"}]})", json);
        });
}

void LearnerPlatform::setAcceptedToken(const std::string &token)
{
    std::lock_guard lock(m_mutex);
    m_accepted = token;
}

std::string LearnerPlatform::acceptedToken() const
{
    std::lock_guard lock(m_mutex);
    return m_accepted;
}

void LearnerPlatform::setEnrolledIDsBody(std::string body, std::string contentType)
{
    std::lock_guard lock(m_mutex);
    m_enrolledIDsBody = std::move(body);
    m_enrolledIDsType = std::move(contentType);
}

bool LearnerPlatform::authorised(const httplib::Request &request) const
{
    if (m_refuseAll)
        return false;
    if (m_acceptAny)
        return request.has_header("Authorization");
    std::lock_guard lock(m_mutex);
    return !m_accepted.empty() && request.get_header_value("Authorization") == "Bearer " + m_accepted;
}

} // namespace accounttest
