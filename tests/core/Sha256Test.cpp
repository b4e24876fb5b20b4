// The digest against coreutils' sha256sum over the same bytes written to a real file: empty input,
// a short text, and inputs that span many read-sized pieces and end off a block boundary.

#include "core/Sha256.h"

#include "support/MissingPeer.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// sha256sum's hexadecimal digest of the file, or an empty text when the run failed.
QByteArray peerDigest(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("sha256sum"), {QStringLiteral("--"), path});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput().left(64);
}

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &byte : bytes)
        byte = char(generator.generate() & 0xff);
    return bytes;
}

} // namespace

TEST(Sha256, MatchesSha256sumWholeAndInPieces)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sha256sum")).isEmpty())
        VARNEL_MISSING_PEER("sha256sum is not installed (coreutils)");
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"abc", QByteArrayLiteral("abc")},
        {"one block less a byte", QByteArray(63, 'x')},
        {"three pieces and a bit", randomBytes((qsizetype(3) << 20) + 17, 7)},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(c.bytes), c.bytes.size());
        file.close();
        const QByteArray expected = peerDigest(path);
        ASSERT_EQ(expected.size(), 64);

        EXPECT_EQ(core::Sha256::hash(c.bytes).toHex(), expected);
        // Uneven pieces, so a piece boundary falls inside blocks.
        core::Sha256 pieces;
        for (qsizetype at = 0; at < c.bytes.size(); at += 1000003)
            pieces.addData(QByteArrayView(c.bytes).sliced(at, std::min<qsizetype>(1000003, c.bytes.size() - at)));
        EXPECT_EQ(pieces.result().toHex(), expected);
    }
}

TEST(Sha256, ResultEndsTheDigest)
{
    core::Sha256 digest;
    digest.addData("abc");
    const QByteArray first = digest.result();
    EXPECT_EQ(first.size(), 32);
    digest.addData("more");
    EXPECT_TRUE(digest.result().isEmpty());
}
