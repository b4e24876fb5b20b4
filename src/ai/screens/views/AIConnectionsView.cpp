/*
 * Shows the stored connections as a list and offers to add, edit, duplicate, delete them or make
 * one the default, by click, key or context menu. Commands carry a connection's id rather than its
 * row, because a model reset may move rows. Adding and editing open a sheet through openEditor;
 * the other commands work on the store directly and report failures through setErrorText. Store
 * notices and model resets lead to showStoreState, which refreshes the warnings and fits the
 * list's height to its rows.
 */
#include "AIConnectionsView.h"

#include "AIConnectionEditor.h"
#include "ConnectionListModel.h"
#include "ConnectionRowDelegate.h"
#include "ConnectionRowText.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/services/AIServices.h"
#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"
#include "ui/views/AlertDialog.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"
#include "ui/views/PageBar.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/SymbolButton.h"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>

namespace ai::screens {

using ui::NamedColor;
using ui::TextStyle;
using ui::VarnelTheme;

namespace {

// An empty container that holds a place in the column, so the label inside can come and go without
// the column being rebuilt.
QWidget *section(QWidget *parent, const QString &name)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(name);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    return widget;
}

// Replaces the label of a section whose text changed (a symbol label keeps its text for life).
ui::SymbolLabel *showLabel(QWidget *section, ui::SymbolLabel *old, const std::optional<QString> &text,
    const QString &symbol, const QFont &font)
{
    // The same text keeps the same label, so a store signal that changes nothing here causes no
    // new layout.
    if (old && text && old->text() == *text)
        return old;
    // Deleting the label also takes it out of the section's layout, and on the first call the
    // pointer is null, which delete accepts. The caller must store the returned pointer, as the
    // one it passed in may be gone.
    delete old;
    section->setVisible(text.has_value());
    if (!text)
        return nullptr;
    auto *label = new ui::SymbolLabel(symbol, *text, font, NamedColor::VWarningText, section);
    section->layout()->addWidget(label);
    return label;
}

} // namespace

AIConnectionsView::AIConnectionsView(AIServices &services, Bar bar, QWidget *parent)
    : QWidget(parent), m_services(services), m_model(new ConnectionListModel(services.connections(), this))
{
    setObjectName(QStringLiteral("ai-connections-view"));
    setAccessibleName(title());
    setWindowTitle(title());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (bar == Bar::Page)
        outer->addWidget(new ui::PageBar(title(), tr("Account"), QStringLiteral("ai-connections"), this));

    auto *canvas = new ui::RoundedSurface(NamedColor::VCanvas, 0, this);
    auto *centring = new QHBoxLayout(canvas);
    centring->setContentsMargins(20, 16, 20, 16);
    auto *columnWidget = new QWidget(canvas);
    columnWidget->setMaximumWidth(680);
    centring->addWidget(columnWidget);
    auto *column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    outer->addWidget(canvas, 1);

    const QFont footnote = VarnelTheme::font(TextStyle::Footnote);
    ui::ClampedText *note = ui::makeText(payNote(), footnote, NamedColor::VInkSecondary, columnWidget);
    note->setObjectName(QStringLiteral("ai-connections-note"));
    column->addWidget(note);
    m_persistenceSection = section(columnWidget, QStringLiteral("ai-connections-persistence-error"));
    column->addWidget(m_persistenceSection);
    m_memorySection = section(columnWidget, QStringLiteral("ai-connections-memory-reason"));
    column->addWidget(m_memorySection);

    m_list = new QListView(columnWidget);
    m_list->setObjectName(QStringLiteral("ai-connections-list"));
    m_list->setAccessibleName(tr("Connections"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ConnectionRowDelegate(m_list));
    // All rows share one height. The view then need not measure each of them, and showStoreState
    // relies on it when it multiplies the height of row 0.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setContextMenuPolicy(Qt::DefaultContextMenu);
    // eventFilter handles key presses sent to the list and context menu requests sent to its
    // viewport, so it has to watch both objects.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    connect(
        m_list, &QListView::clicked, this, [this](const QModelIndex &index) { edit(m_model->row(index.row()).id); });
    column->addWidget(m_list, 1);

    auto *addButton = new ui::SymbolButton(ui::SymbolButton::Content::SymbolAndText, QStringLiteral("plus"),
        tr("Add connection"), NamedColor::VAccentText, columnWidget);
    addButton->setObjectName(QStringLiteral("ai-connections-add"));
    connect(addButton, &QAbstractButton::clicked, this, &AIConnectionsView::add);
    column->addWidget(addButton, 0, Qt::AlignLeft);
    ui::ClampedText *keys = ui::makeText(keysNote(), footnote, NamedColor::VInkSecondary, columnWidget);
    keys->setObjectName(QStringLiteral("ai-connections-keys-note"));
    column->addWidget(keys);

    m_errorSection = section(columnWidget, QStringLiteral("ai-connections-error-section"));
    m_error = ui::makeText({}, footnote, NamedColor::VWarningText, m_errorSection);
    m_error->setObjectName(QStringLiteral("ai-connections-error"));
    m_errorSection->layout()->addWidget(m_error);
    // Hidden until setErrorText gets a text, so that the empty section takes no room in the
    // column.
    m_errorSection->hide();
    column->addWidget(m_errorSection);
    column->addStretch(0);

    AIConnectionStore &store = m_services.connections();
    connect(&store, &AIConnectionStore::persistenceErrorChanged, this, &AIConnectionsView::showStoreState);
    connect(&store, &AIConnectionStore::vaultNoticeChanged, this, &AIConnectionsView::showStoreState);
    connect(m_model, &QAbstractItemModel::modelReset, this, &AIConnectionsView::showStoreState);
    // Rows are keyed by id: the row the learner is on stays current across a change of the store.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_currentBeforeReset = currentID(); });
    // A reset makes the view forget its current row. The view connected its own reset handler in
    // setModel, before this one, so the row set here is not cleared again. If the connection was
    // deleted, rowOf gives a negative row and nothing is made current.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_currentBeforeReset) {
            if (const int row = m_model->rowOf(*m_currentBeforeReset); row >= 0)
                m_list->setCurrentIndex(m_model->index(row, 0));
        }
        m_currentBeforeReset.reset();
    });
    // The signals report only later changes, so the state the store already has is shown once by
    // hand.
    showStoreState();
}

