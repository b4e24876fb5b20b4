#include "JsonText.h"
#include "catalogue/ComponentResponse.h"
#include "catalogue/EnrolledLernitsResponse.h"
#include "catalogue/HtmlText.h"
#include "catalogue/Lernit.h"
#include "catalogue/VarnelCourse.h"

#include <gtest/gtest.h>

using namespace catalogue;

// Whatever the platform sends, reading ends with a record or an error.

TEST(Robustness, TenMegabyteDescription)
{
    QByteArray html;
    html.reserve(10 * 1024 * 1024 + 64);
    while (html.size() < 10 * 1024 * 1024)
        html += "<p>Mean &amp; median&nbsp;&#x3C3; <b>bold</b>\xc3\xa9 1 < 2</p>\\r\\n";
    const QByteArray document = "{\"id\": 1, \"description\": \"" + html + "\"}";
    core::json::Read<QJsonValue> value = core::json::parse(document);
    ASSERT_TRUE(value.ok());
    core::json::Read<Lernit> lernit = Lernit::fromJson(*value);
    ASSERT_TRUE(lernit.ok());
    EXPECT_TRUE(
        lernit->displayDescription().startsWith(QStringLiteral("Mean & median \u03C3 bold\u00E9 1 < 2\n\nMean")));
    EXPECT_FALSE(lernit->displayDescription().endsWith(QLatin1Char('\n')));
}

TEST(Robustness, HostileDocuments)
{
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    const QByteArray deepObject = QByteArray("{\"data\":").repeated(5000) + "[]" + QByteArray(5000, '}');
    const QByteArray documents[] = {
        deep,
        deepObject,
        QByteArray("{\"id\": 1, \"title\": \"\xff\xfe\"}"),
        QByteArray("{\"id\": 1e400}"),
        QByteArray("{\"id\": 99999999999999999999}"),
        QByteArray("{\"id\": -9223372036854775808, \"duration_minutes\": -9223372036854775808}"),
        QByteArray("{\"id\": 1, \"linked_lernits\": [{\"id\": 1, \"position\": 1e300}]}"),
        QByteArray("{\"data\": [{\"id\": 1, \"title\": \"a\\u0000b\"}]}"),
        QByteArray("{\"id\": 1, \"quiz_urls\": [\"\\ud800\"], \"web_url\": \"https://a.example/\\udfff\"}"),
    };
    for (const QByteArray &document : documents) {
        core::json::Read<QJsonValue> value = core::json::parse(document);
        if (!value)
            continue;
        (void)Lernit::fromJson(*value);
        (void)LernitComponent::fromJson(*value);
        (void)VarnelCourse::fromJson(*value);
        (void)ComponentResponse::fromJson(*value);
        (void)EnrolledLernitsResponse::fromJson(*value);
    }
    core::json::Read<EnrolledLernitsResponse> withNul
        = EnrolledLernitsResponse::fromJson(jsonValue(R"({"data": [{"id": 1, "title": "a\u0000b"}]})"));
    ASSERT_TRUE(withNul.ok());
    EXPECT_EQ(withNul->lernits.at(0).lernit.displayTitle().size(), 3);
}
