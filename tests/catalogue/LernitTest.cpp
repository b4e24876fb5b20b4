/*
 * Checks a catalogue record from its JSON form through display text, search text, web address and
 * cache form, along with the rules for merging two copies of it and the envelope that holds a
 * record under "data". Reading tests go through the JSON helper; merging tests build records
 * straight from Lernit::Fields, so they do not depend on decoding. Failures are checked by calling
 * fromJson directly and comparing the error's path or kind. The tests share no state and need no
 * order.
 */
#include "catalogue/Lernit.h"

#include "JsonText.h"
#include "catalogue/APIEnvelope.h"
#include "core/PlatformHost.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace catalogue;

namespace {

// For rows that must succeed: a decoding error is recorded with the row's text, then a default
// record is returned so that the test goes on.
Lernit read(const char *text)
{
    core::json::Read<Lernit> lernit = Lernit::fromJson(jsonValue(text));
    EXPECT_TRUE(lernit.ok()) << text << ": " << (lernit ? std::string() : lernit.error().toString().toStdString());
    return lernit.ok() ? *lernit : Lernit();
}

// Nothing is trimmed or dropped here, so an expected list holds exactly the given addresses in the
// given order.
QList<QUrl> urls(std::initializer_list<const char *> texts)
{
    QList<QUrl> out;
    for (const char *text : texts)
        out.push_back(QUrl(QString::fromUtf8(text)));
    return out;
}

// The fixed id makes all these records copies of the same entry, which the lookup in mergedDetail
// relies on. The title carries markup so that the search text can be seen to use the plain form. A
// name of std::nullopt means absent, which differs from an empty QString.
Lernit withInstructor(std::optional<QString> name, QList<QUrl> quiz = {})
{
    Lernit::Fields f;
    f.id = 3;
    f.title = QStringLiteral("<b>Regression</b>");
    f.summary = QStringLiteral("Lines");
    f.instructorName = std::move(name);
    f.quizURLs = std::move(quiz);
    return Lernit(std::move(f));
}

} // namespace

TEST(Lernit, OnlyAnIdReadsWithDefaults)
{
    const Lernit lernit = read(R"({"id": 7})");
    EXPECT_EQ(lernit.id(), 7);
    EXPECT_TRUE(lernit.title().isEmpty());
    EXPECT_TRUE(lernit.summary().isEmpty());
    EXPECT_TRUE(lernit.description().isEmpty());
    // A record that does not send is_lernit counts as one.
    EXPECT_TRUE(lernit.isLernit());
    EXPECT_FALSE(lernit.image() || lernit.imageURL() || lernit.instructorName() || lernit.canonicalURL());
    EXPECT_TRUE(lernit.quizURLs().isEmpty());
    EXPECT_TRUE(lernit.brevixURLs().isEmpty());
    // The search text joins title, instructor and summary with line breaks, and empty parts keep
    // their separators.
    EXPECT_EQ(lernit.searchIndex(), QStringLiteral("\n\n"));
}

