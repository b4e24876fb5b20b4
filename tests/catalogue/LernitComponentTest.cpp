/*
 * Checks how a component row is decoded from JSON, classified, labelled and written back, and how
 * a list of such rows is found inside a server response. Apart from the hash test, the tests turn
 * literal JSON into a value, hand it to fromJson and compare the resulting fields or the error's
 * path and kind. Rows meant to succeed go through readComponent, while tests for failure call
 * fromJson themselves, since the helper would record the failure against them. The tests share no
 * state and can run in any order.
 */
#include "catalogue/LernitComponent.h"

#include "JsonText.h"
#include "catalogue/ComponentIdentifier.h"
#include "catalogue/ComponentResponse.h"

#include <gtest/gtest.h>

using namespace catalogue;

namespace {

// An unreadable row is recorded as a failure together with its text, and a default component is
// returned so that the caller's own comparison still runs. EXPECT is needed because gtest's ASSERT
// macros return without a value, which a function with a result does not allow.
LernitComponent readComponent(const char *text)
{
    core::json::Read<LernitComponent> component = LernitComponent::fromJson(jsonValue(text));
    EXPECT_TRUE(component.ok()) << text << ": "
                                << (component ? std::string() : component.error().toString().toStdString());
    return component.ok() ? *component : LernitComponent();
}

// Gives the identifier expected for a "lernit_id/filename" text. It calls the library's fnv1a64,
// so it pins the joined text and the range, while the hash itself is pinned by the literal vectors
// below.
qint64 derived(const char *text)
{
    // The remainder is taken while the hash is still unsigned; casting first would turn hashes
    // with the top bit set negative. It lies in 0 to 1000000006, so results run from 1000000000 to
    // 2000000006.
    return qint64(fnv1a64(QByteArray(text)) % 1000000007ull) + 1000000000;
}

} // namespace

TEST(ComponentIdentifier, FnvVectorsAndRange)
{
    // With no input no byte is mixed in, so the result is the starting value of 64-bit FNV-1a.
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ull);
    EXPECT_EQ(derivedComponentIdentifier(7, u"lecture.pdf"), derived("7/lecture.pdf"));
    // One UTF-16 unit in the name must become the two bytes c3 a9, which shows that the name is
    // hashed as UTF-8. A negative number keeps its minus sign in the hashed text.
    EXPECT_EQ(derivedComponentIdentifier(-3, u"\u00e9.pdf"), derived("-3/\xc3\xa9.pdf"));
    const qint64 id = derivedComponentIdentifier(0, u"x");
    EXPECT_GE(id, 1000000000);
    EXPECT_LT(id, 2000000007);
}

TEST(LernitComponent, Identifier)
{
    EXPECT_EQ(readComponent(R"({"id": "42"})").id, 42);
    // A number written with a fraction part is accepted as long as its value is whole; 1.5 is
    // refused in FailuresNameTheirKey.
    EXPECT_EQ(readComponent(R"({"id": 42.0})").id, 42);
    EXPECT_EQ(readComponent(R"({"id": "-5"})").id, -5);
    // Text that is not a number does not fail the row here: the identifier is derived from
    // "7/a.pdf" instead. Without a lernit_id, or with null, the number in that text is 0, as the
    // next cases show.
    EXPECT_EQ(readComponent(R"({"id": "x1", "filename": "a.pdf", "lernit_id": 7})").id, derived("7/a.pdf"));
    EXPECT_EQ(readComponent(R"({"id": "", "filename": "a.pdf"})").id, derived("0/a.pdf"));
    EXPECT_EQ(readComponent(R"({"filename": "a.pdf", "lernit_id": null})").id, derived("0/a.pdf"));
    EXPECT_EQ(readComponent(R"({"filename": "a.pdf", "lernit_id": -2})").id, derived("-2/a.pdf"));
    // Reading the same row twice must give equal components, so a derived identifier may depend on
    // nothing but the row's content.
    EXPECT_EQ(readComponent(R"({"filename": "a.pdf", "lernit_id": 7, "title": "One"})"),
        readComponent(R"({"filename": "a.pdf", "lernit_id": 7, "title": "One"})"));
    // "lernit_id" is not read when an id was sent.
    EXPECT_EQ(readComponent(R"({"id": 3, "lernit_id": "x"})").id, 3);
}

