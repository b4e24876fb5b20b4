/*
 * Pins down the JSON form of source packs and their parts in both directions: the exact bytes
 * written, the shapes a reader accepts or refuses, full round trips, and values whose write has to
 * fail. Most tests start from fullPack or from one of its chunks, change one thing in a copy and
 * check the outcome. Expected texts are compared after toJson and the file encoder, so they are
 * the bytes that would go into a file. Reads and most writes return a result, and its ok() has to
 * be checked before the value or the error is used.
 */
#include "ai/foundation/AIFileStore.h"
#include "ai/grounding/Citation.h"
#include "ai/grounding/SelectionMode.h"
#include "ai/grounding/SourceChunk.h"
#include "ai/grounding/SourceLocator.h"
#include "ai/grounding/SourcePack.h"
#include "ai/grounding/SourceRef.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

using namespace ai::grounding;

namespace {

// The description is compared word for word, so changing the reader's message means changing this
// text too. It applies when a case object has no known key or more than one.
const QString kCaseCount = QStringLiteral("Invalid number of keys found, expected one.");

QJsonObject jsonObject(const char *text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    // This has to be EXPECT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns one. After a parse error the document is null and the caller gets
    // an empty object.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

// The bytes the AI file encoder writes for an object: compact, members sorted by name.
QByteArray encoded(const QJsonObject &object)
{
    auto bytes = ai::AIFileStore::encode(object);
    EXPECT_TRUE(bytes.ok());
    // A failed encode is already recorded above. The empty array keeps the failed result from
    // being dereferenced and lets the caller's comparison fail as well.
    return bytes.ok() ? *bytes : QByteArray();
}

// Runs a value through toJson and then the file encoder, for types whose toJson can fail.
// SelectionMode does not fit here, since its toJson gives the object directly, so its rows call
// encoded themselves.
template <class T> QByteArray written(const T &value)
{
    auto json = value.toJson();
    EXPECT_TRUE(json.ok());
    return json.ok() ? encoded(*json) : QByteArray();
}

// Leaves courseID and serverVersion unset, so references made here also cover absent optionals.
// Callers that need another kind of locator pass page 0 and replace the locator afterwards.
SourceRef pageRef(qint64 page)
{
    SourceRef ref;
    ref.lernitID = 42;
    ref.componentID = 7;
    ref.contentFingerprint = QStringLiteral("0123456789abcdef0123456789abcdef");
    ref.locator = SourceLocator::page(page);
    return ref;
}

// Builds a pack with one chunk for each of seven locator kinds. The id, the date and the texts are
// fixed, so two calls give equal packs and a test can compare a pack it has read with a fresh
// call.
SourcePack fullPack()
{
    SourcePack pack;
    pack.id = QUuid(QStringLiteral("6f1c2a8e-0b5d-4c4e-9a51-3d2b7e8f9a10"));
    // 1700000000250 ms is 1700000000.25 s. The fraction .25 is exact in binary, so the date can be
    // written as seconds and read back without a rounding error.
    pack.createdAt = QDateTime::fromMSecsSinceEpoch(1700000000250, QTimeZone::utc());
    pack.scopeDescription = QStringLiteral("Sorting \u2014 pages 3 and 4");
    SourceChunk page = SourceChunk::make(QStringLiteral("p3"), pageRef(3), QStringLiteral("Sorting, page 3 of 20"),
        QStringLiteral("Quicksort picks a pivot."), ExtractionMethod::TextLayer, ExtractionQuality::Good);
    // The order is width, height, byte count. The written form sorts its members by name instead,
    // which puts byteCount first and pixelWidth last.
    page.imageSent = ImageDescriptor {1568, 882, 120345};
    page.printedLabel = QStringLiteral("ii");
    SourceRef timeRef = pageRef(0);
    // This is the one reference in the pack with a courseID and a serverVersion, so the round trip
    // meets these members both present and absent.
    timeRef.courseID = 9;
    timeRef.serverVersion = QStringLiteral("v2");
    timeRef.locator = SourceLocator::timeRange(75.5, 90.25);
    SourceRef selectionRef = pageRef(0);
    selectionRef.locator = SourceLocator::selection(4, QStringLiteral("q1"));
    SourceRef codeRef = pageRef(0);
    codeRef.locator = SourceLocator::code(QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301"));
    SourceRef rangeRef = pageRef(0);
    rangeRef.locator = SourceLocator::pageRange(5, 6);
    SourceRef noteRef = pageRef(0);
    noteRef.locator = SourceLocator::note();
    SourceRef lernitRef = pageRef(0);
    lernitRef.locator = SourceLocator::lernitText();
    // Tests rely on positions: chunk 0 is the page with an image and a printed label, chunk 1 is
    // the time range. Add new chunks at the end. Together the chunks use four extraction methods
    // and three qualities, and the OCR chunk has no text, so empty text is covered too.
    pack.chunks = {page,
        SourceChunk::make(QStringLiteral("t1"), timeRef, QStringLiteral("Clip"), QStringLiteral("spoken"),
            ExtractionMethod::Catalogue, ExtractionQuality::Sparse),
        SourceChunk::make(QStringLiteral("s1"), selectionRef, QStringLiteral("Selection"), QStringLiteral("caf\u00e9"),
            ExtractionMethod::UserProvided, ExtractionQuality::Good),
        SourceChunk::make(QStringLiteral("code1"), codeRef, QStringLiteral("Code"), QStringLiteral("int main() {}"),
            ExtractionMethod::UserProvided, ExtractionQuality::Good),
        SourceChunk::make(QStringLiteral("p5"), rangeRef, QStringLiteral("Pages 5\u20136"), QString(),
            ExtractionMethod::Ocr, ExtractionQuality::Empty),
        SourceChunk::make(QStringLiteral("note"), noteRef, QStringLiteral("Note"), QStringLiteral("mine"),
            ExtractionMethod::UserProvided, ExtractionQuality::Good),
        SourceChunk::make(QStringLiteral("c1"), lernitRef, QStringLiteral("Lernit"), QStringLiteral("About"),
            ExtractionMethod::Catalogue, ExtractionQuality::Good)};
    pack.selection = SelectionMode::retrieved(12);
    pack.estimatedTokens = 4321;
    pack.deckPageCount = 20;
    pack.includesImages = true;
    pack.notices = {QStringLiteral("Some pages had no readable text."), QStringLiteral("second")};
    return pack;
}

} // namespace

TEST(SourcePackJsonTest, ValuesAreWrittenInTheirExactForm)
{
    // Sets just lernitID and the locator, so the expected text shows how small a reference becomes
    // when its optionals are absent.
    SourceRef bare;
    bare.lernitID = 5;
    bare.locator = SourceLocator::page(3);
    Citation citation;
    citation.marker = QStringLiteral("p3");
    citation.ref = bare;
    citation.strength = CitationStrength::Weak;

    // A case is written as an object with one key that names it, and its payload is an object
    // under that key. Unnamed values are called _0 and _1, named ones keep their name, and a case
    // without values still gets {}. The key can differ from the function name: explicitPages
    // writes "explicit". Whole doubles have no fraction, so 80 is written as 80. The comparison is
    // by bytes, so members in a new row must stand in sorted order.
    const std::vector<std::pair<QByteArray, const char *>> cases {
        {written(SourceLocator::page(3)), R"({"page":{"_0":3}})"},
        {written(SourceLocator::pageRange(4, 9)), R"({"pageRange":{"_0":4,"_1":9}})"},
        {written(SourceLocator::timeRange(75.5, 80)), R"({"timeRange":{"_0":75.5,"_1":80}})"},
        {written(SourceLocator::selection(3, QStringLiteral("h"))), R"({"selection":{"page":3,"quoteHash":"h"}})"},
        {written(SourceLocator::note()), R"({"note":{}})"},
        {written(SourceLocator::code(QStringLiteral("id-1"))), R"({"code":{"_0":"id-1"}})"},
        {written(SourceLocator::lernitText()), R"({"lernitText":{}})"},
        {encoded(SelectionMode::explicitPages().toJson()), R"({"explicit":{}})"},
        {encoded(SelectionMode::retrieved(12).toJson()), R"({"retrieved":{"candidatePages":12}})"},
        {encoded(SelectionMode::none().toJson()), R"({"none":{}})"},
        // No member is written as null: the absent optionals are simply not there.
        {written(bare), R"({"lernitID":5,"locator":{"page":{"_0":3}}})"},
        {written(citation),
            R"({"marker":"p3","native":false,"ref":{"lernitID":5,"locator":{"page":{"_0":3}}},)"
            R"("strength":"weak"})"},
        {written(fullPack().chunks.at(0)),
            R"({"extraction":"textLayer","imageSent":{"byteCount":120345,"pixelHeight":882,"pixelWidth":1568},)"
            R"("marker":"p3","printedLabel":"ii","quality":"good","ref":{"componentID":7,)"
            R"("contentFingerprint":"0123456789abcdef0123456789abcdef","lernitID":42,"locator":{"page":{"_0":3}}},)"
            R"("text":"Quicksort picks a pivot.","textHash":"a09eee22dfcf4b6f7b4d2f7c042f03e1",)"
            R"("title":"Sorting, page 3 of 20"})"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].first, QByteArray(cases[i].second));
    }
}

TEST(SourcePackJsonTest, PackIsWrittenWithUpperCaseIdAndSecondsSince1970)
{
    SourcePack pack = fullPack();
    // Emptying the list and resetting the optional shows the difference between them: an empty
    // list is still written as [], whereas an absent page count leaves no deckPageCount member.
    pack.chunks.clear();
    pack.deckPageCount.reset();
    EXPECT_EQ(written(pack),
        QByteArray(R"({"chunks":[],"createdAt":1700000000.25,"estimatedTokens":4321,)"
                   R"("id":"6F1C2A8E-0B5D-4C4E-9A51-3D2B7E8F9A10","includesImages":true,)"
                   R"("notices":["Some pages had no readable text.","second"],"scopeDescription":"Sorting )"
                   "\xe2\x80\x94"
                   R"( pages 3 and 4","selection":{"retrieved":{"candidatePages":12}}})"));
}

