#include "QtPrinters.h"
#include "account/AccessDenialReason.h"
#include "account/AuthenticatedAPIClient.h"
#include "account/OAuthConfiguration.h"
#include "account/OAuthTokenSet.h"
#include "account/SignInSettings.h"
#include "account/VarnelAuthenticationError.h"
#include "account/VarnelUser.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace account;

namespace {

QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

QDateTime utc(int year, int month, int day, int h, int m, int s, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(h, m, s, ms), QTimeZone::utc());
}

} // namespace

TEST(OAuthTokenSetTest, WritesSecondsSince2001AndLeavesOutAbsentFields)
{
    OAuthTokenSet set;
    set.accessToken = QStringLiteral("a");
    set.tokenType = QStringLiteral("Bearer");
    set.expiresAt = utc(2001, 1, 1, 0, 1, 40, 500);
    const QJsonObject json = set.toJson();
    EXPECT_EQ(json.keys(), (QStringList {u"accessToken"_qs, u"expiresAt"_qs, u"tokenType"_qs}));
    EXPECT_DOUBLE_EQ(json.value(u"expiresAt").toDouble(), 100.5);
}

TEST(OAuthTokenSetTest, RoundTripsAllSixFields)
{
    OAuthTokenSet set {QStringLiteral("access"), QStringLiteral("refresh"), QStringLiteral("id"),
        QStringLiteral("Bearer"), utc(2030, 5, 6, 7, 8, 9, 123), utc(2030, 6, 1, 0, 0, 0)};
    const auto bytes = set.encode();
    ASSERT_TRUE(bytes.ok());
    const auto back = OAuthTokenSet::decode(*bytes);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, set);
}

TEST(OAuthTokenSetTest, ReadsFractionsAndIgnoresOtherKeys)
{
    const auto set = OAuthTokenSet::fromJson(
        object(R"({"accessToken":"a","tokenType":"Bearer","expiresAt":0.25,"extra":1,"refreshExpiresAt":-10})"));
    ASSERT_TRUE(set.ok());
    EXPECT_EQ(set->expiresAt, utc(2001, 1, 1, 0, 0, 0, 250));
    EXPECT_EQ(set->refreshExpiresAt, utc(2000, 12, 31, 23, 59, 50));
    EXPECT_FALSE(set->refreshToken.has_value());
}

TEST(OAuthTokenSetTest, RefusesMissingOrMistypedRequiredKeys)
{
    struct Case
    {
        const char *json;
        core::DecodeError::Kind kind;
    };
    const Case cases[] = {
        {R"({"tokenType":"Bearer","expiresAt":1})", core::DecodeError::Kind::KeyNotFound},
        {R"({"accessToken":"a","expiresAt":1})", core::DecodeError::Kind::KeyNotFound},
        {R"({"accessToken":"a","tokenType":"Bearer"})", core::DecodeError::Kind::KeyNotFound},
        {R"({"accessToken":"a","tokenType":"Bearer","expiresAt":"1"})", core::DecodeError::Kind::TypeMismatch},
        {R"({"accessToken":7,"tokenType":"Bearer","expiresAt":1})", core::DecodeError::Kind::TypeMismatch},
        {R"({"accessToken":"a","tokenType":"Bearer","expiresAt":1,"refreshToken":5})",
            core::DecodeError::Kind::TypeMismatch},
        {R"({"accessToken":"a","tokenType":"Bearer","expiresAt":1e300})", core::DecodeError::Kind::DataCorrupted},
    };
    for (const Case &c : cases) {
        const auto set = OAuthTokenSet::fromJson(object(c.json));
        ASSERT_FALSE(set.ok()) << c.json;
        EXPECT_EQ(set.error().kind, c.kind) << c.json;
    }
    const auto notJson = OAuthTokenSet::decode("not json");
    ASSERT_FALSE(notJson.ok());
    EXPECT_EQ(notJson.error().kind, core::DecodeError::Kind::NotJson);
}