TEST(Lernit, StrictKeysFailTheRecordAndNameTheKey)
{
    // These keys are stricter than those of a component: an id sent as text fails. An empty
    // image_url is an error, not a missing value. For a value that is not an object the path is
    // empty, since no key has been entered yet.
    const std::pair<const char *, const char *> cases[] = {
        {R"([])", ""},
        {R"({"title": "x"})", "id"},
        {R"({"id": null})", "id"},
        {R"({"id": "7"})", "id"},
        {R"({"id": 7.5})", "id"},
        {R"({"id": 7, "title": 5})", "title"},
        {R"({"id": 7, "summary": []})", "summary"},
        {R"({"id": 7, "description": {}})", "description"},
        {R"({"id": 7, "image": true})", "image"},
        {R"({"id": 7, "image_url": ""})", "image_url"},
        {R"({"id": 7, "image_url": "http://[bad"})", "image_url"},
        {R"({"id": 7, "image_url": 3})", "image_url"},
        {R"({"id": 7, "is_lernit": "true"})", "is_lernit"},
        {R"({"id": 7, "instructor_name": 1})", "instructor_name"},
    };
    for (const auto &[text, key] : cases) {
        core::json::Read<Lernit> lernit = Lernit::fromJson(jsonValue(text));
        ASSERT_FALSE(lernit.ok()) << text;
        EXPECT_EQ(lernit.error().path.join(QLatin1Char('.')), QString::fromUtf8(key)) << text;
    }
}

TEST(Lernit, ReadsFieldsAndAddresses)
{
    // The mailto entry is dropped from the list without failing the record, and the unknown key is
    // ignored.
    const Lernit lernit = read(R"({"id": 9, "title": "Caf&eacute; <i>Statistik</i>", "summary": "<p>Means</p>",
        "description": "Long", "image": "cover.png", "image_url": "/media/9.png", "is_lernit": false,
        "instructor_name": "  Ana Lima ", "brevix_urls": ["https://brevix.example/1", "mailto:x@y"],
        "extra": 1})");
    EXPECT_EQ(lernit.displayTitle(), QStringLiteral("Café Statistik"));
    EXPECT_EQ(lernit.displaySummary(), QStringLiteral("Means"));
    EXPECT_EQ(lernit.image(), QStringLiteral("cover.png"));
    EXPECT_EQ(lernit.imageURL(), QUrl(QStringLiteral("/media/9.png"))); // a relative reference is kept here
    EXPECT_FALSE(lernit.isLernit());
    // The name is stored as sent; blanks are trimmed only for display and for the search text.
    EXPECT_EQ(lernit.instructorName(), QStringLiteral("  Ana Lima "));
    EXPECT_EQ(lernit.brevixURLs(), urls({"https://brevix.example/1"}));
    // Entities are decoded, tags removed, accents folded and letters lowered, so "Caf&eacute;" is
    // found as "cafe". The description is not part of the search text.
    EXPECT_EQ(lernit.searchIndex(), QStringLiteral("cafe statistik\nana lima\nmeans"));
    EXPECT_TRUE(lernit.hasInstructorName());
    EXPECT_EQ(lernit.instructorDisplayName(), QStringLiteral("Ana Lima"));
}

