// The conversation store as the services build it, over real files in a temporary support root.

#include "ConversationTestSupport.h"
#include "ServicesTestSupport.h"
#include "ai/client/AITransport.h"
#include "ai/conversations/AIConversationIndexFile.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIFileStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sys/stat.h>

using namespace ai::conversations;
using namespace conversationtest;

namespace {

// Gives an empty array for a file that can't be opened as well as for an empty one, so tests that
// care about the difference also ask whether the file exists.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, then replaces the content. A failed ASSERT leaves this helper
// but not the calling test, which goes on with the failure recorded.
void putBytes(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Encodes through the same two steps the tests compare files with: to JSON, then to bytes. It uses
// EXPECT because ASSERT can't leave a function that returns a value, and falls back to empty
// content on failure.
QByteArray encodedConversation(const AIConversation &conversation)
{
    auto json = conversation.toJson();
    EXPECT_TRUE(json.ok());
    auto bytes = ai::AIFileStore::encode(json.ok() ? *json : QJsonObject());
    EXPECT_TRUE(bytes.ok());
    return bytes.ok() ? *bytes : QByteArray();
}

// The key is a parameter so that a test can write the list under the older name "entries". The
// entries stay in the given order, which lets a test tell sorting by the store from the order in
// the file.
QByteArray encodedIndex(
    const QList<AIConversationIndexEntry> &entries, const QString &key = QStringLiteral("conversations"))
{
    QJsonArray array;
    for (const AIConversationIndexEntry &entry : entries)
        array.append(entry.toJson());
    return *ai::AIFileStore::encode(QJsonObject {{QStringLiteral("schemaVersion"), 1}, {key, array}});
}

// Keeps order and duplicates, so comparing the result checks both the sequence and the number of
// entries.
QList<QUuid> idsOf(const QList<AIConversationIndexEntry> &entries)
{
    QList<QUuid> ids;
    for (const AIConversationIndexEntry &entry : entries)
        ids.append(entry.id);
    return ids;
}

// Gives each test its own services and works on the store they hold. Paths are asked for anew from
// the services and the store, so the helpers look where the store itself reads and writes.
class ConversationStoreTest : public ::testing::Test
{
protected:
    QString folder() const { return services->currentAccountDirectory(); }
    QString conversationsFolder() const { return folder() + QStringLiteral("/conversations"); }
    QString indexPath() const { return conversationsFolder() + QStringLiteral("/index.json"); }
    QString pathOf(const QUuid &id) const { return store().conversationPath(id); }
    AIConversationStore &store() const { return services.store(); }

    // Writes conversations as this app saves them, with their index, and has the store read them.
    void writeSaved(const QList<AIConversation> &conversations)
    {
        // The files and the index must be on disk before setDirectory, since that call makes the
        // store read the index. Files already in the folder under other names are left there, so
        // tests that loop over cases remove what could disturb them.
        QList<AIConversationIndexEntry> entries;
        for (const AIConversation &conversation : conversations) {
            putBytes(pathOf(conversation.id), encodedConversation(conversation));
            entries.append(AIConversationIndexEntry::of(conversation));
        }
        putBytes(indexPath(), encodedIndex(entries));
        store().setDirectory(folder());
    }

    // A saved conversation of Lernit 42 with one question, updated at `msecs`.
    static AIConversation saved(int n, qint64 msecs, std::optional<qint64> course = std::nullopt)
    {
        // The message id comes from n * 10, so saved(2, ...) holds message 20. Only updatedAt
        // follows msecs; createdAt keeps the value conversation(n) gives it, so tests steer the
        // order of the list through msecs alone.
        AIConversation result = conversation(n);
        result.scope.courseID = course;
        result.messages = {bareMessage(n * 10)};
        result.updatedAt = at(msecs);
        return result;
    }

    // Reads the file directly instead of asking the store, because the published list and the list
    // on disk may differ on purpose, as when a conversation could not be read.
    QList<AIConversationIndexEntry> indexOnDisk() const
    {
        auto read = AIConversationIndexFile::fromJson(QJsonDocument::fromJson(bytesOf(indexPath())).object());
        EXPECT_TRUE(read.ok());
        return read.ok() ? read->conversations : QList<AIConversationIndexEntry>();
    }

    // Must be declared before services, which is constructed with it; members are also destroyed
    // in reverse order, so the transport outlives the services.
    ai::AITransport transport;
    TestServices services {transport};
};

} // namespace

TEST_F(ConversationStoreTest, ANewConversationIsWrittenOnlyWithItsFirstMessage)
{
    struct Case
    {
        std::optional<QString> lernitTitle;
        QString title;
    };
    // A present title is taken even when it is empty; the fallback "Ask AI" appears just for a
    // missing one. The component title "Deck" is set in each round and never becomes the
    // conversation title.
    for (const Case &c : {Case {QStringLiteral("Sorting"), QStringLiteral("Sorting")}, Case {QString(), QString()},
             Case {std::nullopt, QStringLiteral("Ask AI")}}) {
        ai::ConversationScope scope;
        scope.lernitTitle = c.lernitTitle;
        scope.componentTitle = QStringLiteral("Deck");
        store().newConversation(scope);
        ASSERT_TRUE(store().currentConversation());
        EXPECT_EQ(store().currentConversation()->title, c.title);
        EXPECT_EQ(store().currentConversation()->createdAt, store().currentConversation()->updatedAt);
    }
    // Three conversations were started and none had a message, so not even the folder may exist
    // yet.
    EXPECT_FALSE(QFileInfo::exists(conversationsFolder()));
    EXPECT_TRUE(store().index().isEmpty());
    // A conversation that was never written can still be deleted: it stops being current, and
    // there is no file or entry to remove.
    store().deleteConversation(store().currentConversation()->id);
    EXPECT_FALSE(store().currentConversation());
    EXPECT_TRUE(store().index().isEmpty());

    store().ensureConversation(conversation(1).scope);
    const QUuid id = store().currentConversation()->id;
    // A conversation is already open, so the second call keeps it although the scope differs.
    store().ensureConversation(ai::ConversationScope());
    EXPECT_EQ(store().currentConversation()->id, id);
    // The first message triggers the write. The pack handed over with it is stored in the
    // conversation under its own id, which the check on sourcePacks reads back.
    store().appendMessage(bareMessage(2), pack(3));
    ASSERT_TRUE(QFileInfo::exists(pathOf(id)));
    // The file name starts with the id in upper case without braces. QUuid prints lower case, so
    // the conversion matters on file systems that tell case apart.
    EXPECT_TRUE(QFileInfo(pathOf(id)).fileName().startsWith(id.toString(QUuid::WithoutBraces).toUpper()));
    auto read = AIConversation::fromJson(QJsonDocument::fromJson(bytesOf(pathOf(id))).object());
    ASSERT_TRUE(read.ok());
    // Compares the value read from the file with the one in memory, so a field lost or rounded on
    // the way to disk shows up here.
    EXPECT_EQ(*read, *store().currentConversation());
    EXPECT_EQ(read->sourcePacks.value(uuid(3)), pack(3));
    EXPECT_EQ(idsOf(indexOnDisk()), QList<QUuid>({id}));
    // The file is compact JSON; indented output would contain line breaks.
    EXPECT_FALSE(bytesOf(pathOf(id)).contains('\n'));
    EXPECT_FALSE(store().persistenceError());
}

TEST_F(ConversationStoreTest, ASaveMovesTheEntryToTheFrontAndALoadSortsByUpdate)
{
    // Equal times keep their order in the file.
    writeSaved({saved(1, 1000), saved(2, 3000), saved(3, 2000), saved(4, 3000)});
    // Conversations 2 and 4 both have 3000 and stay in file order, followed by 3 with 2000 and 1
    // with 1000.
    EXPECT_EQ(idsOf(store().index()), QList<QUuid>({uuid(2), uuid(4), uuid(3), uuid(1)}));

    store().openConversation(uuid(1));
    // A copy is edited, so the store learns of the new title and message through saveConversation
    // and not by a change behind its back.
    AIConversation oldest = *store().currentConversation();
    oldest.title = QStringLiteral("Renamed");
    oldest.messages.append(bareMessage(11));
    store().saveConversation(oldest);
    // Conversation 1 goes to the front because it was saved last, although its updatedAt is still
    // 1000, the oldest of the four.
    EXPECT_EQ(idsOf(store().index()), QList<QUuid>({uuid(1), uuid(2), uuid(4), uuid(3)}));
    EXPECT_EQ(store().index().first(), AIConversationIndexEntry::of(oldest));
    EXPECT_EQ(indexOnDisk(), store().index());
    // One message came from saved() and one was appended, and the entry counts both.
    EXPECT_EQ(store().index().first().messageCount, 2);

    // The relaunch orders by update, not by the last run's saves.
    store().setDirectory(folder());
    EXPECT_EQ(idsOf(store().index()), QList<QUuid>({uuid(2), uuid(4), uuid(3), uuid(1)}));
}

TEST_F(ConversationStoreTest, OlderIndexFilesAndDuplicateEntriesLoseNothing)
{
    const AIConversation first = saved(1, 1000);
    const AIConversation second = saved(2, 2000);
    // The same id is listed twice with different times, the older one first, so taking simply the
    // first entry found would give 500 instead of 2000.
    AIConversationIndexEntry stale = AIConversationIndexEntry::of(second);
    stale.updatedAt = at(500);
    putBytes(indexPath(),
        encodedIndex({AIConversationIndexEntry::of(first), stale, AIConversationIndexEntry::of(second)},
            QStringLiteral("entries")));
    store().setDirectory(folder());
    // No conversation files were written in this test, so loading the index must not depend on
    // them. The three entries shrink to two, newest first.
    EXPECT_EQ(idsOf(store().index()), QList<QUuid>({uuid(2), uuid(1)}));
    EXPECT_EQ(store().index().first().updatedAt, at(2000));
    EXPECT_FALSE(store().persistenceError());

    store().saveConversation(saved(3, 3000));
    // The next save writes the whole list under the current key, and the entries read from the
    // older one are carried over.
    const QJsonObject written = QJsonDocument::fromJson(bytesOf(indexPath())).object();
    EXPECT_FALSE(written.contains(QStringLiteral("entries")));
    EXPECT_EQ(idsOf(indexOnDisk()), QList<QUuid>({uuid(3), uuid(2), uuid(1)}));
}

TEST_F(ConversationStoreTest, OpeningEndsAnswersLeftInFlightWithoutWriting)
{
    AIConversation conversation = saved(1, 1000);
    const ai::AIErrorSummary ownError {QStringLiteral("timeout"), QStringLiteral("Too slow."), std::nullopt};
    struct Case
    {
        AIMessageState state;
        QString text;
        std::optional<ai::AIErrorSummary> error;
        AIMessageState expected;
    };
    // The outcome depends on the text an unfinished answer already has: "Partial" makes it
    // Interrupted, no text makes it Failed. Complete and Blocked are final and pass through
    // unchanged.
    const Case cases[] = {
        {AIMessageState::Streaming, QStringLiteral("Partial"), std::nullopt, AIMessageState::Interrupted},
        {AIMessageState::Sending, QString(), std::nullopt, AIMessageState::Failed},
        {AIMessageState::Preparing, QString(), ownError, AIMessageState::Failed},
        {AIMessageState::Complete, QStringLiteral("Done"), std::nullopt, AIMessageState::Complete},
        {AIMessageState::Blocked, QString(), std::nullopt, AIMessageState::Blocked},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        AIMessage answer = bareMessage(20 + i, ai::AIRole::assistant);
        answer.state = cases[i].state;
        answer.text = cases[i].text;
        answer.error = cases[i].error;
        conversation.messages.append(answer);
    }
    writeSaved({conversation});
    // Taken before opening, for the last check: the states are corrected in memory and the file
    // keeps its bytes until something saves the conversation.
    const QByteArray before = bytesOf(pathOf(conversation.id));
    store().openConversation(conversation.id);
    ASSERT_TRUE(store().currentConversation());
    const QString network
        = QStringLiteral("The connection was interrupted. The provider may already have processed (and "
                         "charged for) this request.");
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // The question from saved() is at position 0, so the answer of case i is at i + 1.
        const AIMessage &message = store().currentConversation()->messages.at(i + 1);
        EXPECT_EQ(message.state, cases[i].expected) << i;
        EXPECT_EQ(message.text, cases[i].text);
        // An error the answer already had is kept. An unfinished answer without one gets the
        // network error, and a finished one without an error stays without.
        if (cases[i].error)
            EXPECT_EQ(message.error, cases[i].error);
        else if (isInFlight(cases[i].state))
            EXPECT_EQ(message.error, (ai::AIErrorSummary {QStringLiteral("network"), network, std::nullopt}));
        else
            EXPECT_EQ(message.error, std::nullopt);
    }
    EXPECT_EQ(bytesOf(pathOf(conversation.id)), before);
}