AIConnectionsView::~AIConnectionsView()
{
    // A sheet still open over a screen that goes away must not outlive what it edits for.
    if (m_confirmation)
        delete m_confirmation.data();
    // The editor is a child of this view and would otherwise be destroyed by the QWidget
    // destructor, after this class's members are gone. The pointer is tested because a sheet that
    // was closed has deleted itself.
    if (m_editor)
        delete m_editor.data();
}

QString AIConnectionsView::title()
{
    return tr("AI Connections");
}

QString AIConnectionsView::payNote()
{
    return tr("Your own AI accounts. Varnel does not charge for this feature; the provider bills your account for "
              "what you use.");
}

QString AIConnectionsView::keysNote()
{
    return tr("Keys are stored in this device\u2019s secure store, are never included in backups or exported notes, "
              "and are never sent to Varnel.");
}

void AIConnectionsView::edit(const QUuid &id)
{
    openEditor(AIConnectionEditorTarget::edit(id));
}

// The editor looks its connection up by id, so the copy has to be in the store before the sheet
// opens; otherwise the sheet would show its text for a missing connection.
void AIConnectionsView::duplicate(const QUuid &id)
{
    auto copy = m_services.connections().duplicate(id);
    if (!copy.ok()) {
        setErrorText(copy.error().message());
        return;
    }
    // Success can still carry no copy; then no sheet opens and no error is shown.
    if (*copy)
        openEditor(AIConnectionEditorTarget::edit((*copy)->id));
}

void AIConnectionsView::makeDefault(const QUuid &id)
{
    // Setting the default and writing it are two steps, and only the second can report a failure
    // here.
    AIConnectionStore &store = m_services.connections();
    store.setDefaultConnectionID(id);
    // The store keeps the new default in memory when the write fails; the learner is told that it
    // will not last rather than finding the old default after the next start.
    if (auto written = store.persist(); !written.ok())
        setErrorText(written.error().message());
}

void AIConnectionsView::askToDelete(const QUuid &id)
{
    // Read first for the name in the question. A connection that is already gone raises no
    // question at all.
    const auto connection = m_services.connections().connection(id);
    if (!connection)
        return;
    ui::AlertDialog *dialog = ui::AlertDialog::confirmation(this, QStringLiteral("ai-connection-delete-confirmation"),
        ConnectionRowText::deleteTitle(connection->name), ConnectionRowText::deleteMessage(),
        ConnectionRowText::deleteAction());
    m_confirmation = dialog;
    // The lambda keeps its own copy of the id, because it runs when the learner answers, long
    // after askToDelete and its reference parameter are gone. The store is not touched before
    // that.
    connect(dialog, &ui::AlertDialog::confirmed, this, [this, id] {
        if (auto removed = m_services.connections().remove(id); !removed.ok())
            setErrorText(removed.error().message());
    });
    dialog->open();
}

void AIConnectionsView::add()
{
    openEditor(AIConnectionEditorTarget::newConnection());
}