TEST(OAuthConfigurationTest, StandardUsesTheRealmPathsClientAndScopes)
{
    const OAuthConfiguration &c = OAuthConfiguration::standard();
    const QString base
        = QStringLiteral("https://") + signInHost() + QStringLiteral("/realms/VarnelC5/protocol/openid-connect/");
    EXPECT_EQ(c.authorizationURL.toString(), base + u"auth");
    EXPECT_EQ(c.tokenURL.toString(), base + u"token");
    EXPECT_EQ(c.revocationURL.toString(), base + u"revoke");
    EXPECT_EQ(c.logoutURL.toString(), base + u"logout");
    EXPECT_EQ(c.clientID, u"varnel-ios");
    EXPECT_EQ(c.redirectURI, redirectUrlScheme() + u":/oauth/callback");
    EXPECT_EQ(c.scopes, (QStringList {u"openid"_qs, u"profile"_qs, u"email"_qs}));
    EXPECT_EQ(c.callbackScheme(), redirectUrlScheme());
    EXPECT_EQ(&c, &OAuthConfiguration::standard());
}

TEST(VarnelUserTest, DecodesWithFallbacks)
{
    struct Case
    {
        const char *json;
        const char *id;
        const char *name;
        const char *displayName;
        const char *initials;
    };
    const Case cases[] = {
        {R"({"id":42})", "42", "", "Varnel learner", "V"},
        {R"({"id":"abc","sub":"s"})", "abc", "", "Varnel learner", "V"},
        {R"({"sub":"s"})", "s", "", "Varnel learner", "V"},
        {R"({})", "varnel-user", "", "Varnel learner", "V"},
        {R"({"id":null,"sub":7})", "varnel-user", "", "Varnel learner", "V"},
        {R"({"first_name":"Dav","last_name":"Direreru"})", "varnel-user", "Dav Direreru", "Dav Direreru", "DD"},
        {R"({"last_name":"Direreru"})", "varnel-user", "Direreru", "Direreru", "D"},
        {R"({"name":"","first_name":"Dav","username":"dd"})", "varnel-user", "", "dd", "D"},
        {R"({"name":" ","email":"x@y.z"})", "varnel-user", " ", "x@y.z", "X"},
        {R"({"name":"Ada  Byron King"})", "varnel-user", "Ada  Byron King", "Ada  Byron King", "AB"},
    };
    for (const Case &c : cases) {
        const auto user = VarnelUser::fromJson(QJsonValue(object(c.json)));
        ASSERT_TRUE(user.ok()) << c.json;
        EXPECT_EQ(user->id, QString::fromUtf8(c.id)) << c.json;
        EXPECT_EQ(user->name, QString::fromUtf8(c.name)) << c.json;
        EXPECT_EQ(user->displayName(), QString::fromUtf8(c.displayName)) << c.json;
        EXPECT_EQ(user->initials(), QString::fromUtf8(c.initials)) << c.json;
    }
    // A lower-case accented first letter, written as e + combining acute (one grapheme).
    const auto accented = VarnelUser::fromJson(QJsonValue(object("{\"name\":\"e\\u0301mile zola\"}")));
    EXPECT_EQ(accented->initials(), QStringLiteral("E\u0301Z"));
    EXPECT_EQ(
        VarnelUser::fromJson(QJsonValue(object(R"({"name":"\u00e9mile"})")))->initials(), QStringLiteral("\u00c9"));
}

TEST(VarnelUserTest, PrefersPreferredUsernameAndRefusesNonObjects)
{
    const auto both = VarnelUser::fromJson(QJsonValue(object(R"({"preferred_username":"p","username":"u"})")));
    EXPECT_EQ(both->preferredUsername, QStringLiteral("p"));
    const auto only = VarnelUser::fromJson(QJsonValue(object(R"({"username":"u","email":"e"})")));
    EXPECT_EQ(only->preferredUsername, QStringLiteral("u"));
    EXPECT_EQ(only->toJson(), object(R"({"id":"varnel-user","name":"","email":"e","preferred_username":"u"})"));
    EXPECT_FALSE(VarnelUser::fromJson(QJsonValue(QJsonArray())).ok());
    EXPECT_FALSE(VarnelUser::fromJson(QJsonValue(QStringLiteral("x"))).ok());
}