// One badly typed optional key fails the whole row, and the error path holds just that key, so a
// caller can tell which one was at fault.
TEST(LernitComponent, FailuresNameTheirKey)
{
    const char *noId = "Component has neither an id nor a filename to derive one from";
    // An empty filename counts as none, so there is nothing to derive from and the error names
    // "id". A lernit_id sent as text is refused, although id itself may be text. An empty
    // stream_url counts as present: it fails as corrupted data and the valid streaming_url beside
    // it is not used.
    const std::tuple<const char *, const char *, core::DecodeError::Kind> cases[] = {
        {R"({})", "id", core::DecodeError::Kind::KeyNotFound},
        {R"({"filename": ""})", "id", core::DecodeError::Kind::KeyNotFound},
        {R"({"id": 1.5})", "id", core::DecodeError::Kind::TypeMismatch},
        {R"({"id": true})", "id", core::DecodeError::Kind::TypeMismatch},
        {R"({"id": [1]})", "id", core::DecodeError::Kind::TypeMismatch},
        {R"({"filename": "a.pdf", "lernit_id": "7"})", "lernit_id", core::DecodeError::Kind::TypeMismatch},
        {R"({"id": 1, "stream_url": "", "streaming_url": "https://v.example/a"})", "stream_url",
            core::DecodeError::Kind::DataCorrupted},
        {R"({"id": 1, "url": 5})", "url", core::DecodeError::Kind::TypeMismatch},
        {R"({"id": 1, "download_url": "http://[x"})", "download_url", core::DecodeError::Kind::DataCorrupted},
        {R"({"id": 1, "downloadable": "yes"})", "downloadable", core::DecodeError::Kind::TypeMismatch},
        {R"({"id": 1, "offline_download_allowed": 1})", "offline_download_allowed",
            core::DecodeError::Kind::TypeMismatch},
        {R"({"id": 1, "filename": 3})", "filename", core::DecodeError::Kind::TypeMismatch},
        {R"({"id": 1, "title": 3})", "title", core::DecodeError::Kind::TypeMismatch},
        {R"({"id": 1, "name": 3})", "name", core::DecodeError::Kind::TypeMismatch},
        {R"({"id": 1, "component_type": false})", "component_type", core::DecodeError::Kind::TypeMismatch},
        {R"({"id": 1, "mime_type": 1})", "mime_type", core::DecodeError::Kind::TypeMismatch},
        {R"({"id": 1, "version": 2})", "version", core::DecodeError::Kind::TypeMismatch},
        {R"({"id": 1, "checksum": {}})", "checksum", core::DecodeError::Kind::TypeMismatch},
    };
    for (const auto &[text, key, kind] : cases) {
        core::json::Read<LernitComponent> component = LernitComponent::fromJson(jsonValue(text));
        // ASSERT ends the test here, because the lines below read an error that a successful
        // result does not have.
        ASSERT_FALSE(component.ok()) << text;
        EXPECT_EQ(component.error().path.join(QLatin1Char('.')), QString::fromUtf8(key)) << text;
        EXPECT_EQ(component.error().kind, kind) << text;
    }
    EXPECT_EQ(LernitComponent::fromJson(jsonValue("{}")).error().description, QString::fromUtf8(noId));
    // A value that is not an object fails as well.
    EXPECT_FALSE(LernitComponent::fromJson(QJsonValue(QStringLiteral("component"))).ok());
}

TEST(LernitComponent, AlternativeKeysAndDefaults)
{
    // Each field is fed through a second-choice key. The null size_bytes gives way to size, whose
    // text "1024" is read as a number; 12.5 seconds is not whole, so duration supplies 12. Both
    // streaming_url and url are sent, and streaming_url wins.
    const LernitComponent c = readComponent(R"({"id": 1, "name": "Deck", "component_type": "slides",
        "streaming_url": "https://v.example/s", "url": "https://v.example/u", "size": "1024", "size_bytes": null,
        "duration": 12, "duration_seconds": 12.5, "offline_download_allowed": true, "mime_type": "x/y",
        "version": "v2", "checksum": "abc"})");
    EXPECT_EQ(c.title, QStringLiteral("Deck"));
    EXPECT_EQ(c.type, QStringLiteral("slides"));
    EXPECT_EQ(c.streamURL, QUrl(QStringLiteral("https://v.example/s")));
    EXPECT_EQ(c.sizeBytes, 1024);
    EXPECT_EQ(c.durationSeconds, 12);
    EXPECT_TRUE(c.downloadable);
    EXPECT_EQ(c.mimeType, QStringLiteral("x/y"));
    EXPECT_EQ(c.version, QStringLiteral("v2"));
    EXPECT_EQ(c.checksum, QStringLiteral("abc"));

    const LernitComponent bare = readComponent(R"({"id": 2})");
    EXPECT_EQ(bare.title, QString());
    EXPECT_EQ(bare.type, QStringLiteral("file"));
    EXPECT_FALSE(bare.downloadable);
    // durationSeconds is an optional, so this asks whether a value is present; a stored 0 would
    // fail the check too.
    EXPECT_FALSE(bare.sizeBytes || bare.durationSeconds || bare.streamURL || bare.downloadURL);
}

