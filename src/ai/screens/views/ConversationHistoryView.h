#pragma once

// ConversationHistoryView: "History", the saved AI conversations about the Lernit of the scope it
// was given (every saved conversation of the account when the scope names no Lernit), newest
// first, as the conversation store's index lists them. A row shows the title (two lines at most)
// and "<count> messages · <date and time>". Choosing a row opens that conversation in the store
// and closes the sheet; "New" starts a new conversation for the scope and closes it; "Done"
// closes it without a change. Deleting a row (its trash button, the Delete key or the row's
// menu) removes the conversation at once, without asking, and the sheet stays open. Rows follow
// the store's index while the sheet is shown.
//
// Identifiers: "ai-history", "ai-history-done", "ai-history-new", "ai-history-empty", rows
// "ai-history-row-<UUID>" with "ai-history-delete-<UUID>".
// Thread: GUI thread. Ownership: the store is borrowed and outlives the sheet; the sheet is
// window-modal over its presenter, opened with open(), and deletes itself once closed.

#include "ai/client/ConversationScope.h"

#include <QDialog>
#include <QUuid>

class QVBoxLayout;

namespace ai::conversations {
class AIConversationStore;
struct AIConversationIndexEntry;
} // namespace ai::conversations

namespace ai::screens {

using conversations::AIConversationIndexEntry;
using conversations::AIConversationStore;

class ConversationHistoryView : public QDialog
{
    Q_OBJECT
public:
    ConversationHistoryView(AIConversationStore &store, ConversationScope scope, QWidget *presenter);

    static QString title();
    static QString emptyText();
    // "3 messages · Dec 17, 2026, 5:40 PM" in the current locale.
    static QString caption(qint64 messageCount, const QDateTime &updatedAt);

    void openConversation(const QUuid &id);
    void deleteConversation(const QUuid &id);
    void startNew();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    QWidget *makeRow(const AIConversationIndexEntry &entry, QWidget *parent);

    AIConversationStore &m_store;
    ConversationScope m_scope;
    QWidget *m_rowsWidget;
    QVBoxLayout *m_rows;
};

} // namespace ai::screens