TEST_F(ConversationStoreTest, IndexLoadOutcomesAreNamedAndNeverCleared)
{
    struct Case
    {
        QByteArray content; // empty: a file larger than any index may be
        QString error; // a prefix for a damaged file, whose new name has the time in it
    };
    // A newer schema is reported as such and not as damage. Version "1" as a string, a count "3"
    // as a string and a list that is an object are damage, as is broken JSON. The NUL case gives
    // its length because a plain literal would end at its first NUL.
    const Case cases[] = {
        {R"({"schemaVersion":2,"conversations":[]})",
            QStringLiteral("Conversations were saved by a newer app version (schema 2).")},
        {R"({"schemaVersion":1,"conversations":[{"id":"nope"}]})",
            QStringLiteral("The conversation list was damaged and set aside as index.corrupt-")},
        {R"({"schemaVersion":1,"conversations":[)",
            QStringLiteral("The conversation list was damaged and set aside as index.corrupt-")},
        {R"({"schemaVersion":1,"conversations":{}})",
            QStringLiteral("The conversation list was damaged and set aside as index.corrupt-")},
        {R"([{"schemaVersion":1,"conversations":[]}])",
            QStringLiteral("The conversation list was damaged and set aside as index.corrupt-")},
        {R"({"schemaVersion":1,"conversations":[{"id":"6F1C2A8E-0B5D-4C4E-9A51-3D2B7E8F9A01","title":"A",)"
         R"("scope":{},"updatedAt":1700000000,"messageCount":"3"}]})",
            QStringLiteral("The conversation list was damaged and set aside as index.corrupt-")},
        {R"({"schemaVersion":"1","conversations":[]})",
            QStringLiteral("The conversation list was damaged and set aside as index.corrupt-")},
        {QByteArray("\0\0\0\0", 4),
            QStringLiteral("The conversation list was damaged and set aside as index.corrupt-")},
        {QByteArray(), QStringLiteral("The file is too large to read.")},
    };
    for (const Case &c : cases) {
        // Clears what the previous case left, including the file it set aside.
        QDir(conversationsFolder()).removeRecursively();
        if (c.content.isEmpty()) {
            putBytes(indexPath(), "{}");
            QFile big(indexPath());
            // One byte above the limit is the smallest size the store must refuse.
            ASSERT_TRUE(big.resize(ai::AIFileStore::maximumFileSize + 1));
        } else {
            putBytes(indexPath(), c.content);
        }
        store().setDirectory(folder());
        ASSERT_TRUE(store().persistenceError());
        EXPECT_TRUE(store().persistenceError()->startsWith(c.error)) << store().persistenceError()->toStdString();
        EXPECT_TRUE(store().index().isEmpty());
        // A damaged list is kept byte for byte under the name the message gives.
        const QString asideLead = QStringLiteral("The conversation list was damaged and set aside as ");
        if (c.error.startsWith(asideLead)) {
            // The message is the lead, the file name and one closing character, so cutting both
            // ends leaves the name, time part included.
            const QString aside = store().persistenceError()->mid(asideLead.size()).chopped(1);
            EXPECT_EQ(bytesOf(conversationsFolder() + u'/' + aside), c.content);
            EXPECT_FALSE(QFileInfo::exists(indexPath()));
        }
        // The message stays through a switch to a folder without files.
        store().setDirectory(services.path(QStringLiteral("empty")));
        EXPECT_TRUE(store().persistenceError()->startsWith(c.error));
    }
}