// Unlike the text fields, durations and sizes never fail the row in these cases: an unusable value
// is skipped and the next key is tried, ending in no value.
TEST(LernitComponent, TolerantNumbers)
{
    // Minutes are multiplied by 60, so 3 gives 180. Text may carry a sign but no blank: " 95" is
    // skipped and "2" minutes gives 120. For the overflow row, 153722867280912930 minutes would
    // still fit as 9223372036854775800 seconds, but one more gives 9223372036854775860, above the
    // signed limit of 9223372036854775807, and must yield no value instead of a wrapped one.
    const std::pair<const char *, std::optional<qint64>> durations[] = {
        {R"({"id": 1, "duration_minutes": 3})", 180},
        {R"({"id": 1, "duration_seconds": "95"})", 95},
        {R"({"id": 1, "duration_seconds": 12.5, "duration": 12})", 12},
        {R"({"id": 1, "duration_seconds": " 95", "duration_minutes": "2"})", 120},
        {R"({"id": 1, "duration_seconds": "-4"})", -4},
        {R"({"id": 1, "duration_minutes": "+1"})", 60},
        {R"({"id": 1, "duration_minutes": 153722867280912931})", std::nullopt}, // beyond 64 bits in seconds
        {R"({"id": 1, "duration": true, "duration_minutes": []})", std::nullopt},
    };
    for (const auto &[text, seconds] : durations)
        EXPECT_EQ(readComponent(text).durationSeconds, seconds) << text;
    // Three keys are tried here: "x" is no number, 1e300 is out of range, and file_size finally
    // gives 77.
    EXPECT_EQ(readComponent(R"({"id": 1, "size_bytes": "x", "size": 1e300, "file_size": "77"})").sizeBytes, 77);
}

TEST(LernitComponent, TitleFromFileName)
{
    // Only the last extension is cut, so "notes.final.pdf" keeps "notes.final". A leading dot does
    // not start an extension, and neither does a dot in a directory part such as "dir.d/". An
    // empty title counts as present and stays empty, whereas a null one passes on to name, which
    // is taken untrimmed and before the filename.
    const std::pair<const char *, const char *> cases[] = {
        {R"({"id": 1, "filename": "lecture.pdf"})", "lecture"},
        {R"({"id": 1, "filename": "notes.final.pdf"})", "notes.final"},
        {R"({"id": 1, "filename": ".profile"})", ".profile"},
        {R"({"id": 1, "filename": " .pdf"})", " .pdf"}, // nothing left after trimming: the name unchanged
        {R"({"id": 1, "filename": " slides v2 .key"})", "slides v2"},
        {R"({"id": 1, "filename": "dir.d/readme"})", "dir.d/readme"},
        {R"({"id": 1, "filename": "x.pdf", "title": ""})", ""},
        {R"({"id": 1, "filename": "x.pdf", "title": null, "name": " N "})", " N "},
    };
    for (const auto &[text, title] : cases)
        EXPECT_EQ(readComponent(text).title, QString::fromUtf8(title)) << text;
}