TEST(SourcePackJsonTest, LocatorReadsFollowTheCaseObjectRules)
{
    struct Case
    {
        const char *json;
        std::optional<SourceLocator> expected; // none: the read fails
        QString description = {}; // checked when not empty
    };
    // The reader counts the known keys and wants exactly one. Unknown keys are not counted, so
    // "page" with "unknown" reads, but "unknown" alone gives zero. A known key counts even when
    // its value is null, so "page":null beside "note" makes two. Keys are case-sensitive. Inside
    // the payload extra members are ignored, but required ones need the right name and type: 3.0
    // is accepted as the integer 3, while 3.5, 1e30 and "3" are refused. Rows that fail on the
    // payload leave the message open.
    const std::vector<Case> cases {
        {R"({"page":{"_0":3}})", SourceLocator::page(3)},
        {R"({"page":{"_0":3},"unknown":1})", SourceLocator::page(3)},
        {R"({"page":{"_0":3.0,"extra":"x"}})", SourceLocator::page(3)},
        {R"({"note":{"stray":[1,2]}})", SourceLocator::note()},
        {R"({"pageRange":{"_0":4,"_1":9}})", SourceLocator::pageRange(4, 9)},
        {R"({"timeRange":{"_0":-1.5,"_1":1e3}})", SourceLocator::timeRange(-1.5, 1000)},
        {R"({"selection":{"page":2,"quoteHash":"q"}})", SourceLocator::selection(2, QStringLiteral("q"))},
        {R"({"code":{"_0":""}})", SourceLocator::code(QString())},
        {R"({"lernitText":{}})", SourceLocator::lernitText()},
        {R"({"note":{},"page":{"_0":1}})", std::nullopt, kCaseCount},
        {R"({})", std::nullopt, kCaseCount},
        {R"({"unknown":{}})", std::nullopt, kCaseCount},
        {R"({"Page":{"_0":3}})", std::nullopt, kCaseCount},
        {R"({"page":null,"note":{}})", std::nullopt, kCaseCount},
        {R"({"note":null})", std::nullopt},
        {R"({"note":[]})", std::nullopt},
        {R"({"page":3})", std::nullopt},
        {R"({"page":{}})", std::nullopt},
        {R"({"page":{"_0":null}})", std::nullopt},
        {R"({"page":{"_0":"3"}})", std::nullopt},
        {R"({"page":{"_0":3.5}})", std::nullopt},
        {R"({"page":{"_0":1e30}})", std::nullopt},
        {R"({"pageRange":{"_0":4}})", std::nullopt},
        {R"({"timeRange":{"_0":1,"_1":null}})", std::nullopt},
        {R"({"timeRange":{"_0":"1","_1":2}})", std::nullopt},
        {R"({"selection":{"page":2}})", std::nullopt},
        {R"({"selection":{"_0":2,"_1":"q"}})", std::nullopt},
        {R"({"code":{"_0":5}})", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        auto read = SourceLocator::fromJson(jsonObject(c.json));
        // The lines below dereference the value or take the error, so a mismatch has to stop the
        // test here. The message asks for the error only after a failed read.
        ASSERT_EQ(read.ok(), c.expected.has_value()) << (read.ok() ? QString() : read.error().toString()).toStdString();
        if (c.expected) {
            EXPECT_TRUE(*read == *c.expected);
        } else if (!c.description.isEmpty()) {
            EXPECT_EQ(read.error().description, c.description);
        }
    }
}

TEST(SourcePackJsonTest, SelectionModeReadsFollowTheCaseObjectRules)
{
    struct Case
    {
        const char *json;
        std::optional<SelectionMode> expected;
    };
    // The same counting rule holds here: an unknown key beside "none" is ignored, while two known
    // keys are refused. A missing candidatePages and a null one both fail, so no count is made up
    // for them.
    const std::vector<Case> cases {
        {R"({"explicit":{}})", SelectionMode::explicitPages()},
        {R"({"retrieved":{"candidatePages":7,"x":0}})", SelectionMode::retrieved(7)},
        {R"({"none":{},"other":true})", SelectionMode::none()},
        {R"({"retrieved":{}})", std::nullopt},
        {R"({"retrieved":{"candidatePages":null}})", std::nullopt},
        {R"({"explicit":{},"none":{}})", std::nullopt},
        {R"({"Explicit":{}})", std::nullopt},
        {R"({"explicit":true})", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        auto read = SelectionMode::fromJson(jsonObject(c.json));
        ASSERT_EQ(read.ok(), c.expected.has_value());
        if (c.expected) {
            EXPECT_TRUE(*read == *c.expected);
        }
    }
}

TEST(SourcePackJsonTest, RecordReadsRefuseBreachesAndTreatNullAsAbsent)
{
    // Chunk 0 has both an image and a printed label, so setting these to null below really takes
    // something away. The chunk passes through its bytes first, so the changes are made to what a
    // file would hold.
    const QByteArray good = written(fullPack().chunks.at(0));
    const QJsonObject goodChunk = QJsonDocument::fromJson(good).object();
    struct Case
    {
        const char *name;
        std::function<void(QJsonObject &)> change;
        bool reads;
    };
    // Null counts as absent for an optional member, so a null image or label still reads, but a
    // null text is refused because text is required. An optional member that is present must still
    // have the right type: an image given as a string fails. Names of methods and qualities must
    // match in letter case, so "OCR" and "Good" are refused.
    const std::vector<Case> cases {
        {"unchanged", [](QJsonObject &) {}, true},
        {"unknown member", [](QJsonObject &o) { o.insert(QStringLiteral("later"), 1); }, true},
        {"image null", [](QJsonObject &o) { o.insert(QStringLiteral("imageSent"), QJsonValue::Null); }, true},
        {"label null", [](QJsonObject &o) { o.insert(QStringLiteral("printedLabel"), QJsonValue::Null); }, true},
        {"method in other case", [](QJsonObject &o) { o.insert(QStringLiteral("extraction"), "OCR"); }, false},
        {"method unknown", [](QJsonObject &o) { o.insert(QStringLiteral("extraction"), "scan"); }, false},
        {"quality in other case", [](QJsonObject &o) { o.insert(QStringLiteral("quality"), "Good"); }, false},
        {"title missing", [](QJsonObject &o) { o.remove(QStringLiteral("title")); }, false},
        {"text null", [](QJsonObject &o) { o.insert(QStringLiteral("text"), QJsonValue::Null); }, false},
        {"hash a number", [](QJsonObject &o) { o.insert(QStringLiteral("textHash"), 3); }, false},
        {"image a string", [](QJsonObject &o) { o.insert(QStringLiteral("imageSent"), "x"); }, false},
        {"image without width",
            [](QJsonObject &o) {
                // The other two members are present and valid, so the missing pixelWidth is the
                // one possible reason for refusal.
                o.insert(QStringLiteral("imageSent"), QJsonObject {{"byteCount", 1}, {"pixelHeight", 1}});
            },
            false},
        {"ref missing", [](QJsonObject &o) { o.remove(QStringLiteral("ref")); }, false},
        {"ref without lernit",
            [](QJsonObject &o) {
                // toObject returns a copy. The changed reference has to be inserted again, or the
                // chunk would stay as it was.
                QJsonObject ref = o.value(QStringLiteral("ref")).toObject();
                ref.remove(QStringLiteral("lernitID"));
                o.insert(QStringLiteral("ref"), ref);
            },
            false},
        {"ref with a textual course",
            [](QJsonObject &o) {
                QJsonObject ref = o.value(QStringLiteral("ref")).toObject();
                // The course is optional, but a string is not converted to a number, nor is it
                // treated as absent.
                ref.insert(QStringLiteral("courseID"), "9");
                o.insert(QStringLiteral("ref"), ref);
            },
            false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row changes its own copy, so one change cannot carry over into the next row.
        QJsonObject object = goodChunk;
        c.change(object);
        auto read = SourceChunk::fromJson(object);
        EXPECT_EQ(read.ok(), c.reads);
        if (!read.ok()) {
            // A refusal must come with a description, whatever its wording.
            EXPECT_FALSE(read.error().description.isEmpty());
        }
    }

    // A reference with null optionals reads equal to one without them, and is written again without
    // the null members and without the unknown one.
    auto ref = SourceRef::fromJson(jsonObject(
        R"({"courseID":null,"lernitID":5,"componentID":null,"serverVersion":null,"locator":{"page":{"_0":3}},"x":1})"));
    // The reference is dereferenced below, so the test must stop here if the read failed.
    ASSERT_TRUE(ref.ok());
    SourceRef bare;
    bare.lernitID = 5;
    bare.locator = SourceLocator::page(3);
    EXPECT_TRUE(*ref == bare);
    EXPECT_EQ(written(*ref), QByteArray(R"({"lernitID":5,"locator":{"page":{"_0":3}}})"));
}

TEST(SourcePackJsonTest, PackReadsCheckIdDateAndLists)
{
    QJsonObject good = *fullPack().toJson();
    struct Case
    {
        const char *name;
        std::function<void(QJsonObject &)> change;
        bool reads;
    };
    // An id must be a UUID without braces, in either letter case. QUuid would parse the braced
    // form too, so the reader has to refuse that itself. Values are not converted: 1 is not taken
    // as true, 1.5 is not rounded and a textual date is not parsed. One wrong element makes the
    // whole list fail, and a missing list is an error, not an empty list.
    const std::vector<Case> cases {
        {"lower-case id", [](QJsonObject &o) { o.insert("id", "6f1c2a8e-0b5d-4c4e-9a51-3d2b7e8f9a10"); }, true},
        // Reads as the same pack without its page count; every other readable case as the same pack.
        {"deck count null", [](QJsonObject &o) { o.insert("deckPageCount", QJsonValue::Null); }, true},
        {"braced id", [](QJsonObject &o) { o.insert("id", "{6f1c2a8e-0b5d-4c4e-9a51-3d2b7e8f9a10}"); }, false},
        {"id not a UUID", [](QJsonObject &o) { o.insert("id", "pack-1"); }, false},
        {"date as text", [](QJsonObject &o) { o.insert("createdAt", "2023-11-14T22:13:20Z"); }, false},
        {"date missing", [](QJsonObject &o) { o.remove("createdAt"); }, false},
        {"chunks not a list", [](QJsonObject &o) { o.insert("chunks", QJsonObject()); }, false},
        {"a chunk not an object", [](QJsonObject &o) { o.insert("chunks", QJsonArray {1}); }, false},
        {"notices with a number",
            [](QJsonObject &o) {
                o.insert("notices", QJsonArray {"a", 2});
            },
            false},
        {"notices missing", [](QJsonObject &o) { o.remove("notices"); }, false},
        {"images as a number", [](QJsonObject &o) { o.insert("includesImages", 1); }, false},
        {"tokens fractional", [](QJsonObject &o) { o.insert("estimatedTokens", 1.5); }, false},
        {"selection with two cases",
            [](QJsonObject &o) {
                o.insert("selection", QJsonObject {{"none", QJsonObject()}, {"explicit", QJsonObject()}});
            },
            false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject object = good;
        c.change(object);
        auto read = SourcePack::fromJson(object);
        EXPECT_EQ(read.ok(), c.reads);
        if (read.ok()) {
            // One line covers both kinds of readable row. With a page count the pack must equal
            // fullPack(), so both sides are true. In the row with the null count the pack must
            // differ and the count is absent, so both sides are false.
            EXPECT_EQ(*read == fullPack(), read->deckPageCount.has_value());
        }
    }
}

TEST(SourcePackJsonTest, EveryValueSurvivesTheFileRoundTrip)
{
    const SourcePack pack = fullPack();
    const QByteArray bytes = written(pack);
    auto read = SourcePack::fromJson(QJsonDocument::fromJson(bytes).object());
    ASSERT_TRUE(read.ok()) << read.error().toString().toStdString();
    EXPECT_TRUE(*read == pack);
    // Equality alone would not be enough, since it treats composed and decomposed texts as the
    // same. Writing the pack again and comparing bytes shows that the spelling was kept too.
    EXPECT_EQ(written(*read), bytes);

    for (const SourceChunk &chunk : pack.chunks) {
        SCOPED_TRACE(chunk.marker.toStdString());
        auto chunkBack = SourceChunk::fromJson(QJsonDocument::fromJson(written(chunk)).object());
        ASSERT_TRUE(chunkBack.ok());
        EXPECT_TRUE(*chunkBack == chunk);
        // The chunk's text fills the citation's optional fourth member. Since one chunk has empty
        // text, an optional that is set but empty goes through the round trip as well.
        Citation citation {chunk.marker, chunk.ref, CitationStrength::Supported, chunk.text, true};
        auto citationBack = Citation::fromJson(QJsonDocument::fromJson(written(citation)).object());
        ASSERT_TRUE(citationBack.ok());
        EXPECT_TRUE(*citationBack == citation);
    }
}

TEST(SourcePackJsonTest, NonFiniteTimeBoundFailsTheWriteInsteadOfWritingNull)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // JSON has no form for NaN or infinity, and Qt would write null for them, which the locator
    // reader refuses. The write has to fail instead, for either bound.
    for (const auto &[start, end] : std::vector<std::pair<double, double>> {{nan, 1}, {1, nan}, {inf, 2}, {0, -inf}}) {
        SCOPED_TRACE(testing::Message() << start << " " << end);
        const SourceLocator locator = SourceLocator::timeRange(start, end);
        EXPECT_FALSE(locator.toJson().ok());
        SourceRef ref = pageRef(1);
        ref.locator = locator;
        // The locator's failure has to pass up through each record that contains it: first the
        // reference, then the citation and the pack.
        EXPECT_FALSE(ref.toJson().ok());
        Citation citation {QStringLiteral("t1"), ref, CitationStrength::Unchecked, std::nullopt, false};
        EXPECT_FALSE(citation.toJson().ok());
        SourcePack pack = fullPack();
        // Six of the seven chunks stay writable. One that is not must fail the whole pack, not be
        // dropped from it.
        pack.chunks[1].ref = ref;
        auto packJson = pack.toJson();
        ASSERT_FALSE(packJson.ok());
        EXPECT_FALSE(packJson.error().description.isEmpty());
    }
}

TEST(SourcePackJsonTest, PackThatWouldNotReadBackIsNotWritten)
{
    struct Case
    {
        const char *name;
        std::function<void(SourcePack &)> change;
    };
    // Each row is a pack that can exist in memory but must be refused by toJson: an invalid date,
    // a nil id, and a date of 2e17 ms, which is 2e14 s or more than six million years after 1970.
    const std::vector<Case> cases {
        {"no date", [](SourcePack &p) { p.createdAt = QDateTime(); }},
        {"date beyond the readable range",
            [](SourcePack &p) { p.createdAt = QDateTime::fromMSecsSinceEpoch(qint64(2e17), QTimeZone::utc()); }},
        {"nil id", [](SourcePack &p) { p.id = QUuid(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SourcePack pack = fullPack();
        c.change(pack);
        EXPECT_FALSE(pack.toJson().ok());
    }
}

TEST(SourcePackJsonTest, ReadersGiveAnErrorForAnyShapeOfJson)
{
    // The shapes mix wrong nesting, wrong types and extreme numbers. -9223372036854775808 is the
    // smallest qint64, and 1e308 is close to the largest double.
    const char *shapes[] = {R"({})", R"({"page":{"page":{"page":{}}}})", R"({"chunks":[[[]]],"id":7})",
        R"({"ref":[],"marker":{},"locator":"page"})", R"({"timeRange":{"_0":1e308,"_1":-1e308}})",
        R"({"retrieved":{"candidatePages":-9223372036854775808}})", R"({"notices":{"a":1}})"};
    for (const char *shape : shapes) {
        SCOPED_TRACE(shape);
        const QJsonObject object = jsonObject(shape);
        // These results are dropped on purpose: the calls only have to return for each shape. Some
        // may well succeed, as a time range with finite bounds is a readable locator. A pack and a
        // chunk need more members than any of the shapes has, so for these two a refusal is
        // required below.
        static_cast<void>(SourcePack::fromJson(object));
        static_cast<void>(SourceChunk::fromJson(object));
        static_cast<void>(SourceRef::fromJson(object));
        static_cast<void>(Citation::fromJson(object));
        static_cast<void>(ImageDescriptor::fromJson(object));
        static_cast<void>(SourceLocator::fromJson(object));
        static_cast<void>(SelectionMode::fromJson(object));
        EXPECT_FALSE(SourcePack::fromJson(object).ok());
        EXPECT_FALSE(SourceChunk::fromJson(object).ok());
    }
}