// An index that could not be read is never replaced by one that lacks its entries.
TEST_F(ConversationStoreTest, AnIndexThatWasNotReadIsNotOverwritten)
{
    // Holds a key this version doesn't know, and the bytes are compared whole later, so reading
    // the file and writing it back in another form would be noticed.
    const QByteArray newer = R"({"conversations":[],"future":true,"schemaVersion":2})";
    putBytes(indexPath(), newer);
    store().setDirectory(folder());
    store().newConversation(conversation(1).scope);
    store().appendMessage(bareMessage(2));
    const QUuid made = store().currentConversation()->id;
    // The conversation itself is still written to its own file; just the index is held back, while
    // the published list shows the new entry.
    EXPECT_TRUE(QFileInfo::exists(pathOf(made)));
    EXPECT_EQ(bytesOf(indexPath()), newer);
    EXPECT_EQ(idsOf(store().index()), QList<QUuid>({made}));

    // Unreadable (too large): the store reads again before each write, and writes once it can.
    putBytes(indexPath(), "{}");
    QFile big(indexPath());
    ASSERT_TRUE(big.resize(ai::AIFileStore::maximumFileSize + 1));
    store().setDirectory(folder());
    // The list is empty after the failed read, so this opens the conversation by its id and its
    // file rather than through an entry.
    store().openConversation(made);
    store().appendMessage(bareMessage(3));
    EXPECT_EQ(QFileInfo(indexPath()).size(), ai::AIFileStore::maximumFileSize + 1);

    // The index becomes readable again and lists 5 and 6 but not the conversation made above,
    // whose entry the store has to add from memory.
    putBytes(indexPath(),
        encodedIndex({AIConversationIndexEntry::of(saved(5, 500)), AIConversationIndexEntry::of(saved(6, 400))}));
    // A conversation deleted now stays deleted when the index it is listed in is read.
    store().deleteConversation(uuid(6));
    // The deletion reads the index, merges in the pending entry and writes the result. Entry 6 was
    // unknown to the store when it was deleted, so the deletion has to apply to what is read
    // afterwards.
    EXPECT_EQ(idsOf(indexOnDisk()), QList<QUuid>({made, uuid(5)}));
    store().appendMessage(bareMessage(4));
    // Another save must not bring 6 back or list the conversation twice.
    EXPECT_EQ(idsOf(indexOnDisk()), QList<QUuid>({made, uuid(5)}));
    EXPECT_EQ(idsOf(store().index()), QList<QUuid>({made, uuid(5)}));
}