// An explicit downloadable value decides, even against a download address. When it is null or
// absent, the offline flag or the presence of an address can make the component downloadable.
TEST(LernitComponent, Downloadable)
{
    EXPECT_TRUE(readComponent(R"({"id": 1, "download_url": "https://f.example/a.pdf"})").downloadable);
    EXPECT_FALSE(readComponent(R"({"id": 1})").downloadable);
    EXPECT_FALSE(readComponent(R"({"id": 1, "download_url": "https://f.example/a.pdf", "downloadable": false})").downloadable);
    EXPECT_TRUE(readComponent(R"({"id": 1, "downloadable": null, "offline_download_allowed": true})").downloadable);
}

TEST(LernitComponent, Classification)
{
    // One JSON row with the expected answers. PDF and video are separate columns because a
    // component can be both at once.
    struct Case
    {
        const char *json;
        bool pdf, video, document, canDownload;
        const char *label, *symbol;
    };
    // Types match in any letter case, and inside longer text such as "PDF handout". File
    // extensions are judged on the address without its query, so "v.mp4?t=1" is a video; that row
    // also has a PDF to download, and video wins the label and symbol. A playlist ending in .m3u8
    // cannot be downloaded even when flagged so. An unknown type is labelled PDF if the MIME type
    // says so, while "reading LIST" is shown as "Reading List". An empty type counts as present,
    // so component_type is ignored and the label is "File".
    const Case cases[] = {
        {R"({"id": 1, "type": " Video Lecture "})", false, true, false, false, "Video", "play.rectangle.fill"},
        {R"({"id": 1, "type": "document", "download_url": "https://f.example/a.PDF"})", true, false, true, true,
            "Document", "doc.fill"},
        {R"({"id": 1, "download_url": "https://f.example/live.m3u8", "downloadable": true})", false, true, false, false,
            "Video", "play.rectangle.fill"},
        {R"({"id": 1, "stream_url": "https://f.example/v.mp4?t=1", "download_url": "https://f.example/s.pdf"})", true,
            true, true, true, "Video", "play.rectangle.fill"},
        {R"({"id": 1, "type": "resource", "mime_type": "Application/PDF"})", true, false, true, false, "Resource",
            "doc.fill"},
        {R"({"id": 1, "type": "PDF handout"})", true, false, true, false, "PDF", "doc.richtext.fill"},
        {R"({"id": 1, "type": "x", "mime_type": "application/pdf"})", true, false, true, false, "PDF",
            "doc.richtext.fill"},
        {R"({"id": 1, "type": "Presentation"})", false, false, true, false, "Slides", "rectangle.on.rectangle.angled"},
        {R"({"id": 1, "type": "jupyter NOTEBOOK"})", false, false, false, false, "Notebook",
            "chevron.left.forwardslash.chevron.right"},
        {R"({"id": 1, "type": "source code"})", false, false, false, false, "Notebook",
            "chevron.left.forwardslash.chevron.right"},
        {R"({"id": 1, "type": "reading LIST"})", false, false, false, false, "Reading List", "doc.fill"},
        {R"({"id": 1, "type": "", "component_type": "video"})", false, false, false, false, "File", "doc.fill"},
        {R"({"id": 1, "mime_type": "VIDEO/mp4"})", false, true, false, false, "Video", "play.rectangle.fill"},
        {R"({"id": 1, "download_url": "https://f.example/a.zip", "downloadable": false})", false, false, false, false,
            "File", "doc.fill"},
    };
    for (const Case &c : cases) {
        const LernitComponent component = readComponent(c.json);
        EXPECT_EQ(component.isPDF(), c.pdf) << c.json;
        EXPECT_EQ(component.isVideo(), c.video) << c.json;
        EXPECT_EQ(component.isDocument(), c.document) << c.json;
        EXPECT_EQ(component.canDownload(), c.canDownload) << c.json;
        EXPECT_EQ(component.kindLabel(), QString::fromUtf8(c.label)) << c.json;
        EXPECT_EQ(component.symbolName(), QString::fromUtf8(c.symbol)) << c.json;
    }
}

TEST(LernitComponent, DisplayTitle)
{
    // Once tags are removed only blanks remain, which counts as no title, so the fallback text is
    // shown.
    EXPECT_EQ(readComponent(R"({"id": 1, "title": "<p> <br> </p>"})").displayTitle(), QStringLiteral("Lernit component"));
    EXPECT_EQ(readComponent(R"({"id": 1, "title": ""})").displayTitle(), QStringLiteral("Lernit component"));
    EXPECT_EQ(readComponent(R"({"id": 1, "title": "<b>Week&nbsp;1</b>"})").displayTitle(),
        QStringLiteral("Week 1")); // a no-break space is white space
}

TEST(LernitComponent, WritesAndReadsBack)
{
    // The row uses alternative keys and has no id, so writing must convert it: url becomes
    // stream_url, two minutes become 120 seconds, and the derived identifier is stored as id. The
    // filename is not written, so the title taken from it must be.
    const LernitComponent original = readComponent(R"({"lernit_id": 9, "filename": "week 1.pdf", "component_type": "pdf",
        "url": "https://f.example/week 1.pdf", "download_url": "https://f.example/d?x=1", "size": "10",
        "duration_minutes": 2, "mime_type": "application/pdf", "version": "3", "checksum": "sha:1"})");
    const QJsonObject written = original.toJson();
    // QJsonObject returns its keys sorted, so the expected list has to stay in alphabetical order.
    EXPECT_EQ(written.keys(),
        QStringList({"checksum", "download_url", "downloadable", "duration_seconds", "id", "mime_type", "size_bytes",
            "stream_url", "title", "type", "version"}));
    EXPECT_EQ(*LernitComponent::fromJson(written), original);

    // Absent values are left out of the output instead of being written as null. The empty type is
    // written, since leaving it out would make it read back as "file".
    const LernitComponent bare = readComponent(R"({"id": 5, "type": ""})");
    EXPECT_EQ(bare.toJson().keys(), QStringList({"downloadable", "id", "title", "type"}));
    EXPECT_EQ(*LernitComponent::fromJson(bare.toJson()), bare);
}

TEST(ComponentResponse, Shapes)
{
    // Rows may come as a bare array, under data, under components or under data.components. An
    // unreadable list is passed over if another one can be read, as with the "x" identifier. An
    // empty data array is readable, so it wins over a filled components list. An object with no
    // known list gives no rows and no error.
    const std::pair<const char *, QList<qint64>> cases[] = {
        {R"([{"id": 1}, {"id": 2}])", {1, 2}},
        {R"({"data": [{"id": 1}]})", {1}},
        {R"({"components": [{"id": 2}]})", {2}},
        {R"({"data": {"components": [{"id": 3}, {"id": 4}]}})", {3, 4}},
        {R"({"data": [{"id": "x"}], "components": [{"id": 5}]})", {5}},
        {R"({"data": [], "components": [{"id": 5}]})", {}},
        {R"({"data": {"components": null}, "components": "no"})", {}},
        {R"({"result": [{"id": 1}]})", {}},
        {R"({})", {}},
    };
    for (const auto &[text, ids] : cases) {
        core::json::Read<ComponentResponse> response = ComponentResponse::fromJson(jsonValue(text));
        ASSERT_TRUE(response.ok()) << text << ": " << response.error().toString().toStdString();
        QList<qint64> got;
        for (const LernitComponent &c : response->components)
            got.push_back(c.id);
        EXPECT_EQ(got, ids) << text;
    }
}

// One bad row fails its whole list, and when no other list can be read the error is reported with
// the row's index. If both data.components and components fail, the error of components is the one
// returned.
TEST(ComponentResponse, UnreadableRowsFailInsteadOfLookingEmpty)
{
    const std::pair<const char *, const char *> cases[] = {
        {R"([{"id": 1}, {"id": true}])", "[1].id"},
        {R"({"data": [{"id": 1}, {}]})", "data[1].id"},
        {R"({"data": {"components": [{"title": 1, "id": 1}]}, "components": [{"id": []}]})", "components[0].id"},
        {R"({"data": {"components": [{"id": 1, "title": 1}]}})", "data.components[0].title"},
    };
    for (const auto &[text, path] : cases) {
        core::json::Read<ComponentResponse> response = ComponentResponse::fromJson(jsonValue(text));
        ASSERT_FALSE(response.ok()) << text;
        // The error text starts with the path, followed by a colon and a blank, so the first
        // section is the path alone.
        EXPECT_EQ(response.error().toString().section(QStringLiteral(": "), 0, 0), QString::fromUtf8(path)) << text;
    }
    // A bare text or number is an error, unlike an object without known keys, which reads as an
    // empty list.
    EXPECT_FALSE(ComponentResponse::fromJson(QJsonValue(QStringLiteral("components"))).ok());
    EXPECT_FALSE(ComponentResponse::fromJson(QJsonValue(3)).ok());
}