// Builds a new menu for one connection and leaves showing it to the caller. The menu deletes
// itself once closed, so it is not kept for a second use.
QMenu *AIConnectionsView::makeMenu(const QUuid &id)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ai-connection-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto addAction = [&](const QString &text, const QString &symbol, const QString &name, auto slot) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QStringLiteral("ai-connection-") + name);
        action->setIcon(QIcon(QPixmap::fromImage(
            ui::symbolImage(symbol, 16, VarnelTheme::color(NamedColor::VInk), devicePixelRatioF()))));
        // The id is copied into each action, so the command still hits the right connection if the
        // rows change while the menu is open.
        connect(action, &QAction::triggered, this, [this, id, slot] { (this->*slot)(id); });
        return action;
    };
    addAction(tr("&Edit"), QStringLiteral("pencil"), QStringLiteral("edit"), &AIConnectionsView::edit);
    addAction(tr("D&uplicate"), QStringLiteral("plus.square.on.square"), QStringLiteral("duplicate"),
        &AIConnectionsView::duplicate);
    addAction(
        tr("Make &Default"), QStringLiteral("star"), QStringLiteral("make-default"), &AIConnectionsView::makeDefault);
    menu->addSeparator();
    addAction(tr("&Delete"), QStringLiteral("trash"), QStringLiteral("delete"), &AIConnectionsView::askToDelete);
    return menu;
}

bool AIConnectionsView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The key counts as handled even when no row is current, so it never reaches the list's
        // own key handling.
        if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
            if (const auto id = currentID())
                askToDelete(*id);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (const auto id = currentID())
                edit(*id);
            return true;
        }
    }
    if (watched == m_list->viewport() && event->type() == QEvent::ContextMenu) {
        const auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        // A mouse request opens the menu at the pointer. Any other, such as the menu key, has no
        // row under it to go by, so the centre of the current row stands in; without a current row
        // no menu appears.
        if (menuEvent->reason() == QContextMenuEvent::Mouse) {
            showMenuAt(menuEvent->pos());
        } else if (currentID()) {
            showMenuAt(m_list->visualRect(m_list->currentIndex()).center());
        }
        // Consumed in both cases, so the view does not handle the same request a second time.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The point is in viewport coordinates, as indexAt and mapToGlobal on the viewport both expect.
// Empty space below the last row gives an invalid index and no menu.
void AIConnectionsView::showMenuAt(const QPoint &listPoint)
{
    const QModelIndex index = m_list->indexAt(listPoint);
    if (!index.isValid())
        return;
    // Makes the clicked row current, so the row marked in the list is the one the menu will act
    // on.
    m_list->setCurrentIndex(index);
    makeMenu(m_model->row(index.row()).id)->popup(m_list->viewport()->mapToGlobal(listPoint));
}

void AIConnectionsView::openEditor(const AIConnectionEditorTarget &target)
{
    // Another target replaces the sheet shown.
    if (m_editor)
        m_editor->close();
    // A closed sheet is deleted later, from the event loop, so for a moment the old and new sheets
    // both exist; from here on m_editor refers to the new one.
    m_editor = AIConnectionEditor::present(m_services, target, this);
}

void AIConnectionsView::showStoreState()
{
    const AIConnectionStore &store = m_services.connections();
    const QFont footnote = VarnelTheme::font(TextStyle::Footnote);
    // The result has to go back into the member, since showLabel may have deleted the label passed
    // in, and returns null when the store has no error to show.
    m_persistenceError = showLabel(m_persistenceSection, m_persistenceError, store.persistenceError(),
        QStringLiteral("exclamationmark.triangle"), VarnelTheme::font(TextStyle::Body));
    // The vault keeps its reason in memory: reading it asks no keyring.
    m_memoryReason = showLabel(m_memorySection, m_memoryReason, m_services.vault().memoryReason(),
        QStringLiteral("lock.trianglebadge.exclamationmark"), footnote);
    // The list is as tall as its rows until the screen runs out of room; then it scrolls.
    // Only a change in the number of rows moves the sections below: a changed row alone leaves the
    // screen's layout as it is, so its redraw is the list's repaint.
    const int rows = m_model->rowCount();
    if (rows == m_laidOutRows)
        return;
    m_laidOutRows = rows;
    // With no rows there is nothing to measure: sizeHintForRow would return -1, so the height is
    // taken as 0.
    const int rowHeight = rows ? m_list->sizeHintForRow(0) : 0;
    m_list->setVisible(rows > 0);
    // The frame is added because it lies outside the rows. With five rows of 40 pixels and no
    // frame the list is at most 200 pixels tall.
    m_list->setMaximumHeight(rows * rowHeight + 2 * m_list->frameWidth());
    // Three rows stay visible when room is short: five rows of 40 give a minimum of 120. With two
    // rows it is 80, the same as the maximum without a frame, so the minimum never passes the
    // maximum.
    m_list->setMinimumHeight(std::min(rows, 3) * rowHeight);
}

// An empty text hides the whole section again, so passing one is how a message is cleared.
void AIConnectionsView::setErrorText(const QString &text)
{
    m_errorText = text;
    m_error->setText(text);
    m_errorSection->setVisible(!text.isEmpty());
}

// Gives the id of the current row, or nullopt when there is none, as in an empty list. The key and
// menu handlers test this before they act.
std::optional<QUuid> AIConnectionsView::currentID() const
{
    const QModelIndex index = m_list->currentIndex();
    if (!index.isValid())
        return std::nullopt;
    return m_model->row(index.row()).id;
}

} // namespace ai::screens