TEST_F(ConversationStoreTest, DamagedConversationFilesAreSetAsideWithAMessage)
{
    using Edit = std::function<void(QJsonObject &)>;
    // Lifts an edit of one message to an edit of the whole conversation. Values taken out of a
    // QJsonArray or QJsonObject are copies, so the changed message and then the changed array have
    // to be put back.
    auto inFirstMessage = [](Edit edit) -> Edit {
        return [=](QJsonObject &json) {
            QJsonArray messages = json.value(QStringLiteral("messages")).toArray();
            QJsonObject message = messages.at(0).toObject();
            edit(message);
            messages.replace(0, message);
            json.insert(QStringLiteral("messages"), messages);
        };
    };
    struct Case
    {
        const char *what;
        std::function<QByteArray(const QByteArray &)> damage;
    };
    // Turns an edit of the JSON object into one of the file's bytes. The result is valid JSON, so
    // these cases reach the checks on types and references and don't stop at the parser.
    auto editing = [](Edit edit) {
        return [=](const QByteArray &bytes) {
            QJsonObject json = QJsonDocument::fromJson(bytes).object();
            edit(json);
            return QJsonDocument(json).toJson(QJsonDocument::Compact);
        };
    };
    // Each case starts from the bytes of a full conversation, which has the packs, the attempt and
    // the messages the edits need. The first four damage the file as a whole, the others a single
    // value.
    const Case cases[] = {
        {"truncated", [](const QByteArray &bytes) { return bytes.left(bytes.size() / 2); }},
        {"empty", [](const QByteArray &) { return QByteArray(); }},
        {"NUL bytes", [](const QByteArray &bytes) { return QByteArray(bytes.size(), '\0'); }},
        {"an array at the top", [](const QByteArray &bytes) -> QByteArray { return '[' + bytes + ']'; }},
        {"wrong-typed messages", editing([](QJsonObject &o) { o.insert(QStringLiteral("messages"), QJsonObject()); })},
        {"wrong-typed scope", editing([](QJsonObject &o) { o.insert(QStringLiteral("scope"), QJsonArray()); })},
        {"wrong-typed title", editing([](QJsonObject &o) { o.insert(QStringLiteral("title"), 5); })},
        {"three-element sourcePacks", editing([](QJsonObject &o) {
             QJsonArray packs = o.value(QStringLiteral("sourcePacks")).toArray();
             // The two packs fill four elements, so dropping the last leaves an id without its
             // pack.
             packs.removeLast();
             o.insert(QStringLiteral("sourcePacks"), packs);
         })},
        {"two-member kind", editing(inFirstMessage([](QJsonObject &m) {
             // A kind is an object whose member names the case; with two members there is no
             // telling which one applies.
             m.insert(QStringLiteral("kind"), QJsonObject {{"chat", QJsonObject()}, {"notice", QJsonObject()}});
         }))},
        {"unknown state", editing(inFirstMessage([](QJsonObject &m) { m.insert(QStringLiteral("state"), "done"); }))},
        {"pack id naming no pack", editing(inFirstMessage([](QJsonObject &m) {
             // The conversation holds packs with ids ending in 01 and 02, so an id ending in 77 is
             // well formed but leads nowhere.
             m.insert(QStringLiteral("sourcePackID"), QStringLiteral("6F1C2A8E-0B5D-4C4E-9A51-3D2B7E8F9A77"));
         }))},
        {"lower-case attempt key", editing([](QJsonObject &o) {
             QJsonObject attempts = o.value(QStringLiteral("practiceAttempts")).toObject();
             const QString key = attempts.keys().first();
             // Moves the attempt to a key that differs in case alone, which the store has to
             // reject rather than accept as the same id.
             attempts.insert(key.toLower(), attempts.take(key));
             o.insert(QStringLiteral("practiceAttempts"), attempts);
         })},
    };
    for (const Case &c : cases) {
        // Removes the whole account folder, so neither the index nor a file set aside in the
        // previous round is left.
        QDir(folder()).removeRecursively();
        const AIConversation open = saved(1, 1000);
        AIConversation damaged = fullConversation(2);
        damaged.updatedAt = at(5000);
        writeSaved({open, damaged});
        // A healthy conversation has to be open first, so that the test can show it stays current
        // when the other one fails to open.
        store().openConversation(open.id);
        ASSERT_TRUE(store().currentConversation()) << c.what;
        // The damage comes after the index was loaded, so the store still lists the conversation
        // and finds out when it opens the file.
        const QByteArray bad = c.damage(bytesOf(pathOf(damaged.id)));
        putBytes(pathOf(damaged.id), bad);

        store().openConversation(damaged.id);
        ASSERT_TRUE(store().persistenceError()) << c.what;
        const QString lead = QStringLiteral("This conversation was damaged and set aside as ");
        const QString prefix = lead + damaged.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".corrupt-");
        EXPECT_TRUE(store().persistenceError()->startsWith(prefix)) << c.what;
        const QString aside = store().persistenceError()->mid(lead.size()).chopped(1);
        // The file is renamed and not rewritten: the damaged bytes can be found in full under the
        // name from the message.
        EXPECT_EQ(bytesOf(conversationsFolder() + u'/' + aside), bad) << c.what;
        EXPECT_FALSE(QFileInfo::exists(pathOf(damaged.id)));
        EXPECT_EQ(store().currentConversation()->id, open.id) << c.what;
        EXPECT_EQ(idsOf(store().index()), QList<QUuid>({open.id}));
        // Unlike a file that can't be read, a damaged one leaves the index on disk at once.
        EXPECT_EQ(idsOf(indexOnDisk()), QList<QUuid>({open.id})) << c.what;
    }
}

