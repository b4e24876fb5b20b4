/*
 * Feeds oversized and malformed JSON through the parser and then through the record readers,
 * checking which step refuses it. One test pushes a ten-megabyte description through to its
 * display text. The other runs a table of documents through outcomesOf, which parses once and
 * hands the same value to each reader, and compares the results as text made by describe.
 */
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
    // The loop stops at the first size of 10 MB or more; one more chunk is shorter than 64 bytes,
    // so the overshoot fits without a reallocation.
    html.reserve(10 * 1024 * 1024 + 64);
    // The doubled backslashes reach the JSON as the escapes for CR and LF, since a raw line break
    // inside a JSON string is invalid.
    while (html.size() < 10 * 1024 * 1024)
        html += "<p>Mean &amp; median&nbsp;&#x3C3; <b>bold</b>\xc3\xa9 1 < 2</p>\\r\\n";
    const QByteArray document = "{\"id\": 1, \"description\": \"" + html + "\"}";
    core::json::Read<QJsonValue> value = core::json::parse(document);
    ASSERT_TRUE(value.ok());
    core::json::Read<Lernit> lernit = Lernit::fromJson(*value);
    ASSERT_TRUE(lernit.ok());
    // The bare "<" in "1 < 2" must survive as text while real tags go, and the paragraph end
    // becomes one blank line.
    EXPECT_TRUE(
        lernit->displayDescription().startsWith(QStringLiteral("Mean & median \u03C3 bold\u00E9 1 < 2\n\nMean")));
    EXPECT_FALSE(lernit->displayDescription().endsWith(QLatin1Char('\n')));
}

namespace {

// What reading a hostile document must end with: the parse, then each record reader in turn.
struct Outcomes
{
    // When this is false no reader runs, so {false} alone describes a parse error.
    bool parses;
    bool lernit = false;
    bool component = false;
    bool course = false;
    bool componentResponse = false;
    bool enrolments = false;
};

struct HostileCase
{
    const char *name;
    QByteArray document;
    Outcomes expected;
};

Outcomes outcomesOf(const QByteArray &document)
{
    core::json::Read<QJsonValue> value = core::json::parse(document);
    if (!value)
        return {false};
    // The values follow the field order of Outcomes; a new field must be added at the same place
    // in both.
    return {true, Lernit::fromJson(*value).ok(), LernitComponent::fromJson(*value).ok(),
        VarnelCourse::fromJson(*value).ok(), ComponentResponse::fromJson(*value).ok(),
        EnrolledLernitsResponse::fromJson(*value).ok()};
}

// Comparing text rather than structs makes a failed check show which reader differed.
std::string describe(const Outcomes &o)
{
    const auto mark = [](bool ok) { return ok ? std::string("ok") : std::string("error"); };
    if (!o.parses)
        return "parse error";
    return "lernit " + mark(o.lernit) + ", component " + mark(o.component) + ", course " + mark(o.course)
        + ", component response " + mark(o.componentResponse) + ", enrolments " + mark(o.enrolments);
}

} // namespace

TEST(Robustness, HostileDocuments)
{
    // Both deep documents close what they open, so only their depth can make the parse fail.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    const QByteArray deepObject = QByteArray("{\"data\":").repeated(5000) + "[]" + QByteArray(5000, '}');
    // A case that parses can still fail in single readers. The 20-digit id is valid JSON, so the
    // parse passes and the readers that need the id fail, and the position of 1e300 stops only the
    // course. With the id inside "data", the top level has none, so the first three readers fail
    // again.
    const HostileCase cases[] = {
        {"nesting 100,000 arrays deep", deep, {false}},
        {"nesting 5,000 objects deep", deepObject, {false}},
        {"invalid UTF-8 in a string", QByteArray("{\"id\": 1, \"title\": \"\xff\xfe\"}"), {false}},
        {"a number beyond double", QByteArray("{\"id\": 1e400}"), {false}},
        {"an id beyond 64 bits", QByteArray("{\"id\": 99999999999999999999}"),
            {true, false, false, false, true, true}},
        {"the smallest 64-bit numbers",
            QByteArray("{\"id\": -9223372036854775808, \"duration_minutes\": -9223372036854775808}"),
            {true, true, true, true, true, true}},
        {"a position beyond 64 bits", QByteArray("{\"id\": 1, \"linked_lernits\": [{\"id\": 1, \"position\": 1e300}]}"),
            {true, true, true, false, true, true}},
        {"U+0000 inside a title", QByteArray("{\"data\": [{\"id\": 1, \"title\": \"a\\u0000b\"}]}"),
            {true, false, false, false, true, true}},
        {"lone surrogates in addresses",
            QByteArray("{\"id\": 1, \"quiz_urls\": [\"\\ud800\"], \"web_url\": \"https://a.example/\\udfff\"}"),
            {true, true, true, true, true, true}},
    };
    for (const HostileCase &c : cases) {
        const Outcomes actual = outcomesOf(c.document);
        EXPECT_EQ(describe(actual), describe(c.expected)) << c.name;
    }
    core::json::Read<EnrolledLernitsResponse> withNul
        = EnrolledLernitsResponse::fromJson(jsonValue(R"({"data": [{"id": 1, "title": "a\u0000b"}]})"));
    ASSERT_TRUE(withNul.ok());
    // The NUL counts as a character and does not end the title: a, U+0000 and b make 3.
    EXPECT_EQ(withNul->lernits.at(0).lernit.displayTitle().size(), 3);
}
