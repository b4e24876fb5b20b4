#include "learning/OfflineLibrary.h"

#include "learning/ComponentDownloadStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using learning::ComponentDownloadStore;
using learning::OfflineLibrary;

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

const QByteArray twoRecords = R"([
  {"lernit": {"id": 7, "title": "Seven", "summary": "", "description": ""}, "savedAt": "2024-05-01T10:00:00Z"},
  {"lernit": {"id": 9, "title": "Nine", "summary": "", "description": ""}, "savedAt": "2024-05-02T10:00:00Z"}
])";

} // namespace

TEST(OfflineLibrary, ReadsTheSavedListAndNotesCoversOnTheDevice)
{
    QTemporaryDir base;
    const QString root = base.filePath(QStringLiteral("VarnelOffline"));
    write(root + QStringLiteral("/library.json"), twoRecords);
    write(root + QStringLiteral("/7-cover"), "\x89PNG bytes");
    write(root + QStringLiteral("/9-cover"), ""); // empty: not a cover
    write(root + QStringLiteral("/11-cover"), "not saved");

    OfflineLibrary library(nullptr, base.path());
    EXPECT_EQ(library.rootDirectory(), root);
    EXPECT_TRUE(library.isSaved(7));
    EXPECT_TRUE(library.isSaved(9));
    EXPECT_FALSE(library.isSaved(11));
    EXPECT_EQ(library.coverIDs(), QSet<qint64>({7}));
    EXPECT_EQ(library.coverURL(7), QUrl::fromLocalFile(root + QStringLiteral("/7-cover")));
    EXPECT_EQ(library.coverURL(-3).fileName(), QStringLiteral("-3-cover"));
    // Nothing is deleted or written at start.
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/11-cover")));
}

TEST(OfflineLibrary, AListThatDoesNotDecodeInFullCountsAsEmpty)
{
    const QByteArray cases[] = {
        "",
        "{}",
        "[1]",
        "not json",
        R"([{"lernit": {"id": 7, "title": "T", "summary": "", "description": ""}}])", // no savedAt
        R"([{"lernit": {"id": 7, "title": "T", "summary": "", "description": ""}, "savedAt": "2024-05-01T10:00:00.5Z"}])",
        R"([{"lernit": {"id": "x"}, "savedAt": "2024-05-01T10:00:00Z"}])",
    };
    for (const QByteArray &bytes : cases) {
        QTemporaryDir base;
        write(base.filePath(QStringLiteral("VarnelOffline/library.json")), bytes);
        write(base.filePath(QStringLiteral("VarnelOffline/7-cover")), "bytes");
        OfflineLibrary library(nullptr, base.path());
        EXPECT_TRUE(library.records().isEmpty()) << bytes.constData();
        EXPECT_TRUE(library.coverIDs().isEmpty()) << bytes.constData();
    }
    QTemporaryDir missing;
    EXPECT_TRUE(OfflineLibrary(nullptr, missing.path()).records().isEmpty());
}

TEST(ComponentDownloadStore, ChoosesItsFoldersInsideTheOfflineFolder)
{
    ComponentDownloadStore byDefault(nullptr);
    EXPECT_TRUE(byDefault.rootDirectory().endsWith(QStringLiteral("/VarnelOffline/Components")));
    ComponentDownloadStore given(nullptr, QStringLiteral("/tmp/x"));
    EXPECT_EQ(given.filesDirectory(), QStringLiteral("/tmp/x/Files"));
    EXPECT_EQ(given.manifestPath(), QStringLiteral("/tmp/x/downloads.json"));
}