TEST(Lernit, WebAddressKeysAreTriedInOrder)
{
    // A value that is no absolute http or https address is skipped, whether it is a number, a
    // relative path or an ftp address, and the next key is tried. Outer blanks are trimmed, while
    // an inner one becomes %20. QUrl lowers the scheme but keeps the case of the path. An address
    // without a host is refused.
    const std::pair<const char *, const char *> cases[] = {
        {R"({"id": 1, "web_url": "/relative", "canonical_url": " https://varnel.example/a  "})",
            "https://varnel.example/a"},
        {R"({"id": 1, "web_url": 5, "url": "https://varnel.example/u"})", "https://varnel.example/u"},
        {R"({"id": 1, "web_url": "ftp://varnel.example/f", "canonical_url": "HTTPS://varnel.example/C"})",
            "https://varnel.example/C"},
        {R"({"id": 1, "web_url": "https://varnel.example/a b"})", "https://varnel.example/a%20b"},
        {R"({"id": 1, "web_url": "https://"})", ""},
        {R"({"id": 1, "url": "  "})", ""},
    };
    for (const auto &[text, expected] : cases) {
        const Lernit lernit = read(text);
        // An empty expected text stands for no address at all, so presence is tested instead of a
        // comparison with an empty QUrl.
        if (*expected == '\0')
            EXPECT_FALSE(lernit.canonicalURL()) << text;
        else
            EXPECT_EQ(lernit.canonicalURL(), QUrl(QString::fromUtf8(expected))) << text;
    }
}

TEST(Lernit, AddressListsTakeTheFirstShapeThatFits)
{
    // An empty array already fits, so quiz_url is not consulted. Unusable entries are dropped one
    // by one: in the object with url "no" and a valid href, url is chosen first and the href is
    // not tried. A single text that is no address does not fit, so there quiz_url takes over.
    // Wrong types give an empty list, never a failed record.
    const std::pair<const char *, QList<QUrl>> cases[] = {
        {R"({"id": 1, "quiz_urls": [], "quiz_url": "https://q.example/1"})", {}},
        {R"({"id": 1, "quiz_urls": ["https://q.example/1", "nope", " https://q.example/2 "]})",
            urls({"https://q.example/1", "https://q.example/2"})},
        {R"({"id": 1, "quiz_urls": [{"link": "https://q.example/l"}, {}, {"url": "no", "href": "https://q.example/h"}]})",
            urls({"https://q.example/l"})},
        {R"({"id": 1, "quiz_urls": "https://q.example/s"})", urls({"https://q.example/s"})},
        {R"({"id": 1, "quiz_urls": 5, "quiz_url": "https://q.example/single"})", urls({"https://q.example/single"})},
        {R"({"id": 1, "quiz_urls": "not an address", "quiz_url": "https://q.example/single"})",
            urls({"https://q.example/single"})},
        // Mixed elements, or objects with non-string values, fit neither array shape.
        {R"({"id": 1, "quiz_urls": ["https://q.example/a", {"url": "https://q.example/b"}], "quiz_url": "https://q.example/c"})",
            urls({"https://q.example/c"})},
        {R"({"id": 1, "quiz_urls": [{"url": "https://q.example/a", "n": 1}]})", {}},
        {R"({"id": 1, "quiz_urls": null, "quiz_url": 4})", {}},
        // The Brevix list has no single-value key.
        {R"({"id": 1, "brevix_url": "https://b.example/1"})", {}},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(read(text).quizURLs(), expected) << text;
    EXPECT_EQ(read(R"({"id": 1, "brevix_urls": [{"href": "https://b.example/1"}]})").brevixURLs(),
        urls({"https://b.example/1"}));
}

TEST(Lernit, WritesItsCacheFormAndReadsItBack)
{
    // Alternative keys go in, but one fixed key per field comes out: canonical_url is written as
    // web_url and the single quiz_url as a quiz_urls list. The blank and the accented letter check
    // that addresses survive the round trip.
    const Lernit original = read(R"({"id": 12, "title": "T", "summary": "S", "description": "D",
        "image": "i", "image_url": "https://img.example/a b.png", "is_lernit": false, "instructor_name": " N ",
        "canonical_url": "https://varnel.example/x?y=1#z", "quiz_url": "https://q.example/1",
        "brevix_urls": ["https://b.example/\u00e9"]})");
    const QJsonObject written = original.toJson();
    EXPECT_EQ(written.keys(),
        QStringList({"brevix_urls", "description", "id", "image", "image_url", "instructor_name", "is_lernit",
            "quiz_urls", "summary", "title", "web_url"}));
    core::json::Read<Lernit> back = Lernit::fromJson(written);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, original);

    const Lernit bare = read(R"({"id": 4})");
    // Absent values and empty lists are left out, while is_lernit is written even when it holds
    // its default.
    EXPECT_EQ(bare.toJson().keys(), QStringList({"description", "id", "is_lernit", "summary", "title"}));
    EXPECT_EQ(*Lernit::fromJson(bare.toJson()), bare);
}

TEST(Lernit, MergedFillsOnlyWhatIsMissing)
{
    // The receiver is the newer copy and the argument the older one, which only fills gaps.
    const Lernit older = withInstructor(QStringLiteral("Ann"), urls({"https://q.example/old"}));
    EXPECT_EQ(withInstructor(QString()).merged(&older).instructorName(), QString()); // empty text counts as present

    const Lernit merged = withInstructor(std::nullopt).merged(&older);
    EXPECT_EQ(merged.instructorName(), QStringLiteral("Ann"));
    EXPECT_EQ(merged.quizURLs(), older.quizURLs());
    // The search text must be rebuilt after a merge; the newer copy alone would give "regression",
    // an empty line and "lines", and a search for Ann would miss it.
    EXPECT_EQ(merged.searchIndex(), QStringLiteral("regression\nann\nlines"));

    const Lernit complete = withInstructor(QStringLiteral("Bo"), urls({"https://q.example/new"}));
    EXPECT_EQ(complete.merged(&older), complete);
    // A null pointer means there is no older copy, and the record comes back unchanged.
    EXPECT_EQ(complete.merged(nullptr), complete);
}

// The detail's instructor name decides whether anything is taken over. A blank name, or the one
// already stored, leaves the record as it was, even though the detail brings a quiz address the
// record lacks.
TEST(Lernit, MergedDetailIsTriggeredByANewInstructorName)
{
    const Lernit stored = withInstructor(QStringLiteral("Ann"));
    // The map is keyed by the detail's own id, here 3 for both copies, so the stored record finds
    // it.
    const auto detailMap = [](const Lernit &detail) { return QHash<qint64, Lernit> {{detail.id(), detail}}; };

    EXPECT_EQ(stored.mergedDetail({}), stored);
    EXPECT_EQ(
        stored.mergedDetail(detailMap(withInstructor(QStringLiteral("   "), urls({"https://q.example/1"})))), stored);
    EXPECT_EQ(
        stored.mergedDetail(detailMap(withInstructor(QStringLiteral("Ann"), urls({"https://q.example/1"})))), stored);

    const Lernit updated
        = stored.mergedDetail(detailMap(withInstructor(QStringLiteral(" Bo "), urls({"https://q.example/1"}))));
    EXPECT_EQ(updated.instructorName(), QStringLiteral(" Bo "));
    EXPECT_EQ(updated.quizURLs(), urls({"https://q.example/1"}));
    EXPECT_EQ(updated.searchIndex(), QStringLiteral("regression\nbo\nlines"));
}

TEST(Lernit, WebAddressFallsBackToTheSlugRule)
{
    // The host comes from the platform setting, so the expected address follows that setting
    // instead of repeating it.
    const QString base = QStringLiteral("https://") + core::platformWebHost() + QStringLiteral("/course/12/");
    // Letters are lowered and stripped of accents, and a run of other characters becomes one
    // hyphen, so ": " in the second title gives a single one. A title of punctuation alone leaves
    // an empty slug, and the address then ends in the slash after the id.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Intro to R"), QStringLiteral("intro-to-r")},
        {QStringLiteral("Café Statistik: Teil 2"), QStringLiteral("cafe-statistik-teil-2")},
        {QStringLiteral("?!"), QString()},
        {QStringLiteral("\uFF21\uFF22 \u00BD"), QStringLiteral("ab-%C2%BD")}, // width folded; numbers of any kind kept
    };
    for (const auto &[title, slug] : cases) {
        Lernit::Fields f;
        f.id = 12;
        f.title = title;
        EXPECT_EQ(Lernit(f).webURL(), QUrl(base + slug)) << title.toStdString();
    }
    // An address sent with the record wins, and no slug is built from the title.
    const Lernit withCanonical = read(R"({"id": 12, "title": "x", "web_url": "https://varnel.example/own"})");
    EXPECT_EQ(withCanonical.webURL(), QUrl(QStringLiteral("https://varnel.example/own")));
}

TEST(Lernit, InstructorFallbackText)
{
    // A name made only of white space, line breaks included, counts as missing.
    EXPECT_FALSE(withInstructor(QStringLiteral(" \n ")).hasInstructorName());
    EXPECT_EQ(withInstructor(std::nullopt).instructorDisplayName(), QStringLiteral("Varnel instructor"));
}

TEST(APIEnvelope, ReadsTheValueUnderData)
{
    core::json::Read<APIEnvelope<Lernit>> ok
        = APIEnvelope<Lernit>::fromJson(jsonValue(R"({"data": {"id": 5}, "meta": 1})"));
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok->data.id(), 5);

    // The kinds tell a missing "data" key, a null value and a wrong type apart. The last row is a
    // bare array, which is refused even though its element would be a valid record.
    const std::pair<const char *, core::DecodeError::Kind> failures[] = {
        {R"({"lernit": {"id": 5}})", core::DecodeError::Kind::KeyNotFound},
        {R"({"data": null})", core::DecodeError::Kind::ValueNotFound},
        {R"({"data": {"id": "5"}})", core::DecodeError::Kind::TypeMismatch},
        {R"([{"id": 5}])", core::DecodeError::Kind::TypeMismatch},
    };
    for (const auto &[text, kind] : failures) {
        // Inside this loop the local variable hides the read helper of the same name.
        core::json::Read<APIEnvelope<Lernit>> read = APIEnvelope<Lernit>::fromJson(jsonValue(text));
        ASSERT_FALSE(read.ok()) << text;
        EXPECT_EQ(read.error().kind, kind) << text;
    }
    // The error of the inner record gets "data" put in front of its path, so it can be traced from
    // the top of the response.
    EXPECT_EQ(
        APIEnvelope<Lernit>::fromJson(jsonValue(R"({"data": {"id": "5"}})")).error().path, QStringList({"data", "id"}));
}
