/*
 * Shows the store's conversation index as a column of card buttons and passes the user's choices
 * back to the store. The sheet keeps no list of its own: each indexChanged signal runs rebuild(),
 * which deletes all rows and makes them anew. Each row carries its conversation's id as a
 * property, which serves both the event filter and the return of focus after a rebuild. Since a
 * delete can destroy the row it came from, deletes started by a row's key or trash button are
 * queued.
 */
#include "ConversationHistoryView.h"

#include "ConnectionRowText.h"
#include "SheetBar.h"
#include "ai/conversations/AIConversationIndexEntry.h"
#include "ai/conversations/AIConversationStore.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/CardButton.h"
#include "ui/views/ClampedText.h"
#include "ui/views/ScreenScrollArea.h"
#include "ui/views/SymbolButton.h"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>

namespace ai::screens {

using ui::NamedColor;
using ui::TextStyle;
using ui::VarnelTheme;

namespace {

const char *const kEntryProperty = "varnelConversationID";

// Gives a null id for an object without the property, which is how callers tell rows from other
// widgets.
QUuid entryOf(QObject *row)
{
    return row->property(kEntryProperty).toUuid();
}

} // namespace

ConversationHistoryView::ConversationHistoryView(
    AIConversationStore &store, ConversationScope scope, QWidget *presenter)
    : QDialog(presenter), m_store(store), m_scope(std::move(scope))
{
    setObjectName(QStringLiteral("ai-history"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new SheetBar(title(), QStringLiteral("ai-history"), this);
    QPushButton *startNewButton = bar->addLeading(tr("&New"), QStringLiteral("new"));
    connect(startNewButton, &QPushButton::clicked, this, &ConversationHistoryView::startNew);
    QPushButton *done = bar->addTrailing(tr("&Done"), QStringLiteral("done"));
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(bar);

    auto *scroll = new ui::ScreenScrollArea(640, this);
    scroll->setMargins(16, 16, 20);
    // Tab goes from the bar straight to the rows; the wheel and the keys of a row still scroll.
    scroll->setFocusPolicy(Qt::NoFocus);
    m_rowsWidget = scroll->columnWidget();
    m_rows = scroll->column();
    m_rows->setSpacing(8);
    layout->addWidget(scroll, 1);
    connect(&m_store, &AIConversationStore::indexChanged, this, &ConversationHistoryView::rebuild);
    rebuild();
    resize(560, 640);
}

QString ConversationHistoryView::title()
{
    return tr("History");
}

QString ConversationHistoryView::emptyText()
{
    return tr("No saved conversations for this Lernit yet.");
}

QString ConversationHistoryView::caption(qint64 messageCount, const QDateTime &updatedAt)
{
    const QDateTime local = updatedAt.toLocalTime();
    // The shortened time: hours and minutes, whatever the locale's short format adds.
    QString timeFormat = QLocale().timeFormat(QLocale::ShortFormat);
    // The separator goes with the seconds: "h:mm:ss AP" becomes "h:mm AP", and "HH.mm.ss" becomes
    // "HH.mm". The expression is static so it is compiled once.
    static const QRegularExpression seconds(QStringLiteral("[:.]ss"));
    timeFormat.remove(seconds);
    const QString date = ConnectionRowText::abbreviatedDate(local.date()) + QStringLiteral(", ")
        + QLocale().toString(local.time(), timeFormat);
    // Only a count of exactly one takes the singular; zero reads "0 messages".
    if (messageCount == 1)
        return tr("1 message \u00B7 %1").arg(date);
    return tr("%1 messages \u00B7 %2").arg(messageCount).arg(date);
}

// The store is told first; accept() then closes the sheet, which WA_DeleteOnClose has deleted.
void ConversationHistoryView::openConversation(const QUuid &id)
{
    m_store.openConversation(id);
    accept();
}

// No row is removed here; that is left to rebuild() on the store's signal. Because rebuild()
// deletes row widgets immediately, code running inside a row's own event has to queue this call.
void ConversationHistoryView::deleteConversation(const QUuid &id)
{
    // At once and without asking; the sheet stays for the next choice.
    m_store.deleteConversation(id);
}

void ConversationHistoryView::startNew()
{
    m_store.newConversation(m_scope);
    accept();
}

void ConversationHistoryView::rebuild()
{
    // The focused row's id must be read before the loop below deletes the widget. Focus on a row's
    // trash button yields a null id, as only the row itself has the property.
    QWidget *focused = focusWidget();
    const QUuid focusedEntry = focused && m_rowsWidget->isAncestorOf(focused) ? entryOf(focused) : QUuid();
    // takeAt() hands over the layout item but not the widget in it, so both are deleted, the
    // widget first because it is reached through the item. For the closing stretch widget() is
    // null, and deleting null does nothing.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<AIConversationIndexEntry> entries = m_store.conversations(m_scope.lernitID);
    if (entries.isEmpty()) {
        ui::ClampedText *empty
            = ui::makeText(emptyText(), VarnelTheme::font(TextStyle::Body), NamedColor::VInkSecondary, m_rowsWidget);
        empty->setObjectName(QStringLiteral("ai-history-empty"));
        m_rows->addWidget(empty);
    }
    for (const AIConversationIndexEntry &entry : entries) {
        QWidget *row = makeRow(entry, m_rowsWidget);
        m_rows->addWidget(row);
        // The null check keeps a rebuild from moving focus into the list when no row had it. If
        // the focused conversation is gone, no row matches and none is given focus.
        if (!focusedEntry.isNull() && entry.id == focusedEntry)
            row->setFocus(Qt::OtherFocusReason);
    }
    // The stretch takes up spare height, so a few rows stay at the top at their natural size.
    m_rows->addStretch(1);
}

QWidget *ConversationHistoryView::makeRow(const AIConversationIndexEntry &entry, QWidget *parent)
{
    const QString id = entry.id.toString(QUuid::WithoutBraces).toUpper();
    auto *row = new ui::CardButton(NamedColor::VSurface, 10, parent);
    row->setBorder(NamedColor::VControlBorder);
    row->setObjectName(QStringLiteral("ai-history-row-") + id);
    row->setProperty(kEntryProperty, entry.id);
    row->setAccessibleName(entry.title);
    row->setFocusPolicy(Qt::StrongFocus);
    row->setCursor(Qt::PointingHandCursor);
    // Lets eventFilter() handle the Delete key and the context menu without a subclass of the card
    // button.
    row->installEventFilter(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(14, 10, 8, 10);
    line->setSpacing(10);
    auto *stack = new QVBoxLayout;
    stack->setSpacing(3);
    ui::ClampedText *titleText
        = ui::makeText(entry.title, VarnelTheme::font(TextStyle::Headline), NamedColor::VInk, 2, row);
    titleText->setObjectName(QStringLiteral("ai-history-title-") + id);
    // The texts lie on top of the card; letting mouse events through makes a press on them count
    // as a press on the row. The caption needs the same.
    titleText->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addWidget(titleText);
    ui::ClampedText *captionText = ui::makeText(caption(entry.messageCount, entry.updatedAt),
        VarnelTheme::font(TextStyle::Caption), NamedColor::VInkSecondary, 1, row);
    captionText->setObjectName(QStringLiteral("ai-history-caption-") + id);
    captionText->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->setAccessibleDescription(captionText->text());
    stack->addWidget(captionText);
    line->addLayout(stack, 1);
    auto *remove = new ui::SymbolButton(QStringLiteral("trash"), 16, NamedColor::VCoral, QSize(36, 36), row);
    remove->setObjectName(QStringLiteral("ai-history-delete-") + id);
    remove->setAccessibleName(tr("Delete"));
    remove->setToolTip(tr("Delete"));
    line->addWidget(remove, 0, Qt::AlignVCenter);
    // The handlers run long after this call, when the list behind the entry reference is gone, so
    // they capture a copy of the id.
    const QUuid entryID = entry.id;
    connect(row, &QAbstractButton::clicked, this, [this, entryID] { openConversation(entryID); });
    // Queued: the row that holds the button goes away with the index change the delete causes.
    connect(
        remove, &QAbstractButton::clicked, this, [this, entryID] { deleteConversation(entryID); },
        Qt::QueuedConnection);
    return row;
}

bool ConversationHistoryView::eventFilter(QObject *watched, QEvent *event)
{
    const QUuid id = entryOf(watched);
    if (!id.isNull() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            // Queued because the key event is still being delivered to this row; a delete now
            // could destroy the row in the middle of its own event. Returning true keeps the key
            // from the row itself.
            QMetaObject::invokeMethod(
                this, [this, id] { deleteConversation(id); }, Qt::QueuedConnection);
            return true;
        }
    }
    if (!id.isNull() && event->type() == QEvent::ContextMenu) {
        // The menu belongs to the sheet and its actions hold only the id, so it outlives a rebuild
        // that removes the row while it is open. popup() returns at once, and WA_DeleteOnClose
        // frees the menu when it closes.
        auto *menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("ai-history-menu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        connect(menu->addAction(tr("&Open")), &QAction::triggered, this, [this, id] { openConversation(id); });
        connect(menu->addAction(tr("&Delete")), &QAction::triggered, this, [this, id] { deleteConversation(id); });
        menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace ai::screens