TEST(VarnelAuthenticationErrorTest, EveryCaseHasItsText)
{
    using E = VarnelAuthenticationError;
    EXPECT_EQ(E::tokenExchangeFailed().message(), u"Varnel could not complete sign-in.");
    EXPECT_EQ(E::tokenExchangeFailed(QString()).message(), u"Varnel could not complete sign-in.");
    EXPECT_EQ(E::tokenExchangeFailed(u" spaced "_qs).message(), u" spaced ");
    EXPECT_EQ(E::server(500, u"  \n "_qs).message(), u"Varnel returned HTTP 500.");
    EXPECT_EQ(E::server(404).message(), u"Varnel returned HTTP 404.");
    EXPECT_EQ(E::server(502, u"\n Bad gateway \n"_qs).message(), u"Bad gateway");
    EXPECT_EQ(E::invalidAuthorizationResponse().message(), u"Varnel returned an invalid sign-in response.");
    EXPECT_EQ(E::stateMismatch().message(), u"The sign-in response could not be verified. Please try again.");
    EXPECT_EQ(E::sessionExpired().message(), u"Your Varnel session has expired. Please sign in again.");
    EXPECT_EQ(E::unauthenticated().message(), u"Sign in to access your Varnel learning content.");
    EXPECT_EQ(E::invalidServerResponse().message(), u"Varnel returned an invalid response.");
    EXPECT_EQ(E::server(500, u"x"_qs), E::server(500, u"x"_qs));
    EXPECT_FALSE(E::server(500, u"x"_qs) == E::server(501, u"x"_qs));
}

TEST(VarnelAuthenticationErrorTest, MasksTokensInServerTexts)
{
    using E = VarnelAuthenticationError;
    const QString jwt = QStringLiteral("eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJsZWFybmVyIn0.c2lnbmF0dXJlMTIz");
    EXPECT_EQ(E::tokenExchangeFailed(u"bad token "_qs + jwt).message(), QStringLiteral("bad token \u2026"));
    EXPECT_EQ(E::server(400, u"refresh QTwxWx0JC6cLB5Uxd0tj8DFP-3XUlaGVoOh8G7WxV29 expired"_qs).message(),
        QStringLiteral("refresh \u2026 expired"));
    EXPECT_EQ(E::tokenExchangeFailed(u"grant request is invalid"_qs).message(), u"grant request is invalid");
}

TEST(AccessDenialTest, ClassifiesCodesThenMessages)
{
    using R = AccessDenialReason;
    struct Case
    {
        std::optional<QString> code;
        std::optional<QString> message;
        R reason;
    };
    const Case cases[] = {
        {u"NOT-ENROLLED"_qs, std::nullopt, R::notEnrolled},
        {u"enrolment required"_qs, std::nullopt, R::notEnrolled},
        {u"Paid-Content"_qs, u"expired"_qs, R::purchaseRequired},
        {u"subscription_expired"_qs, std::nullopt, R::expired},
        {u"not_found"_qs, std::nullopt, R::removed},
        {u"GEO-BLOCKED"_qs, std::nullopt, R::regionRestricted},
        {u"banned"_qs, std::nullopt, R::accountRestricted},
        {u"mystery"_qs, u"You are Not Enrolled"_qs, R::notEnrolled},
        {std::nullopt, u"Payment missing"_qs, R::purchaseRequired},
        {std::nullopt, u"Your access EXPIRED"_qs, R::expired},
        {std::nullopt, u"region blocked"_qs, R::other},
        {std::nullopt, std::nullopt, R::other},
        {u"mystery"_qs, std::nullopt, R::other},
    };
    for (const Case &c : cases)
        EXPECT_EQ(classifyAccessDenial(c.code, c.message), c.reason) << c.code.value_or(u"-"_qs).toStdString();
}