TEST_F(ConversationStoreTest, UnreadableOrMissingConversationsLeaveTheListQuietly)
{
    const AIConversation kept = saved(1, 3000);
    const AIConversation tooLarge = saved(2, 2000);
    const AIConversation gone = saved(3, 1000);
    writeSaved({kept, tooLarge, gone});
    QFile big(pathOf(tooLarge.id));
    ASSERT_TRUE(big.resize(ai::AIFileStore::maximumFileSize + 1));
    QFile::remove(pathOf(gone.id));

    // Neither call opens anything, and nothing was open before, so there is no current
    // conversation afterwards.
    store().openConversation(tooLarge.id);
    store().openConversation(gone.id);
    EXPECT_EQ(idsOf(store().index()), QList<QUuid>({kept.id}));
    EXPECT_FALSE(store().persistenceError());
    EXPECT_FALSE(store().currentConversation());
    // The index file still lists all three until it is next written.
    EXPECT_EQ(indexOnDisk().size(), 3);

    // A file that is there but could not be read stays listed; one that is gone does not.
    store().saveConversation(saved(4, 4000));
    // Of the two that left the published list, the one too large comes back into the written index
    // behind the readable ones, while the one without a file is dropped.
    EXPECT_EQ(idsOf(indexOnDisk()), QList<QUuid>({uuid(4), kept.id, tooLarge.id}));
    EXPECT_EQ(QFileInfo(pathOf(tooLarge.id)).size(), ai::AIFileStore::maximumFileSize + 1);
    // Nor is it replaced by a save under its id.
    store().saveConversation(saved(2, 9000));
    // The save under id 2 is refused and reported, because the content it would replace was never
    // read.
    EXPECT_EQ(QFileInfo(pathOf(tooLarge.id)).size(), ai::AIFileStore::maximumFileSize + 1);
    EXPECT_TRUE(store().persistenceError());
}

