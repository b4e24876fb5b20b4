// Child process of the durability test: changes the learning stores in a loop until it is
// killed. Every change carries the next value of one counter per store. Before each change it
// prints "A <store> <value>" and after the change has reached the file "S <store> <value>", so
// the test knows which values may be in the files when it kills the process.
//
// Usage: learning_kill_helper <base folder>

#include "learning/AnchoredBookmarkStore.h"
#include "learning/LearningPositionStore.h"
#include "learning/LearningStore.h"
#include "support/Await.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace learning;

namespace {

const LearningPositionKey positionKey {std::nullopt, 1, 2};
const catalogue::LernitComponent video = [] {
    catalogue::LernitComponent c;
    c.id = 2;
    c.type = QStringLiteral("video");
    return c;
}();

void say(const char *tag, char store, qint64 value)
{
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%s %c %lld\n", tag, store, static_cast<long long>(value));
    // Unbuffered, one write per line: the line is in the pipe before the next change starts.
    if (::write(STDOUT_FILENO, line, size_t(length)) != length)
        std::_Exit(3);
}

[[noreturn]] void failWith(const LearningPersistenceError &error)
{
    std::fprintf(stderr, "%s\n", qPrintable(error.message()));
    std::_Exit(2);
}

qint64 positionValue(const LearningPositionStore &store)
{
    const std::optional<ComponentLearningPosition> p = store.position(positionKey);
    return p ? qint64(p->videoResumeSeconds.value_or(0)) : 0;
}

qint64 bookmarkValue(const AnchoredBookmarkStore &store)
{
    return store.bookmarks().isEmpty() ? 0 : store.bookmarks().first().revision;
}

qint64 noteValue(const LearningStore &store)
{
    const std::optional<LernitLearningRecord> record = store.record(1);
    return record ? record->typedNote.toLongLong() : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2)
        return 1;
    const QString base = QString::fromLocal8Bit(argv[1]);

    // A short write interval, so that throttled reports are sometimes written and sometimes kept.
    LearningPositionStore positions(base, {}, {}, 0.003);
    AnchoredBookmarkStore bookmarks(base);
    LearningStore learning(base);
    ::test::await(learning.whenLoaded());
    if (learning.persistenceError())
        failWith(*learning.persistenceError());
    if (positions.persistenceError())
        failWith(*positions.persistenceError());
    if (bookmarks.persistenceError())
        failWith(*bookmarks.persistenceError());

    qint64 position = positionValue(positions);
    qint64 bookmark = bookmarkValue(bookmarks);
    say("R", 'P', position);
    say("R", 'B', bookmark);
    qint64 note = noteValue(learning);
    say("R", 'L', note);

    for (int round = 0; round < 1000000; ++round) {
        ++position;
        say("A", 'P', position);
        const auto write = round % 3 == 0 ? LearningPositionStore::Write::Now : LearningPositionStore::Write::WhenDue;
        if (auto recorded = positions.recordVideoProgress(positionKey, video, write, double(position), 1e12); !recorded)
            failWith(recorded.error());
        if (!positions.hasUnwrittenChanges())
            say("S", 'P', position);
        if (round % 5 == 4) {
            if (auto flushed = positions.flush(); !flushed)
                failWith(flushed.error());
            say("S", 'P', position);
        }

        ++bookmark;
        say("A", 'B', bookmark);
        auto mutated = bookmarks.mutate([bookmark](QList<AnchoredBookmark> &list) {
            if (list.isEmpty()) {
                AnchoredBookmark first;
                first.clientID = QUuid::createUuid();
                first.lernitID = 1;
                first.lernitTitle = QStringLiteral("Durability");
                first.createdAt = QDateTime::currentDateTimeUtc();
                first.updatedAt = first.createdAt;
                list.append(first);
            }
            list.first().revision = bookmark;
        });
        if (!mutated)
            failWith(mutated.error());
        say("S", 'B', bookmark);

        // The note and the drawing carry the same value.
        ++note;
        say("A", 'L', note);
        const QByteArray value = QByteArray::number(note);
        if (auto saved = ::test::await(learning.saveNote(1, QString::fromLatin1(value), "drawing " + value)); !saved)
            failWith(saved.error());
        say("S", 'L', note);
    }
    return 0;
}
