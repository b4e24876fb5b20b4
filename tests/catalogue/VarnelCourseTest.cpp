/*
 * Checks how a course is read from JSON, shown, searched and written back. Most tests pass JSON
 * text through readCourse and look at one group of accessors; the failure table calls fromJson
 * itself, since it needs the error. Tables list the tolerated spellings of a value next to the
 * ones that are refused. The last tests cover the round trip through toJson and building a course
 * directly from its fields.
 */
#include "catalogue/VarnelCourse.h"

#include "JsonText.h"
#include "catalogue/ChapterOrder.h"
#include "core/PlatformHost.h"

#include <gtest/gtest.h>

using namespace catalogue;

namespace {

// A read failure is recorded with its text and error, then an empty course is returned so that the
// caller's other checks still run. ASSERT_TRUE can't be used here, as it returns without a value.
VarnelCourse readCourse(const char *text)
{
    core::json::Read<VarnelCourse> course = VarnelCourse::fromJson(jsonValue(text));
    EXPECT_TRUE(course.ok()) << text << ": " << (course ? std::string() : course.error().toString().toStdString());
    return course.ok() ? *course : VarnelCourse();
}

// Titles in the order the course holds its chapters, which is what the ordering tests compare.
QStringList chapterTitles(const VarnelCourse &course)
{
    QStringList titles;
    for (const LinkedLernit &chapter : course.linkedLernits())
        titles.push_back(chapter.title);
    return titles;
}

} // namespace

TEST(VarnelCourse, OnlyAnIdReadsWithDefaults)
{
    const VarnelCourse course = readCourse(R"({"id": 7})");
    EXPECT_TRUE(course.title().isEmpty() && course.summary().isEmpty() && course.description().isEmpty());
    EXPECT_FALSE(course.imageURL() || course.instructorName() || course.canonicalURL() || course.chapterCount());
    EXPECT_TRUE(course.linkedLernits().isEmpty() && course.quizURLs().isEmpty());
    // The index is title, instructor and summary joined by line breaks, so three empty parts leave
    // the two separators.
    EXPECT_EQ(course.searchIndex(), QStringLiteral("\n\n"));
    // Without an address in the reply, one is built from the platform host and the id.
    EXPECT_EQ(
        course.webURL(), QUrl(QStringLiteral("https://") + core::platformWebHost() + QStringLiteral("/course/7")));
}

TEST(VarnelCourse, FailuresNameTheirKey)
{
    // The second text is the error path joined with dots, with array positions counted from 0. In
    // the last case the null component_count is accepted, so the error belongs to the element 5 at
    // [1]. An empty image_url is an error, while a missing one is not.
    const std::pair<const char *, const char *> cases[] = {
        {R"({"title": "x"})", "id"},
        {R"({"id": "7"})", "id"},
        {R"({"id": 7, "summary": 1})", "summary"},
        {R"({"id": 7, "image_url": ""})", "image_url"},
        {R"({"id": 7, "image_url": 1})", "image_url"},
        {R"({"id": 7, "instructor_name": false})", "instructor_name"},
        {R"({"id": 7, "linked_lernits": {}})", "linked_lernits"},
        {R"({"id": 7, "linked_lernits": [{"id": 1}, {"title": "no id"}]})", "linked_lernits.[1].id"},
        {R"({"id": 7, "linked_lernits": [{"id": 1, "position": "2"}]})", "linked_lernits.[0].position"},
        {R"({"id": 7, "linked_lernits": [{"id": 1, "chapter_id": 1.5}]})", "linked_lernits.[0].chapter_id"},
        {R"({"id": 7, "linked_lernits": [{"id": 1, "title": 3}]})", "linked_lernits.[0].title"},
        {R"({"id": 7, "linked_lernits": [{"id": 1, "duration_minutes": "3"}]})", "linked_lernits.[0].duration_minutes"},
        {R"({"id": 7, "linked_lernits": [{"id": 1, "component_count": null}, 5]})", "linked_lernits.[1]"},
    };
    for (const auto &[text, path] : cases) {
        core::json::Read<VarnelCourse> course = VarnelCourse::fromJson(jsonValue(text));
        ASSERT_FALSE(course.ok()) << text;
        EXPECT_EQ(course.error().path.join(QLatin1Char('.')), QString::fromUtf8(path)) << text;
    }
}