TEST(AccessDenialTest, TextsCombineMessageHeadlineAndHint)
{
    using E = VarnelAuthenticationError;
    const QString domain = platformDomain();
    EXPECT_EQ(E::accessDenied().message(),
        QStringLiteral("You\u2019re signed in, but this content isn\u2019t part of your access. If you have just "
                       "enrolled, refresh your enrolments from Account."));
    EXPECT_EQ(E::accessDenied(std::nullopt, u"not_enrolled"_qs).message(),
        QStringLiteral("You\u2019re not enrolled in this Lernit. Enrol on ") + domain
            + u", then refresh your enrolments from Account.");
    EXPECT_EQ(E::accessDenied(u"Access over!"_qs, u"expired"_qs).message(),
        u"Access over! Renew it on "_qs + domain + u", then refresh your enrolments from Account.");
    EXPECT_EQ(E::accessDenied(u"Buy first"_qs, u"paid_content"_qs).message(),
        u"Buy first. Buy it on "_qs + domain + u", then refresh your enrolments from Account.");
    EXPECT_EQ(E::accessDenied(std::nullopt, u"suspended"_qs).message(),
        QStringLiteral("Your Varnel account can\u2019t open content at the moment. Contact Varnel support."));
    EXPECT_EQ(E::accessDenied(u"Gone"_qs, u"removed"_qs).message(), u"Gone");
    EXPECT_EQ(E::accessDenied(u"  "_qs, u" region_blocked "_qs).message(),
        QStringLiteral("This content isn\u2019t available in your region."));
    EXPECT_FALSE(domain.contains(u':'));
}

TEST(ParseErrorBodyTest, ReadsTheShapesOfThePlatform)
{
    using Body = AuthenticatedAPIClient::ErrorBody;
    struct Case
    {
        const char *body;
        Body expected;
    };
    const Case cases[] = {
        {"", {}},
        {"<html>", {}},
        {"[1]", {}},
        {R"({"error":"not_enrolled"})", {std::nullopt, u"not_enrolled"_qs}},
        {R"({"error":"You are not enrolled"})", {u"You are not enrolled"_qs, std::nullopt}},
        {R"({"message":"m","error":"weird_code"})", {u"m"_qs, u"weird_code"_qs}},
        {R"({"message":"m","code":"c","error":"ignored"})", {u"m"_qs, u"c"_qs}},
        {R"({"error":{"code":"GEO-BLOCKED","message":"Not here"}})", {u"Not here"_qs, u"GEO-BLOCKED"_qs}},
        {R"({"detail":"   ","error_description":" desc "})", {u"desc"_qs, std::nullopt}},
        {R"({"message":" top ","error":{"message":"nested"}})", {u"top"_qs, std::nullopt}},
        {R"({"code":7,"reason":"r"})", {std::nullopt, u"r"_qs}},
        {R"({"error_code":"","error":{"code":" n "}})", {std::nullopt, u"n"_qs}},
        {R"({"error":"  "})", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AuthenticatedAPIClient::parseErrorBody(QByteArray(c.body)), c.expected) << c.body;

    const Body body = AuthenticatedAPIClient::parseErrorBody(R"({"error":"You are not enrolled here"})");
    EXPECT_EQ(VarnelAuthenticationError::accessDenied(body.message, body.code).message(),
        u"You are not enrolled here. Enrol on "_qs + platformDomain()
            + u", then refresh your enrolments from Account.");
    const Body geo = AuthenticatedAPIClient::parseErrorBody(R"({"error":{"code":"GEO-BLOCKED","message":"Not here"}})");
    EXPECT_EQ(classifyAccessDenial(geo.code, geo.message), AccessDenialReason::regionRestricted);
    EXPECT_EQ(VarnelAuthenticationError::accessDenied(geo.message, geo.code).message(), u"Not here");
}
