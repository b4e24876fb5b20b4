// The Learning screen's snapshot walk with 1,000 learning records whose saved details carry newer
// copies: how many times learning.json is written and how long the walk takes, storing one copy per
// change (as the walk did before) beside all copies in one change, each from the same files.
// Writes are counted by watching the learning folder (inotify): every write of the file ends with
// a rename onto "learning.json". Goal: one write. Usage: snapshot_walk_bench

#include "catalogue/CatalogStore.h"
#include "catalogue/LernitAPIClient.h"
#include "catalogue/LernitCache.h"
#include "core/AtomicFile.h"
#include "core/JsonWrite.h"
#include "learner/LearnerLernitSources.h"
#include "learning/LearningStore.h"
#include "learning/LernitLearningRecord.h"
#include "learning/LernitSnapshot.h"
#include "learning/OfflineLibrary.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>

#include <array>
#include <cstdio>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr int recordCount = 1000;

catalogue::Lernit lernitNamed(qint64 id, const QString &title)
{
    catalogue::Lernit::Fields fields;
    fields.id = id;
    fields.title = title;
    fields.summary = QStringLiteral("A short summary of the lesson.");
    fields.description = QStringLiteral("<p>A longer description of what the lesson covers.</p>");
    fields.imageURL = QUrl(QStringLiteral("https://varnel.example/covers/%1.png").arg(id));
    fields.instructorName = QStringLiteral("Dr. Ada Lovelace");
    return catalogue::Lernit(fields);
}

// learning.json with copies titled "Old …" and the saved details' list with the same Lernits
// titled "New …", so every record's copy differs.
bool writeFixture(const QString &base)
{
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1700000000000, QTimeZone::utc());
    QJsonArray records;
    QJsonArray saved;
    for (int i = 0; i < recordCount; ++i) {
        const qint64 id = 1000 + i;
        learning::LernitLearningRecord r = learning::LernitLearningRecord::make(id, QUuid::createUuid(), start);
        r.lastOpenedAt = start.addSecs(i);
        r.typedNote = QStringLiteral("Notes on eigenvalues. ").repeated(3);
        r.lernitSnapshot = learning::LernitSnapshot::of(lernitNamed(id, QStringLiteral("Old %1").arg(i)));
        records.append(r.toJson());
        saved.append(QJsonObject {{QStringLiteral("lernit"), lernitNamed(id, QStringLiteral("New %1").arg(i)).toJson()},
            {QStringLiteral("savedAt"), QStringLiteral("2024-05-01T10:00:00Z")}});
    }
    const QJsonObject envelope {{QStringLiteral("records"), records}, {QStringLiteral("schemaVersion"), 2}};
    const bool learningWritten = core::writeFileAtomically(
        base + QStringLiteral("/VarnelLearning/learning.json"), *core::json::serialize(envelope))
                                     .ok();
    const bool savedWritten
        = core::writeFileAtomically(base + QStringLiteral("/VarnelOffline/library.json"), *core::json::serialize(saved))
              .ok();
    return learningWritten && savedWritten;
}

// Counts the renames onto learning.json in one folder.
class WriteCounter
{
public:
    explicit WriteCounter(const QString &folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~WriteCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    WriteCounter(const WriteCounter &) = delete;
    WriteCounter &operator=(const WriteCounter &) = delete;

    // The writes seen since the last call; -1 when the watch failed or events were lost.
    int take()
    {
        if (m_fd < 0)
            return -1;
        int writes = 0;
        bool lost = false;
        alignas(inotify_event) std::array<char, 64 * 1024> buffer {};
        for (;;) {
            const ssize_t length = ::read(m_fd, buffer.data(), buffer.size());
            if (length <= 0)
                break;
            for (ssize_t offset = 0; offset < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer.data() + offset);
                lost = lost || (event->mask & IN_Q_OVERFLOW);
                const bool named = event->len > 0 && qstrcmp(event->name, "learning.json") == 0;
                if (named && (event->mask & (IN_MOVED_TO | IN_CLOSE_WRITE)))
                    ++writes;
                offset += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        return lost ? -1 : writes;
    }

private:
    int m_fd;
};

// The walk as it was: one saveSnapshot (one write) per changed record.
QCoro::Task<int> storeOneByOne(learner::LearnerLernitSources sources)
{
    QList<catalogue::Lernit> changed;
    for (const learning::LernitLearningRecord &record : sources.learning.records()) {
        const std::optional<catalogue::Lernit> lernit = sources.catalogueOrSavedLernit(record.lernitID);
        if (lernit && record.lernitSnapshot != learning::LernitSnapshot::of(*lernit))
            changed.append(*lernit);
    }
    int stored = 0;
    for (const catalogue::Lernit &lernit : std::as_const(changed)) {
        if ((co_await sources.learning.saveSnapshot(lernit)).ok())
            ++stored;
    }
    co_return stored;
}

enum class Walk { OneByOne, Batched };

void run(Walk walk)
{
    QTemporaryDir folder;
    if (!writeFixture(folder.path())) {
        std::printf("  the fixture could not be written\n");
        return;
    }
    learning::LearningStore store(folder.path());
    QCoro::waitFor(store.whenLoaded());
    learning::OfflineLibrary offline(nullptr, folder.path());
    catalogue::CatalogStore catalog(catalogue::LernitAPIClient::makeDefault(),
        catalogue::LernitCache(catalogue::LernitCache::defaultFreshnessInterval, folder.path()));
    const learner::LearnerLernitSources sources {catalog, offline, store};

    WriteCounter writes(store.rootDirectory());
    QElapsedTimer timer;
    timer.start();
    const int stored = walk == Walk::OneByOne ? QCoro::waitFor(storeOneByOne(sources))
                                              : QCoro::waitFor(learner::LearnerLernitSources::storeSnapshots(sources));
    const double ms = timer.nsecsElapsed() / 1e6;
    std::printf("  %-34s records changed %5d  learning.json writes %5d  %9.1f ms\n",
        walk == Walk::OneByOne ? "one write per record (before)" : "one write for the walk (now)", stored,
        writes.take(), ms);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    std::printf("snapshot walk, %d learning records, every copy changed:\n", recordCount);
    run(Walk::OneByOne);
    run(Walk::Batched);
    return 0;
}