// A FIFO or a link where a file belongs is never opened for reading in a way that waits for a
// writer, and never replaced: the list and the conversation that is open stay as they were.
TEST_F(ConversationStoreTest, FilesThatAreNotRegularNeitherHangNorAreReplaced)
{
    const AIConversation kept = saved(1, 3000);
    const AIConversation odd = saved(2, 2000);
    writeSaved({kept, odd});
    // The link's target is a complete, valid conversation, so following the link would succeed and
    // show up as an opened conversation or as changed bytes here.
    const QString elsewhere = services.path(QStringLiteral("elsewhere.json"));
    putBytes(elsewhere, encodedConversation(odd));
    struct Case
    {
        const char *what;
        std::function<bool(const QString &)> make;
    };
    const Case cases[] = {
        {"FIFO", [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"link", [&elsewhere](const QString &path) { return QFile::link(elsewhere, path); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Restores regular files for each round, since the round before removed the odd
        // conversation and the index.
        writeSaved({kept, odd});
        ASSERT_TRUE(QFile::remove(pathOf(odd.id)));
        ASSERT_TRUE(c.make(pathOf(odd.id)));
        store().openConversation(kept.id);
        store().openConversation(odd.id);
        ASSERT_TRUE(store().currentConversation());
        EXPECT_EQ(store().currentConversation()->id, kept.id);
        EXPECT_EQ(idsOf(store().index()), QList<QUuid>({kept.id}));
        store().saveConversation(saved(2, 9000));
        // QFileInfo::isFile follows links, so a link to a regular file needs the extra question.
        // Asking for the type doesn't open the path; reading a FIFO through bytesOf would wait for
        // a writer.
        EXPECT_FALSE(QFileInfo(pathOf(odd.id)).isFile() && !QFileInfo(pathOf(odd.id)).isSymLink());
        EXPECT_EQ(bytesOf(elsewhere), encodedConversation(odd));
        // Still listed in the file for a later read, still out of the published list.
        EXPECT_EQ(idsOf(indexOnDisk()), QList<QUuid>({kept.id, odd.id}));
        ASSERT_TRUE(QFile::remove(pathOf(odd.id)));

        // The index itself: its reading error is named, and no save replaces it.
        ASSERT_TRUE(QFile::remove(indexPath()));
        // Now the index is the special file, and setDirectory has to return with an error instead
        // of waiting.
        ASSERT_TRUE(c.make(indexPath()));
        store().setDirectory(folder());
        ASSERT_TRUE(store().persistenceError());
        EXPECT_FALSE(store().persistenceError()->isEmpty());
        store().saveConversation(saved(3, 9500));
        EXPECT_TRUE(QFileInfo(indexPath()).isSymLink() || !QFileInfo(indexPath()).isFile());
        EXPECT_EQ(bytesOf(elsewhere), encodedConversation(odd));
        ASSERT_TRUE(QFile::remove(indexPath()));
        // The result is not asserted, as the save of conversation 3 is not what this part checks;
        // a file left over would just stay in the folder for the next round.
        QFile::remove(pathOf(uuid(3)));
    }
}

TEST_F(ConversationStoreTest, OpenMostRecentComparesLernitAndCourseOnly)
{
    // Conversations 1 and 2 belong to course 9 and 3 to none. The newest of all is 3, so a search
    // that ignored the course would pick it.
    writeSaved({saved(1, 1000, 9), saved(2, 2000, 9), saved(3, 3000)});
    ai::ConversationScope inCourse = conversation(0).scope;
    inCourse.courseID = 9;
    store().openMostRecent(inCourse);
    ASSERT_TRUE(store().currentConversation());
    EXPECT_EQ(store().currentConversation()->id, uuid(2));

    // Another component and another title still lead to conversation 2, because lernit and course
    // are unchanged.
    ai::ConversationScope otherComponent = inCourse;
    otherComponent.componentID = 99;
    otherComponent.lernitTitle = QStringLiteral("Other");
    store().openMostRecent(otherComponent);
    EXPECT_EQ(store().currentConversation()->id, uuid(2));

    // A missing course is compared like a value: it matches conversation 3 and not the two in
    // course 9.
    store().openMostRecent(conversation(0).scope);
    EXPECT_EQ(store().currentConversation()->id, uuid(3));

    // No conversation has lernit 43, so a new one is started that takes over the requested scope.
    ai::ConversationScope elsewhere;
    elsewhere.lernitID = 43;
    store().openMostRecent(elsewhere);
    EXPECT_TRUE(store().currentConversation()->messages.isEmpty());
    EXPECT_EQ(store().currentConversation()->scope, elsewhere);

    // The newest match's file is gone and nothing is open: a new conversation.
    QFile::remove(pathOf(uuid(2)));
    store().setDirectory(folder());
    store().openMostRecent(inCourse);
    ASSERT_TRUE(store().currentConversation());
    EXPECT_TRUE(store().currentConversation()->messages.isEmpty());
    // The search doesn't go on to conversation 1, although it matches and its file exists.
    // Conversation 2 leaves the list because its file is gone.
    EXPECT_EQ(idsOf(store().index()), QList<QUuid>({uuid(3), uuid(1)}));
}

TEST_F(ConversationStoreTest, DeletingAndRemovingEverything)
{
    writeSaved({saved(1, 1000), saved(2, 2000)});
    // Job files live in a folder named after the conversation's id in upper case, and deleting the
    // conversation takes that folder with it.
    const QString jobs = folder() + QStringLiteral("/jobs/") + uuid(1).toString(QUuid::WithoutBraces).toUpper();
    putBytes(jobs + QStringLiteral("/job.json"), "{}");
    store().openConversation(uuid(1));
    store().deleteConversation(uuid(1));
    EXPECT_FALSE(store().currentConversation());
    EXPECT_FALSE(QFileInfo::exists(pathOf(uuid(1))));
    EXPECT_FALSE(QFileInfo::exists(jobs));
    EXPECT_EQ(idsOf(indexOnDisk()), QList<QUuid>({uuid(2)}));

    ASSERT_TRUE(store().removeAll().ok());
    EXPECT_FALSE(QFileInfo::exists(conversationsFolder()));
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("/jobs")));
    EXPECT_TRUE(store().index().isEmpty());
    // After everything is removed the store stays usable: the next first message creates the
    // folder and an index with this one entry.
    store().newConversation(conversation(3).scope);
    store().appendMessage(bareMessage(4));
    EXPECT_EQ(indexOnDisk().size(), 1);
}

TEST_F(ConversationStoreTest, AFailedSaveKeepsTheOldFileAndNamesTheFailure)
{
    writeSaved({saved(1, 1000), saved(2, 2000)});
    store().openConversation(uuid(1));
    const QByteArray before = bytesOf(pathOf(uuid(1)));
    const QByteArray indexBefore = bytesOf(indexPath());
    AIConversation changed = *store().currentConversation();
    changed.messages.append(fullAnswer(30, uuid(1)));
    // The answer names a pack this conversation doesn't hold. Without the reset that reference
    // could make the save fail, and the test would not show the effect of the cost below.
    changed.messages.last().sourcePackID.reset();
    // JSON has no way to write NaN, so the conversation can't be encoded and the save fails before
    // any file is touched.
    changed.messages.last().usage->costUSD = std::nan("");
    store().saveConversation(changed);
    ASSERT_TRUE(store().persistenceError());
    EXPECT_EQ(bytesOf(pathOf(uuid(1))), before);
    EXPECT_EQ(bytesOf(indexPath()), indexBefore);
    // A successful save would have moved 1 to the front, so the unchanged order shows that the
    // list follows the write and doesn't run ahead of it.
    EXPECT_EQ(idsOf(store().index()), QList<QUuid>({uuid(2), uuid(1)}));

    // A later success leaves the message in place.
    const QString error = *store().persistenceError();
    store().saveConversation(saved(3, 3000));
    EXPECT_EQ(store().persistenceError(), error);
}

TEST_F(ConversationStoreTest, AnUnwritableFolderSetsTheErrorOnEverySave)
{
    // A regular file takes the folder's name, so no file can be created below it. This fails for
    // any user, unlike removed permissions, which don't stop an administrator.
    putBytes(conversationsFolder(), "a file where the folder belongs");
    store().setDirectory(folder());
    store().newConversation(conversation(1).scope);
    for (int i = 0; i < 2; ++i) {
        store().appendMessage(bareMessage(2 + i));
        EXPECT_TRUE(store().persistenceError());
        // The messages stay in memory although none was written: one after the first round, two
        // after the second. The list stays empty, as no entry is published without a saved file.
        EXPECT_EQ(store().currentConversation()->messages.size(), i + 1);
        EXPECT_TRUE(store().index().isEmpty());
    }
}