TEST(VarnelCourse, ChapterCount)
{
    // A number in chapter_count settles the matter even when it is unusable: -2 gives no count
    // although chapters_total is 5. A string that can't be used is passed over instead, so "-2"
    // with the same chapters_total gives 5. Digits in a string may carry a plus sign but no blank,
    // and 4.0 counts as whole while 2.5 does not.
    const std::pair<const char *, std::optional<qint64>> cases[] = {
        {R"({"id": 1, "chapter_count": -2, "chapters_total": 5})", std::nullopt},
        {R"({"id": 1, "chapter_count": "-2", "chapters_total": 5})", 5},
        {R"({"id": 1, "chapter_count": "7"})", 7},
        {R"({"id": 1, "chapter_count": 0})", 0},
        {R"({"id": 1, "chapter_count": "abc", "chapters_count": "+3"})", 3},
        {R"({"id": 1, "chapter_count": " 3"})", std::nullopt},
        {R"({"id": 1, "chapter_count": "", "chapters_total": true, "chapters_count": 4.0})", 4},
        {R"({"id": 1, "chapter_count": 2.5})", std::nullopt},
    };
    for (const auto &[text, count] : cases)
        EXPECT_EQ(readCourse(text).chapterCount(), count) << text;
}

TEST(VarnelCourse, Addresses)
{
    // An empty quiz_urls array is an answer in itself and hides quiz_url. An array of objects, or
    // a string that is no web address, falls back to quiz_url. Within an array, unusable entries
    // such as the ftp one are dropped and blanks around an address are trimmed.
    const std::pair<const char *, QList<QUrl>> quizzes[] = {
        {R"({"id": 1, "quiz_urls": [], "quiz_url": "https://q.example/1"})", {}},
        {R"({"id": 1, "quiz_urls": "https://q.example/1"})", {QUrl("https://q.example/1")}},
        {R"({"id": 1, "quiz_urls": ["ftp://q.example/f", "  https://q.example/2  "]})", {QUrl("https://q.example/2")}},
        // Unlike a Lernit, a course does not read an array of objects.
        {R"({"id": 1, "quiz_urls": [{"url": "https://q.example/o"}], "quiz_url": "https://q.example/3"})",
            {QUrl("https://q.example/3")}},
        {R"({"id": 1, "quiz_urls": [{"url": "https://q.example/o"}]})", {}},
        {R"({"id": 1, "quiz_urls": "nope", "quiz_url": "https://q.example/4"})", {QUrl("https://q.example/4")}},
    };
    for (const auto &[text, expected] : quizzes)
        EXPECT_EQ(readCourse(text).quizURLs(), expected) << text;

    // An address that doesn't parse, or that isn't a web address as in the next check, gives way
    // to the next key instead of failing the course.
    EXPECT_EQ(readCourse(R"({"id": 1, "web_url": "http://[x", "canonical_url": "https://c.example/c"})").canonicalURL(),
        QUrl("https://c.example/c"));
    EXPECT_EQ(readCourse(R"({"id": 1, "web_url": "mailto:a@b.example", "url": "https://c.example/u"})").webURL(),
        QUrl("https://c.example/u"));
    // A web_url of the wrong type in a chapter is ignored, unlike a wrong position or title, which
    // fails the read. Neither chapter has a position or title, so they keep their reply order and
    // at(1) is the one with id 3.
    EXPECT_EQ(
        readCourse(R"({"id": 1, "linked_lernits": [{"id": 2, "web_url": 5}, {"id": 3, "web_url": " https://c.example/l "}]})")
            .linkedLernits()
            .at(1)
            .webURL,
        QUrl("https://c.example/l"));
}

TEST(VarnelCourse, ChapterOrder)
{
    // Position comes first and title breaks ties: B and Z share position 1, C has 3, and A has
    // none, so it goes last in spite of its title.
    const VarnelCourse course = readCourse(R"({"id": 1, "linked_lernits": [
        {"id": 1, "position": 3, "title": "C"}, {"id": 2, "title": "A"},
        {"id": 3, "position": 1, "title": "Z"}, {"id": 4, "position": 1, "title": "B"}]})");
    EXPECT_EQ(chapterTitles(course), QStringList({"B", "Z", "C", "A"}));

    const VarnelCourse unpositioned = readCourse(R"({"id": 1, "linked_lernits": [
        {"id": 1, "title": "Part 10"}, {"id": 2, "title": "part 2"}, {"id": 3, "title": "Part 2"}, {"id": 4, "title": "Intro"}]})");
    // Numbers by value, letter case ignored, equal titles keep their reply order.
    EXPECT_EQ(chapterTitles(unpositioned), QStringList({"Intro", "part 2", "Part 2", "Part 10"}));
    // Digits compare by value, so 9 comes before 10, where a comparison by character would put
    // "file10" first.
    EXPECT_LT(compareTitlesForDisplay(u"file9", u"file10"), 0);
    EXPECT_LT(compareTitlesForDisplay(u"apple", u"Banana"), 0);
}

TEST(VarnelCourse, DisplayAndSearch)
{
    // Display text loses tags and decodes entities but keeps the accent. The index also folds case
    // and accents, so typing "cafe" finds "Café".
    const VarnelCourse course = readCourse(R"({"id": 1, "title": "<h1>Caf&eacute;</h1>", "summary": "Beans &amp; more",
        "instructor_name": "  Ana  "})");
    EXPECT_EQ(course.displayTitle(), QStringLiteral("Café"));
    EXPECT_EQ(course.searchIndex(), QStringLiteral("cafe\nana\nbeans & more"));
    EXPECT_TRUE(course.searchIndex().contains(u"cafe"));
    EXPECT_EQ(course.instructorDisplayName(), QStringLiteral("Ana"));
    // A name of blanks only is read without error but counts as no name, so the display name falls
    // back to the default.
    const VarnelCourse blank = readCourse(R"({"id": 1, "instructor_name": "   "})");
    EXPECT_FALSE(blank.hasInstructorName());
    EXPECT_EQ(blank.instructorDisplayName(), QStringLiteral("Varnel instructor"));
}

TEST(VarnelCourse, WritesAndReadsBack)
{
    // The input uses alternative keys on purpose: canonical_url, quiz_url and chapters_total, the
    // last as a string. Writing settles on web_url, quiz_urls and chapter_count.
    const VarnelCourse original = readCourse(R"({"id": 4, "title": "T", "summary": "S", "description": "D",
        "image_url": "img/4.png", "instructor_name": "N", "canonical_url": "https://c.example/4",
        "quiz_url": "https://q.example/4", "chapters_total": "3", "linked_lernits": [
        {"id": 2, "title": "Two", "position": 2, "chapter_id": 20, "duration_minutes": 5, "component_count": 1,
         "web_url": "https://c.example/l/2"}, {"id": 1, "title": "One", "position": 1}]})");
    const QJsonObject written = original.toJson();
    EXPECT_EQ(written.keys(),
        QStringList({"chapter_count", "description", "id", "image_url", "instructor_name", "linked_lernits",
            "quiz_urls", "summary", "title", "web_url"}));
    // Equality covers what the key list can't show, such as the values and the order of the
    // chapters, which were given with position 2 first.
    EXPECT_EQ(*VarnelCourse::fromJson(written), original);

    const VarnelCourse bare = readCourse(R"({"id": 4})");
    // A course without chapters writes an empty array rather than leaving the key out.
    EXPECT_EQ(bare.toJson().value(u"linked_lernits"), QJsonArray());
    EXPECT_EQ(*VarnelCourse::fromJson(bare.toJson()), bare);
}

TEST(VarnelCourse, ConstructionKeepsInvariants)
{
    // Fields filled in by hand skip fromJson, so the constructor itself has to drop the negative
    // count and sort the chapters.
    VarnelCourse::Fields f;
    f.chapterCount = -1;
    f.linkedLernits
        = {LinkedLernit {.id = 1, .title = QStringLiteral("b")}, LinkedLernit {.id = 2, .title = QStringLiteral("a")}};
    const VarnelCourse course(f);
    EXPECT_FALSE(course.chapterCount());
    EXPECT_EQ(chapterTitles(course), QStringList({"a", "b"}));
}
