/*
 * Runs the file store against real files in temporary directories. Loading is followed through its
 * outcomes: missing, loaded, newer schema, quarantined and unreadable. The other tests check that
 * links and FIFOs are refused, that written files and directories are private to the user, and
 * that digests and account keys keep fixed values. A one-field body with its own decoder stands in
 * for real content, and an injected clock makes quarantine names predictable.
 */
#include "ai/foundation/AIFileStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

using namespace ai;

namespace {

struct Body
{
    QString text;
};

// Supplies the failure that load turns into quarantine when the envelope is valid but the body is
// not, as with {"schemaVersion":1}.
core::Result<Body, core::DecodeError> decodeBody(const QJsonObject &o)
{
    auto text = core::json::requiredString(o, u"text");
    if (!text)
        return text.failure();
    return Body {*text};
}

// The file is closed when this returns, so a following load sees all the bytes. A failed ASSERT
// here leaves only this helper, and the calling test goes on.
void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The milliseconds matter: they reappear as 1700000000123 in the quarantine file name.
const QDateTime fixedNow = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, QTimeZone::utc());

} // namespace

TEST(AIFileStore, LoadOutcomes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("connections.json"));
    const auto now = [] { return fixedNow; };
    const AIFileStore::Decoder<Body> decode = &decodeBody;

    EXPECT_EQ(AIFileStore::load(path, 1, decode, now).outcome, AIFileLoadResult<Body>::Case::missing);

    writeRaw(path, R"({"schemaVersion":1,"text":"hi"})");
    auto loaded = AIFileStore::load(path, 1, decode, now);
    ASSERT_EQ(loaded.outcome, AIFileLoadResult<Body>::Case::loaded);
    EXPECT_EQ(loaded.content->text, QStringLiteral("hi"));

    // The body has no "text", so reaching newerSchema shows that the version is judged before the
    // decoder can reject the content. The file must stay in place for the program version that
    // understands it.
    writeRaw(path, R"({"schemaVersion":2,"nothing":true})");
    auto newer = AIFileStore::load(path, 1, decode, now);
    EXPECT_EQ(newer.outcome, AIFileLoadResult<Body>::Case::newerSchema);
    EXPECT_EQ(newer.found, 2);
    EXPECT_TRUE(QFile::exists(path));

    // Damage at each level: no bytes, no JSON, no version, no body, a version of the wrong type,
    // an array at the top and a truncated object.
    for (const QByteArray &damaged : {QByteArray(), QByteArray("not json"), QByteArray(R"({"text":"x"})"),
             QByteArray(R"({"schemaVersion":1})"), QByteArray(R"({"schemaVersion":"1","text":"x"})"),
             QByteArray(R"([1,2])"), QByteArray(R"({"schemaVersion":1,"text":)")}) {
        writeRaw(path, damaged);
        auto result = AIFileStore::load(path, 1, decode, now);
        ASSERT_EQ(result.outcome, AIFileLoadResult<Body>::Case::quarantined) << damaged.constData();
        EXPECT_EQ(result.filename, QStringLiteral("connections.corrupt-1700000000123.json"));
        EXPECT_FALSE(QFile::exists(path));
        // The same name within the same millisecond cannot be used again: unreadable, file kept.
        writeRaw(path, damaged);
        auto second = AIFileStore::load(path, 1, decode, now);
        EXPECT_EQ(second.outcome, AIFileLoadResult<Body>::Case::unreadable);
        EXPECT_TRUE(QFile::exists(path));
        // Both files must go before the next round. A leftover quarantine file would occupy the
        // fixed name, and the next load would give unreadable instead of quarantined.
        QFile::remove(path);
        QFile::remove(dir.filePath(result.filename));
    }
}

TEST(AIFileStore, RefusesLinksAndFifos)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("real.json"));
    writeRaw(target, R"({"schemaVersion":1,"text":"hi"})");
    const QString link = dir.filePath(QStringLiteral("link.json"));
    // The target is a valid file, so the refusal can only come from the link itself.
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_EQ(AIFileStore::load<Body>(link, 1, &decodeBody).outcome, AIFileLoadResult<Body>::Case::unreadable);
    const QString fifo = dir.filePath(QStringLiteral("fifo.json"));
    // Opening a FIFO for reading normally blocks until a writer appears, so load has to turn it
    // down without waiting.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(AIFileStore::load<Body>(fifo, 1, &decodeBody).outcome, AIFileLoadResult<Body>::Case::unreadable);
}

TEST(AIFileStore, WritesPrivateSortedCompactFilesAndTagsRoots)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("VarnelAI"));
    AIFileStore::ensureDirectory(root);
    QFile tag(QDir(root).filePath(QStringLiteral("CACHEDIR.TAG")));
    ASSERT_TRUE(tag.open(QIODevice::ReadOnly));
    EXPECT_TRUE(tag.readAll().startsWith("Signature: 8a477f597d28d172789f06886806bc55"));
    // Qt's permission flags are hexadecimal digits, not octal: 0x0070 is the group and 0x0007 is
    // everyone else. Zero means that neither has access.
    EXPECT_EQ(QFileInfo(root).permissions() & 0x0077, 0);

    const QString path = QDir(root).filePath(QStringLiteral("local/connections.json"));
    // The test does not create local/ itself, so writeFile must cope with a missing parent, and
    // that directory must be private too.
    ASSERT_TRUE(AIFileStore::writeFile(
        path, QJsonObject {{QStringLiteral("b"), 1}, {QStringLiteral("a"), QStringLiteral("x/y")}})
                    .ok());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(R"({"a":"x/y","b":1})"));
    EXPECT_EQ(file.permissions(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath()).permissions() & 0x0077, 0);
}

TEST(AIFileStore, DigestsAndAccountKey)
{
    // The second argument counts digest bytes, not characters: 16 gives 32 hex digits, 100 is
    // capped at the 32 bytes of SHA-256, and 0 gives an empty string.
    EXPECT_EQ(AIFileStore::sha256Hex("abc", 16), QStringLiteral("ba7816bf8f01cfea414140de5dae2223"));
    EXPECT_EQ(AIFileStore::sha256Hex("abc", 100),
        QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(AIFileStore::sha256Hex("abc", 0), QString());
    EXPECT_EQ(AIFileStore::sha256HexOfString(QStringLiteral("abc"), 16), AIFileStore::sha256Hex("abc", 16));
    // No account and an empty account share one key.
    EXPECT_EQ(AIFileStore::accountKey(std::nullopt), QStringLiteral("local"));
    EXPECT_EQ(AIFileStore::accountKey(QString()), QStringLiteral("local"));
    // SHA-256("varnel-ai-acct-1" + "42"), first 8 bytes: fixed across builds.
    EXPECT_EQ(AIFileStore::accountKey(QStringLiteral("42")), AIFileStore::sha256Hex("varnel-ai-acct-142", 8));
    EXPECT_EQ(AIFileStore::accountKey(QStringLiteral("42")).size(), 16);
    EXPECT_TRUE(AIFileStore::supportRoot().endsWith(QStringLiteral("/VarnelAI")));
    EXPECT_TRUE(AIFileStore::cachesRoot().endsWith(QStringLiteral("/VarnelAI")));
}
